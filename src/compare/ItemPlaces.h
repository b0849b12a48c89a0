#pragma once
// Where a difference or a problem is in the editor: the tree item and the grid row that show it,
// so a list of them can take the user there.

#include "ConfigCompare.h"

#include "editor/ItemRef.h"

#include <string_view>

namespace tk880 {

struct ModelState;

struct ItemPlace {
    ItemRef item;  // kind None: nothing to select (the model)
    int row = -1;  // the grid row, -1 for the item alone
};

ItemPlace placeOfDifference(const ModelState& model, const Difference& difference);

// A finding about `field` (a store field or slot name) of a command, a node, a port or the fieldbus
// side (port -1); node and command are 1-based, 0 when not a node's or command's.
ItemPlace placeOfFinding(const ModelState& model, int port, int node, int command, std::string_view field);

}  // namespace tk880
