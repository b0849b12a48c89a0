#pragma once
// The grid component of the editor's windows: a rectangle of cells, each with a text, a background
// colour and an alignment, addressed by row and column from 0, with a current cell that the
// cell operations act on. Sizes and positions are in pixels. Clicks are reported with the clicked
// cell already the selected one.

#include <QColor>
#include <QTableWidget>

namespace tk880 {

class GridControl : public QTableWidget {
    Q_OBJECT

public:
    explicit GridControl(int rows, int columns, QWidget* parent = nullptr);

    void setRows(int count);
    int rows() const { return rowCount(); }

    // The current cell, which the "current cell" operations below change.
    int row() const { return row_; }
    int col() const { return col_; }
    void setRow(int row) { row_ = row; }
    void setCol(int column) { col_ = column; }

    // The cell last clicked or pressed.
    int selectedRow() const { return selectedRow_; }
    int selectedCol() const { return selectedCol_; }

    void setText(const QString& text);
    QString textMatrix(int row, int column) const;
    void setTextMatrix(int row, int column, const QString& text);

    void setCellBackColor(const QColor& colour);
    QColor cellBackColor(int row, int column) const;
    void setCellBackColorAt(int row, int column, const QColor& colour);

    void setCellAlignment(Qt::Alignment alignment);
    void setColAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment cellAlignment(int row, int column) const;

    int colWidth(int column) const { return columnWidth(column); }
    void setColWidth(int column, int width) { setColumnWidth(column, width); }
    int rowHeightAt(int row) const { return rowHeight(row); }
    void setRowHeightAt(int row, int height) { setRowHeight(row, height); }
    // Top of a row and left of a column, relative to the grid widget.
    int rowPos(int row) const;
    int colPos(int column) const;

    // Every cell: empty text, white background, default alignment.
    void clearCells();

Q_SIGNALS:
    void gridClicked();
    void gridMouseDown(Qt::MouseButton button, QPoint position);
    void gridMouseUp(Qt::MouseButton button, QPoint position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTableWidgetItem* cell(int row, int column) const;
    void fillItems();

    int row_ = 0;
    int col_ = 0;
    int selectedRow_ = 0;
    int selectedCol_ = 0;
    std::vector<Qt::Alignment> columnAlignment_;
};

}  // namespace tk880
