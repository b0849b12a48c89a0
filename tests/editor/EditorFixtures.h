#pragma once
// Small builders shared by the headless editor tests: a state in a given mode with the store
// reset as the first view update leaves it, and nodes and commands put straight into the store.

#include "editor/ConfigTree.h"
#include "model/State.h"

#include <string>

namespace tk880::test {

enum class Mode { Type0, Type1, Type2, Type3, Kv610qt, Kvs600qt, Kvs600en };

inline State makeState(Mode mode)
{
    State state;
    switch (mode) {
    case Mode::Type0: state.model.deviceType = 0; break;
    case Mode::Type1: state.model.deviceType = 1; break;
    case Mode::Type2: state.model.deviceType = 2; break;
    case Mode::Type3: state.model.deviceType = 3; break;
    case Mode::Kv610qt: state.model.apply(ModelChoice::Kv610qt); break;
    case Mode::Kvs600qt: state.model.apply(ModelChoice::Kvs600qt); break;
    case Mode::Kvs600en: state.model.apply(ModelChoice::Kvs600en); break;
    }
    state.store().reset(state.model, state.flags);
    return state;
}

// Appends a node to a port; returns its 1-based number.
inline int addNode(State& state, int port, const std::string& name, const std::string& address = "-1")
{
    CONFIG& c = state.store().ports[port];
    NodeEntry& node = c.nodes[c.nodeCount];
    node.name = name;
    node.address = address;
    return ++c.nodeCount;
}

// Appends a command of `node` to a port; returns its 1-based number.
inline int addCommand(State& state, int port, int node, const std::string& functionCode)
{
    CONFIG& c = state.store().ports[port];
    CommandEntry& command = c.commands[c.commandCount];
    command.functionCode = functionCode;
    command.nodeNumber = node;
    return ++c.commandCount;
}

// The tree as text: "root[child(data)[grandchild(data)]]", roots separated by ';'.
inline std::string dumpTree(const ConfigTree& tree, ItemId parent = kNoItem)
{
    std::string out;
    for (ItemId id : tree.children(parent)) {
        if (!out.empty())
            out += ';';
        out += tree.label(id);
        if (parent != kNoItem)
            out += '(' + std::to_string(tree.data(id)) + ')';
        if (!tree.children(id).empty())
            out += '[' + dumpTree(tree, id) + ']';
    }
    return out;
}

}  // namespace tk880::test
