#pragma once
// Column widths of the dialogs' lists: as wide as their header and their texts need in the
// list's font, never narrower than the dialog's own widths, so a larger font never elides a
// model name, a MAC address or a state.

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <initializer_list>

namespace tk880 {

// Width a cell needs for `text` in `list`'s font, with the item view's text margins (and a pixel
// for the text layout's rounding up of fractional widths).
inline int cellWidthFor(const QTableWidget& list, const QString& text)
{
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    return list.fontMetrics().horizontalAdvance(text) + 2 * margin + 1 + (list.showGrid() ? 1 : 0);
}

// Widens column `column` to its header, its present rows and `samples` (texts it will hold),
// keeping at least `minimum`.
inline void fitColumn(QTableWidget& list, int column, int minimum,
                      std::initializer_list<QString> samples = {})
{
    int width = std::max(minimum, list.horizontalHeader()->sectionSizeHint(column));
    width = std::max(width, static_cast<const QAbstractItemView&>(list).sizeHintForColumn(column));
    for (const QString& text : samples)
        width = std::max(width, cellWidthFor(list, text));
    if (list.columnWidth(column) != width)
        list.setColumnWidth(column, width);
}

// Total width the columns take, with the list's frame and vertical scroll bar.
inline int listWidthFor(const QTableWidget& list)
{
    int width = 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < list.columnCount(); ++c)
        width += list.columnWidth(c);
    return width;
}

}  // namespace tk880
