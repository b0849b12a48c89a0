#include "GridControl.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace tk880 {

namespace {
const QColor kWhite(255, 255, 255);
constexpr Qt::Alignment kDefaultAlignment = Qt::AlignLeft | Qt::AlignVCenter;
}  // namespace

GridControl::GridControl(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(false);
    columnAlignment_.assign(static_cast<size_t>(columns), kDefaultAlignment);
    fillItems();
}

void GridControl::fillItems()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (!item(r, c)) {
                auto* it = new QTableWidgetItem;
                it->setFlags(Qt::ItemIsEnabled);
                it->setBackground(kWhite);
                it->setTextAlignment(columnAlignment_[static_cast<size_t>(c)]);
                setItem(r, c, it);
            }
}

void GridControl::setRows(int count)
{
    setRowCount(count);
    fillItems();
}

QTableWidgetItem* GridControl::cell(int r, int c) const
{
    return item(r, c);
}

void GridControl::setText(const QString& text)
{
    setTextMatrix(row_, col_, text);
}

QString GridControl::textMatrix(int r, int c) const
{
    const QTableWidgetItem* it = cell(r, c);
    return it ? it->text() : QString();
}

void GridControl::setTextMatrix(int r, int c, const QString& text)
{
    if (QTableWidgetItem* it = cell(r, c); it && it->text() != text)
        it->setText(text);
}

void GridControl::setCellBackColor(const QColor& colour)
{
    setCellBackColorAt(row_, col_, colour);
}

void GridControl::setCellBackColorAt(int r, int c, const QColor& colour)
{
    if (QTableWidgetItem* it = cell(r, c); it && it->background().color() != colour)
        it->setBackground(colour);
}

QColor GridControl::cellBackColor(int r, int c) const
{
    const QTableWidgetItem* it = cell(r, c);
    return it ? it->background().color() : QColor();
}

void GridControl::setCellAlignment(Qt::Alignment alignment)
{
    if (QTableWidgetItem* it = cell(row_, col_))
        it->setTextAlignment(alignment);
}

void GridControl::setColAlignment(int c, Qt::Alignment alignment)
{
    if (c < 0 || c >= columnCount())
        return;
    columnAlignment_[static_cast<size_t>(c)] = alignment;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* it = cell(r, c))
            it->setTextAlignment(alignment);
}

Qt::Alignment GridControl::cellAlignment(int r, int c) const
{
    const QTableWidgetItem* it = cell(r, c);
    return it ? Qt::Alignment(it->textAlignment()) : Qt::Alignment();
}

int GridControl::rowPos(int r) const
{
    return rowViewportPosition(r) + viewport()->y();
}

int GridControl::colPos(int c) const
{
    return columnViewportPosition(c) + viewport()->x();
}

void GridControl::clearCells()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* it = cell(r, c)) {
                setTextMatrix(r, c, QString());
                setCellBackColorAt(r, c, kWhite);
                it->setTextAlignment(columnAlignment_[static_cast<size_t>(c)]);
            }
}

void GridControl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        selectedRow_ = row_ = index.row();
        selectedCol_ = col_ = index.column();
    }
    QTableWidget::mousePressEvent(event);
    Q_EMIT gridMouseDown(event->button(), event->position().toPoint());
}

void GridControl::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableWidget::mouseReleaseEvent(event);
    Q_EMIT gridMouseUp(event->button(), event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton && index.row() == selectedRow_ &&
        index.column() == selectedCol_)
        Q_EMIT gridClicked();
}

}  // namespace tk880
