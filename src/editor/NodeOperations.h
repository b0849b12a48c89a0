#pragma once
// The structural edits of a port: add and delete nodes and commands. Each operation changes the
// store and returns what the tree must do to stay in step (node and command numbers are the
// 1-based store positions, so deletions renumber).

#include "model/Limits.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tk880 {

struct State;
class Prompter;

inline constexpr std::string_view kTooManyNodes = "节点数超限!";
inline constexpr std::string_view kTooManyCommands = "命令数超限!";

// Appends a node to `port`, starting from the node defaults. Returns its number, or nothing when
// the port already holds kNodeLimit nodes ("节点数超限!" shown) or the port is unknown.
// Sets Modified on success.
std::optional<int> addNode(State& state, int port, Prompter& prompter);

// Appends a command with `functionCode` ("1".."16") to node `nodeNumber` of `port`. Returns its
// number, or nothing when the port already holds kCommandLimit commands ("命令数超限!" shown) or
// the port or node is unknown. Sets Modified on success.
std::optional<int> addCommand(State& state, int port, int nodeNumber, std::string_view functionCode,
                              Prompter& prompter);

// What a deletion did to the numbering of a port.
struct Renumbering {
    bool done = false;
    // newCommandNumber[old - 1] is the new number of the command that had number `old`,
    // or 0 when that command was removed. Covers the commands in use before the deletion.
    std::vector<int> newCommandNumber;
    // The same for nodes.
    std::vector<int> newNodeNumber;

    int newCommand(int oldNumber) const { return lookup(newCommandNumber, oldNumber); }
    int newNode(int oldNumber) const { return lookup(newNodeNumber, oldNumber); }

private:
    static int lookup(const std::vector<int>& map, int oldNumber)
    {
        return oldNumber >= 1 && static_cast<size_t>(oldNumber) <= map.size()
                   ? map[static_cast<size_t>(oldNumber - 1)]
                   : 0;
    }
};

// Removes node `nodeNumber` of `port` with all its commands; later nodes and commands move down
// one slot and keep their order. Sets Modified. Not done for an unknown port or node.
Renumbering deleteNode(State& state, int port, int nodeNumber);

// Removes command `commandNumber` of `port`; later commands move down one slot. Sets Modified.
// Not done for an unknown port or command.
Renumbering deleteCommand(State& state, int port, int commandNumber);

}  // namespace tk880
