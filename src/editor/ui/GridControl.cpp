#include "GridControl.h"

#include "Contrast.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>

namespace tk880 {

namespace {
const QColor kWhite(255, 255, 255);
const QColor kProblemRed(220, 0, 0);
constexpr Qt::Alignment kDefaultAlignment = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kProblemRole = Qt::UserRole + 1;

QColor markColourOn(const QColor& background)
{
    return readableOn(kProblemRed, background);
}

// Draws the cell as usual and, over a refused value, a red frame inside its edges.
class ProblemFrameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.data(kProblemRole).toString().isEmpty())
            return;
        const QColor background = index.data(Qt::BackgroundRole).value<QBrush>().color();
        painter->save();
        QPen pen(markColourOn(background.isValid() ? background : option.palette.base().color()));
        pen.setWidth(2);
        painter->setPen(pen);
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }
};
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
    // Tab leaves the grid for the next part of the window; the arrows move between rows.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    columnAlignment_.assign(static_cast<size_t>(columns), kDefaultAlignment);
    setItemDelegate(new ProblemFrameDelegate(this));
    fillItems();
}

void GridControl::setCellProblem(int r, int c, const QString& message)
{
    QTableWidgetItem* it = cell(r, c);
    if (!it || it->data(kProblemRole).toString() == message)
        return;
    it->setData(kProblemRole, message);
    it->setToolTip(message);
}

QString GridControl::cellProblem(int r, int c) const
{
    const QTableWidgetItem* it = cell(r, c);
    return it ? it->data(kProblemRole).toString() : QString();
}

QColor GridControl::problemMarkColour(int r, int c) const
{
    return markColourOn(cellBackColor(r, c));
}

void GridControl::fillItems()
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (!item(r, c)) {
                auto* it = new QTableWidgetItem;
                it->setFlags(Qt::ItemIsEnabled);
                it->setBackground(kWhite);
                it->setForeground(textColourOn(kWhite));
                it->setTextAlignment(columnAlignment_[static_cast<size_t>(c)]);
                setItem(r, c, it);
            }
}

void GridControl::setRows(int count)
{
    // Shrinking deletes the items of the dropped rows but leaves row_ as it is; cell operations
    // past the end then find no item and do nothing.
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
    // A cell outside the grid reads as empty text, so rowEmpty() is true for a row out of range.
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
    // A forced background takes its text colour with it: the palette's text is made for the
    // palette's base, and on a dark theme it is light, unreadable on white or grey.
    if (QTableWidgetItem* it = cell(r, c); it && it->background().color() != colour) {
        it->setBackground(colour);
        it->setForeground(textColourOn(colour));
    }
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
    // Remembered as well as applied, because rows added later and clearCells() take their
    // alignment from here.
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
    // Qt gives the position within the viewport, so the viewport's own offset is added to make it
    // relative to the widget. The value follows scrolling.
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
                // Returns to the column's alignment as last set by setColAlignment(), dropping one
                // set on a single cell.
                it->setTextAlignment(columnAlignment_[static_cast<size_t>(c)]);
            }
}

bool GridControl::rowEmpty(int r) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (!textMatrix(r, c).isEmpty())
            return false;
    return true;
}

int GridControl::usedRowFrom(int r, int step) const
{
    // A start outside the grid ends the loop at once, so callers may pass the row before the first
    // or after the last unchecked. With 5 rows and text in 0 and 3, a start at 1 going down gives
    // 3, and a start at 5 gives -1.
    for (; r >= 0 && r < rowCount(); r += step)
        if (!rowEmpty(r))
            return r;
    return -1;
}

void GridControl::showFromTop()
{
    scrollToTop();
    const int first = usedRowFrom(0, 1);
    const int column = columnCount() > 1 ? 1 : 0;
    setCurrentIndex(model()->index(first < 0 ? 0 : first, column));
    // Setting the current index can scroll to its cell, so the view is sent back to the top to
    // keep empty rows above it in sight.
    scrollToTop();
}

