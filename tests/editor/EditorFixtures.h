#pragma once
// The editor tests' builders (tests/support) and the tree as text.

#include "editor/ConfigTree.h"
#include "support/StateBuilders.h"

#include <string>

namespace tk880::test {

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
