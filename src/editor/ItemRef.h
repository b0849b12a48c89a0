#pragma once
// What a tree item stands for: the fieldbus side, a port, or a node or command of a port.

#include <string>

namespace tk880 {

// The one "what is this item" kind of the tree, the clicked cell and the commits; the grid splits
// ports and nodes further by layout (GridKind).
enum class ItemKind { None = 0, Fieldbus = 1, Port = 2, Node = 3, Command = 4 };

struct ItemRef {
    ItemKind kind = ItemKind::None;
    int port = -1;          // 0..3 for port roots, nodes and commands
    int number = 0;         // 1-based node or command number (store slot = number - 1)
    std::string rootLabel;  // label of the item's root ("以太网", "串口", ...)

    int slot() const { return number - 1; }
    bool operator==(const ItemRef& o) const
    {
        return kind == o.kind && port == o.port && number == o.number && rootLabel == o.rootLabel;
    }
};

}  // namespace tk880
