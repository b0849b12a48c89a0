#pragma once
// What a tree item stands for: the fieldbus side, a port, or a node or command of a port.

#include <string>

namespace tk880 {

enum class TreeItemKind { None, Fieldbus, PortRoot, Node, Command };

struct ItemRef {
    TreeItemKind kind = TreeItemKind::None;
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
