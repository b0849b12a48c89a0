#pragma once
// Copy and paste of whole nodes inside the program (the system clipboard is not used). The copy
// remembers the node by the key in its label, not by its position, so a node renamed or deleted
// before the paste is no longer found.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

struct State;
class Prompter;

struct NodeClipboard {
    // The copied node's label without "节点-": "192.168.0.20-1" or "3"; "-1" when nothing is copied.
    std::string key = "-1";
    int port = -1;
    bool valid = false;

    void reset() { *this = NodeClipboard{}; }

    // Copies the selected tree item: `label` is its text, `port` its port (-1 for none) and
    // `isNode` whether it is a node item.
    void copy(std::string_view label, int port, bool isNode);
};

// "复制节点" is enabled for an item whose label starts with 节 (a node with an address).
bool canCopyNode(std::string_view label);
// "粘贴节点" is enabled for a node item once something valid was copied.
bool canPasteNode(const NodeClipboard& clipboard, bool selectedIsNode);

// The key a node's label carries: "ServerIp-Address" for a node of port 0 with a server IP,
// else the Address.
std::string nodeKey(int port, std::string_view address, std::string_view serverIp);

struct PasteResult {
    std::optional<int> node;    // number of the new node; nothing when the port was full
    std::vector<int> commands;  // numbers of the pasted commands, in order
};

// Adds a node to `targetPort` as "增加节点" does and gives it the copied node's status settings
// and copies of its commands. Shows "节点数超限!" (nothing added) or "命令数超限!" (the commands
// pasted so far stay).
PasteResult pasteNode(State& state, const NodeClipboard& clipboard, int targetPort, Prompter& prompter);

}  // namespace tk880
