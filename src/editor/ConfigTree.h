#pragma once
// The configuration tree without a window: roots per fieldbus side and port, nodes under their
// port root, commands under their node. It holds only labels and item data (the 1-based node or
// command number); the store stays the one source of the configuration. Views mirror it through
// TreeObserver.

#include "ItemRef.h"
#include "TreeObserver.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

class ConfigStore;
struct ModelState;
struct SharedFlags;

// Where the user is in the tree, by what the items stand for rather than by id, so it survives a
// rebuild: the expanded items and the selected one.
struct TreePlace {
    struct Key {
        std::string root;     // root label
        int32_t node = 0;     // node number under the root, 0 for the root itself
        int32_t command = 0;  // command number under the node, 0 for the node itself
        bool operator==(const Key& o) const
        {
            return root == o.root && node == o.node && command == o.command;
        }
    };
    std::vector<Key> expanded;
    bool hasSelection = false;
    Key selected;
};

class ConfigTree {
public:
    ConfigTree();

    // --- Structure. Ids stay valid until their item is removed; they are never reused.
    void deleteAll();
    ItemId insertRoot(std::string label);  // after the last root
    // A root after the last one, remembered as the root of `port` (as the protocol switch brings
    // back the serial port's root).
    ItemId insertPortRoot(int port, std::string label);
    ItemId appendChild(ItemId parent, std::string label, int32_t data);
    // Inserts at `index` among the parent's children (clamped to the end).
    ItemId insertChild(ItemId parent, size_t index, std::string label, int32_t data);
    // Removes the item with its children. The selection is dropped, without notice, when it was
    // among them. False for an unknown id.
    bool removeItem(ItemId id);
    void setLabel(ItemId id, std::string label);
    void setData(ItemId id, int32_t data);
    void setExpanded(ItemId id, bool expanded);

    bool contains(ItemId id) const;
    const std::string& label(ItemId id) const;  // empty for an unknown id
    int32_t data(ItemId id) const;              // 0 for an unknown id
    bool isExpanded(ItemId id) const;
    ItemId parent(ItemId id) const;
    // Children in order; children(kNoItem) are the roots.
    const std::vector<ItemId>& children(ItemId id) const;
    const std::vector<ItemId>& roots() const { return roots_; }
    ItemId firstRoot() const { return roots_.empty() ? kNoItem : roots_.front(); }
    ItemId rootOf(ItemId id) const;
    size_t itemCount() const { return alive_; }

    // --- Lookup by root label and item data.
    ItemId findRoot(std::string_view label) const;
    ItemId findChild(ItemId parent, int32_t data) const;
    // The node item of a port (under its remembered root), or kNoItem.
    ItemId findNode(int port, int nodeNumber) const;
    // The command item of a port, whichever node it hangs under, or kNoItem.
    ItemId findCommand(int port, int commandNumber) const;

    // --- The remembered root handles (kNoItem where the mode has no such root).
    ItemId fieldbusRoot() const { return fieldbusRoot_; }
    ItemId portRoot(int port) const;

    // --- Selection.
    ItemId selected() const { return selected_; }
    // Selects an item (or kNoItem) and tells the observers when the selection changed, or always
    // with `notifyAlways`.
    void select(ItemId id, bool notifyAlways = false);

    // What an item stands for, from its place in the tree and the label of its root.
    ItemRef identify(ItemId id) const;

    // --- Rebuilds from the store.
    // Clears SelectionValid, then for DeviceType 0..5 replaces every item by the roots of the mode.
    void rebuildRoots(const ModelState& model, SharedFlags& flags);
    // Records TcpSlaveActive, clears SelectionValid, rebuilds roots, nodes and commands for
    // DeviceType 0..4 (DeviceType 5 and others keep the items), then selects the first root.
    void rebuildAll(const ModelState& model, SharedFlags& flags, const ConfigStore& store);
    // The same, keeping the place: the items expanded before stay expanded, and the selection
    // stays on the same item, or the nearest of its parents still there, or the first root.
    void rebuildAllKeepingPlace(const ModelState& model, SharedFlags& flags, const ConfigStore& store);
    TreePlace place() const;
    // Expands the items of `place` that exist; returns the item for its selection (or the nearest
    // parent that exists, or kNoItem). Tells the observers item by item unless inside a rebuild.
    ItemId restoreExpansion(const TreePlace& place);

    // Appends the nodes of a port under `root` and each command under its node. Commands naming
    // no node of the port, or an unknown function code, are skipped.
    void fillPort(const ConfigStore& store, int port, ItemId root);

    void addObserver(TreeObserver* observer);
    void removeObserver(TreeObserver* observer);

private:
    struct Item {
        ItemId parent = kNoItem;
        std::string label;
        int32_t data = 0;
        bool alive = false;
        bool expanded = false;
        std::vector<ItemId> children;
    };

    Item* find(ItemId id);
    const Item* find(ItemId id) const;
    ItemId create(ItemId parent, std::string label, int32_t data);
    void forgetHandles(ItemId id);
    void insertModeRoots(const ModelState& model, bool withSerialRoot);
    void rebuildItems(const ModelState& model, SharedFlags& flags, const ConfigStore& store,
                      const TreePlace* keep);
    TreePlace::Key keyOf(ItemId id) const;
    // The item of a key, or the nearest of its parents that exists.
    ItemId findKey(const TreePlace::Key& key, bool nearest) const;
    void notifyReset();
    template <typename F> void notify(F f);

    // Items live in a vector indexed by id - base_; deleteAll moves base_ past every id handed out.
    std::vector<Item> items_;
    ItemId base_ = 1;
    size_t alive_ = 0;
    std::vector<ItemId> roots_;
    ItemId selected_ = kNoItem;
    ItemId fieldbusRoot_ = kNoItem;
    std::array<ItemId, 4> portRoots_{};
    std::vector<TreeObserver*> observers_;
    bool batch_ = false;  // inside a rebuild: one treeReset at the end instead of per-item notices
};

}  // namespace tk880
