/*
 * Serves one area of the conflict map to Qt's table views, asking the ConflictCheck for colours
 * and claimants on every request and storing no copy of them. The check is held by reference, so
 * it must outlive the model. Cells are worked out as offsets within their area, and the output
 * base is added only where an address is shown. After a repaint, cellsChanged must be called, or
 * the views keep the old colours.
 */
#include "MemoryMapModel.h"

#include "MapColours.h"

namespace tk880 {

MemoryMapModel::MemoryMapModel(const ConflictCheck& check, Area area, QObject* parent)
    : QAbstractTableModel(parent), check_(check), area_(area)
{}

int MemoryMapModel::addressOf(const QModelIndex& index) const
{
    return offsetOf(index) + (area_ == Area::Output ? ConflictMap::kOutputBase : 0);
}

MapColour MemoryMapModel::colourAt(int offset) const
{
    if (offset < 0 || offset >= ConflictMap::kAreaBytes)
        return MapColour::Default;
    return area_ == Area::Input ? check_.inputCell(offset) : check_.outputCell(offset);
}

void MemoryMapModel::cellsChanged(int firstOffset, int lastOffset)
{
    // The range is half open: lastOffset is the first offset not repainted, so equal bounds mean
    // no change. Offsets 16 to 32 touch row 1 only, since (32 - 1) / 16 is 1.
    if (firstOffset >= lastOffset)
        return;
    const int firstRow = firstOffset / kColumns;
    const int lastRow = (lastOffset - 1) / kColumns;
    // Whole rows are reported, because a range that starts and ends mid-row is not a rectangle of
    // cells.
    Q_EMIT dataChanged(index(firstRow, 0), index(lastRow, kColumns - 1), {Qt::BackgroundRole});
}

int MemoryMapModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks for the children of a cell through a valid parent; a table has none.
    return parent.isValid() ? 0 : kRows;
}

int MemoryMapModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant MemoryMapModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const MapColour colour = colourAt(offsetOf(index));
    switch (role) {
    case Qt::BackgroundRole: return mapBrushColour(colour);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: {
        const QString address = QStringLiteral("%1").arg(addressOf(index), 4, 16, QLatin1Char('0')).toUpper();
        const QString name = mapColourName(colour);
        QString text = name.isEmpty() ? address : address + QLatin1Char(' ') + name;
        // Who claims the byte, so a red cell says which commands to look at.
        if (colour != MapColour::Default) {
            // The claimants are indices into items(), so both must come from the same check.
            const std::vector<ConflictItem>& items = check_.items();
            for (size_t i : check_.map().claimants(area_ == Area::Output, offsetOf(index)))
                text += QLatin1Char('\n') + QString::fromStdString(items[i].place);
        }
        return text;
    }
    default: return {};
    }
}

QVariant MemoryMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) {
        // Row 2 starts at offset 32, so its label is "0020" in the input area.
        const int address = section * kColumns + (area_ == Area::Output ? ConflictMap::kOutputBase : 0);
        return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
    }
    return {};
}

Qt::ItemFlags MemoryMapModel::flags(const QModelIndex& index) const
{
    // Enabled but not selectable or editable: the map is only for looking at.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace tk880
