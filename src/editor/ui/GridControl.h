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

    // The cell last clicked or pressed (or opened from the keyboard).
    int selectedRow() const { return selectedRow_; }
    int selectedCol() const { return selectedCol_; }
    void setSelectedCell(int row, int column)
    {
        selectedRow_ = row_ = row;
        selectedCol_ = col_ = column;
    }

    // The property grid's manners: the keyboard moves over the value column and skips empty rows,
    // F2, Enter or typing asks for the editor, the caption column's edge can be dragged.
    void setPropertyGridMode(bool on) { propertyGrid_ = on; }

    // A row is empty when neither of its cells holds text; the keyboard passes over such rows.
    bool rowEmpty(int row) const;
    // The first row from `row` on in direction `step` (+1 or -1) that is not empty, or -1.
    int usedRowFrom(int row, int step) const;
    // Shows the rows from the top, the keyboard's cell on the first used row's value.
    void showFromTop();

    // The caption column was given its width by the user's drag of its right edge.
    bool captionWidthSetByUser() const { return captionSized_; }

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

    // A cell whose stored value a rule refuses: framed in red, the rule in its tooltip. An empty
    // message takes the mark away.
    void setCellProblem(int row, int column, const QString& message);
    QString cellProblem(int row, int column) const;
    // The frame's colour on the cell's background (readable on it, whatever the theme).
    QColor problemMarkColour(int row, int column) const;

Q_SIGNALS:
    void gridClicked();
    // F2 or Enter on the keyboard's row (`typed` empty), or a character typed over it.
    void editRequested(int row, const QString& typed);
    void gridMouseDown(Qt::MouseButton button, QPoint position);
    void gridMouseUp(Qt::MouseButton button, QPoint position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    QTableWidgetItem* cell(int row, int column) const;
    void fillItems();
    bool nearCaptionEdge(const QPoint& position) const;

    int row_ = 0;
    int col_ = 0;
    int selectedRow_ = 0;
    int selectedCol_ = 0;
    std::vector<Qt::Alignment> columnAlignment_;
    bool propertyGrid_ = false;
    bool dragging_ = false;  // the caption column's right edge is being dragged
    bool captionSized_ = false;
};

}  // namespace tk880
