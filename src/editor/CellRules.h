#pragma once
// What a click on a property-grid cell may open: which value cells are editable for each kind of
// item, mode and protocol, the fixed choice lists (in display order; the first is preselected)
// and the help text of every row.

#include "ItemRef.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

struct State;
struct ModelState;

// The item a clicked cell belongs to.
struct CellTarget {
    ItemKind kind = ItemKind::None;
    int port = 0;    // port index from the item's root label; 0 for the fieldbus side
    int number = 0;  // 1-based node or command number
    // A node of the "串口" root: the grid shows it with the four serial-node rows; every other
    // node has the five network-node rows.
    bool serialNodeRows = false;
};

CellTarget cellTargetOf(const ItemRef& item);

// Only column 1 is ever editable. `pulseRowEditable` is the grid's current pulse-row state.
bool cellEditable(const State& state, const CellTarget& target, int row, int column, bool pulseRowEditable);

// The choices of the row, empty when it opens the edit box.
std::vector<std::string_view> choiceList(const State& state, const CellTarget& target, int row);

// Help text of the row for the description box; nothing where a click leaves it unchanged.
std::optional<std::string> helpText(const State& state, const CellTarget& target, int row);

// Node rows, by layout: where each field of a node sits in the grid (-1: not shown).
struct NodeRowLayout {
    int address = 0;
    int serverIp = -1;
    int status = -1;
    int statusAddress = -1;
    int statusBit = -1;
};
NodeRowLayout nodeRowLayout(const CellTarget& target);

}  // namespace tk880
