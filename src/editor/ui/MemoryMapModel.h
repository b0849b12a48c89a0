#pragma once
// One memory-map grid of the conflict check as a table model: 1024 rows of 16 bytes, the row
// label the row's first address, each cell coloured from the painted colours of a ConflictCheck.
// Cells are drawn by the view on demand, so the 16384 cells cost nothing until they are seen.

#include "editor/ConflictMap.h"

#include <QAbstractTableModel>

namespace tk880 {

class MemoryMapModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class Area { Input, Output };
    static constexpr int kRows = 1024;
    static constexpr int kColumns = 16;

    MemoryMapModel(const ConflictCheck& check, Area area, QObject* parent = nullptr);

    Area area() const { return area_; }
    // Area offset (0..0x3FFF) of a cell, and its address (0x4000 more in the output area).
    static int offsetOf(const QModelIndex& index) { return index.row() * kColumns + index.column(); }
    int addressOf(const QModelIndex& index) const;
    MapColour colourAt(int offset) const;

    // The check repainted these offsets: tell the views.
    void cellsChanged(int firstOffset, int lastOffset);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const ConflictCheck& check_;
    Area area_;
};

}  // namespace tk880