QModelIndex GridControl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (!propertyGrid_)
        return QTableWidget::moveCursor(action, modifiers);
    // The keyboard stays on the value column and passes over rows without text.
    const int column = columnCount() > 1 ? 1 : 0;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    int target = -1;
    switch (action) {
    case MoveUp:
    case MovePrevious: target = usedRowFrom(current - 1, -1); break;
    case MoveDown:
    case MoveNext: target = usedRowFrom(current + 1, 1); break;
    case MoveHome:
    case MovePageUp: target = usedRowFrom(0, 1); break;
    case MoveEnd:
    case MovePageDown: target = usedRowFrom(rowCount() - 1, -1); break;
    default: return QTableWidget::moveCursor(action, modifiers);
    }
    if (target < 0)
        target = current < 0 ? 0 : current;
    return model()->index(target, column);
}

void GridControl::focusInEvent(QFocusEvent* event)
{
    QTableWidget::focusInEvent(event);
    if (!propertyGrid_)
        return;
    // Arriving by Tab lands on a row that holds something.
    const QModelIndex index = currentIndex();
    const int column = columnCount() > 1 ? 1 : 0;
    if (!index.isValid() || rowEmpty(index.row()) || index.column() != column) {
        // Looks downwards from the current row first, then from the top. With text only in rows 0
        // and 1 and the current cell in row 3, the first search gives -1 and the second gives 0.
        // In a grid without text the index is left alone.
        const int first = usedRowFrom(index.isValid() ? index.row() : 0, 1);
        const int row = first >= 0 ? first : usedRowFrom(0, 1);
        if (row >= 0)
            setCurrentIndex(model()->index(row, column));
    }
}

void GridControl::keyPressEvent(QKeyEvent* event)
{
    if (!propertyGrid_) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    const QModelIndex index = currentIndex();
    const int key = event->key();
    // Enter on the number pad carries the keypad modifier, which is masked out so that it counts
    // as a plain key.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (index.isValid() && plain && (key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Q_EMIT editRequested(index.row(), QString());
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Shift is allowed, so a capital letter starts an edit too. A space or a control character
    // goes on to the base class.
    if (index.isValid() && !typed.isEmpty() && typed.at(0).isPrint() && !typed.at(0).isSpace() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        Q_EMIT editRequested(index.row(), typed);
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool GridControl::nearCaptionEdge(const QPoint& position) const
{
    if (!propertyGrid_ || columnCount() < 2)
        return false;
    // The edge is in viewport coordinates, like the mouse position. A column starting at 0 and 120
    // wide is caught from x = 117 to 123.
    const int edge = columnViewportPosition(0) + columnWidth(0);
    return std::abs(position.x() - edge) <= 3;
}

void GridControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton && nearCaptionEdge(position)) {
        // The caption column is resized by dragging its right edge, as there is no header.
        dragging_ = true;
        // Returning here leaves the selected cell alone and sends no signal, so a drag does not
        // open an editor.
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(position);
    if (index.isValid()) {
        // Set before the base class and the signal run, so that receivers already see the pressed
        // cell.
        selectedRow_ = row_ = index.row();
        selectedCol_ = col_ = index.column();
    }
    QTableWidget::mousePressEvent(event);
    Q_EMIT gridMouseDown(event->button(), position);
}

void GridControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (dragging_) {
        const int width =
            std::clamp(position.x() - columnViewportPosition(0), 20, std::max(20, viewport()->width() - 20));
        setColumnWidth(0, width);
        captionSized_ = true;
        event->accept();
        return;
    }
    if (nearCaptionEdge(position))
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
    QTableWidget::mouseMoveEvent(event);
}

void GridControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_) {
        dragging_ = false;
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableWidget::mouseReleaseEvent(event);
    Q_EMIT gridMouseUp(event->button(), event->position().toPoint());
    // Pressing in one cell and releasing in another gives gridMouseUp without gridClicked.
    if (index.isValid() && event->button() == Qt::LeftButton && index.row() == selectedRow_ &&
        index.column() == selectedCol_)
        Q_EMIT gridClicked();
}

}  // namespace tk880
