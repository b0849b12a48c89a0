#pragma once
// Told about every change of a ConfigTree, so a view can mirror it.

#include <cstdint>

namespace tk880 {

using ItemId = uint32_t;
inline constexpr ItemId kNoItem = 0;

class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    // The whole tree changed (a rebuild): read it again from the roots.
    virtual void treeReset() {}
    // A new item exists; its parent and position are already in the tree.
    virtual void itemInserted(ItemId) {}
    // The item and its children are about to go; they can still be read.
    virtual void itemRemoving(ItemId) {}
    // Label, item data or expansion changed.
    virtual void itemChanged(ItemId) {}
    // The selected item changed (kNoItem when nothing is selected).
    virtual void selectionChanged(ItemId) {}
};

}  // namespace tk880
