/*
 * Keeps the configuration tree in one flat vector and hands out ids that are offsets from base_. A
 * rebuild empties the vector, inserts the roots the device type calls for and fills nodes and
 * commands from the store; batch_ holds back the single notices meanwhile, so observers get one
 * reset and then the selection. Ids die in a rebuild, so a place is saved as root label, node
 * number and command number and looked up again afterwards. Outside a batch, single edits tell the
 * observers as they happen.
 */
#include "ConfigTree.h"

#include "TreeLabels.h"

#include "model/ConfigStore.h"
#include "model/ModelState.h"
#include "model/SharedFlags.h"
#include "model/StoreTexts.h"

#include <algorithm>

namespace tk880 {

using namespace text;

namespace {

// Targets for the getters that return references, so an unknown id yields an empty value instead
// of a dangling reference.
const std::string kEmpty;
const std::vector<ItemId> kNoChildren;

}  // namespace

ConfigTree::ConfigTree() = default;

ConfigTree::Item* ConfigTree::find(ItemId id)
{
    // Ids handed out before the last deleteAll lie below base_ and are refused here. The order of
    // the tests matters: the subtraction is only meaningful once id is known to be at least base_.
    if (id < base_ || id - base_ >= items_.size())
        return nullptr;
    Item& item = items_[id - base_];
    // A removed item keeps its slot, so a stale id still lands on an entry and only the alive flag
    // tells the two apart.
    return item.alive ? &item : nullptr;
}

const ConfigTree::Item* ConfigTree::find(ItemId id) const
{
    return const_cast<ConfigTree*>(this)->find(id);
}

template <typename F> void ConfigTree::notify(F f)
{
    // Calls made during a batch are dropped, not queued; whoever clears batch_ has to call
    // notifyReset afterwards.
    if (batch_)
        return;
    // Copy: an observer may add or remove observers while being told.
    const auto observers = observers_;
    // An observer removed during this loop is still called from the copy, so it must stay alive
    // until the round ends.
    for (TreeObserver* o : observers)
        f(*o);
}

void ConfigTree::notifyReset()
{
    notify([](TreeObserver& o) { o.treeReset(); });
}

void ConfigTree::addObserver(TreeObserver* observer)
{
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void ConfigTree::removeObserver(TreeObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void ConfigTree::deleteAll()
{
    // Moves the id range past every id used so far, so an old id can't name a new item. With base_
    // at 10 and 5 slots, ids 10 to 14 were in use; base_ becomes 15 and find(12) returns null.
    base_ += static_cast<ItemId>(items_.size());
    items_.clear();
    roots_.clear();
    alive_ = 0;
    selected_ = kNoItem;
    fieldbusRoot_ = kNoItem;
    portRoots_.fill(kNoItem);
    notifyReset();
}

// Only makes the slot; the caller must link the id into roots_ or the parent's children. Growing
// items_ may invalidate any Item pointer or reference taken before.
ItemId ConfigTree::create(ItemId parent, std::string label, int32_t data)
{
    const ItemId id = base_ + static_cast<ItemId>(items_.size());
    Item item;
    item.parent = parent;
    item.label = std::move(label);
    item.data = data;
    item.alive = true;
    items_.push_back(std::move(item));
    ++alive_;
    return id;
}

ItemId ConfigTree::insertRoot(std::string label)
{
    const ItemId id = create(kNoItem, std::move(label), 0);
    roots_.push_back(id);
    notify([id](TreeObserver& o) { o.itemInserted(id); });
    return id;
}

ItemId ConfigTree::insertPortRoot(int port, std::string label)
{
    if (port < 0 || port >= static_cast<int>(portRoots_.size()))
        return kNoItem;
    // Remember the handle before telling the observers, so they see a complete tree.
    const ItemId id = create(kNoItem, std::move(label), 0);
    roots_.push_back(id);
    portRoots_[port] = id;
    notify([id](TreeObserver& o) { o.itemInserted(id); });
    return id;
}

ItemId ConfigTree::appendChild(ItemId parent, std::string label, int32_t data)
{
    // The converted -1 is the largest size_t, which insertChild treats as past the end and so
    // appends.
    return insertChild(parent, static_cast<size_t>(-1), std::move(label), data);
}

ItemId ConfigTree::insertChild(ItemId parent, size_t index, std::string label, int32_t data)
{
    if (!find(parent))
        return kNoItem;
    const ItemId id = create(parent, std::move(label), data);
    // create() may have moved the vector: look the parent up again.
    // Appending takes push_back rather than insert at end(): GCC 12 at -O3 cannot see that the
    // clamped position is inside the vector and warns (-Wstringop-overflow) on insert's memmove.
    auto& siblings = find(parent)->children;
    if (index < siblings.size())
        siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), id);
    else
        siblings.push_back(id);
    notify([id](TreeObserver& o) { o.itemInserted(id); });
    return id;
}

// Clears the stored handles to an item that is going away. Observers get no selectionChanged when
// the selected item is lost this way.
void ConfigTree::forgetHandles(ItemId id)
{
    if (selected_ == id)
        selected_ = kNoItem;
    if (fieldbusRoot_ == id)
        fieldbusRoot_ = kNoItem;
    for (ItemId& root : portRoots_)
        if (root == id)
            root = kNoItem;
}

bool ConfigTree::removeItem(ItemId id)
{
    Item* item = find(id);
    if (!item)
        return false;
    // Told before anything is unlinked, so observers can still read the item's label, parent and
    // children.
    notify([id](TreeObserver& o) { o.itemRemoving(id); });
    auto& siblings = item->parent == kNoItem ? roots_ : find(item->parent)->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    // Walks the subtree with an explicit stack. The children are copied to the stack before the
    // item's own list is cleared, and the slots stay in items_ because erasing them would shift
    // the ids of later items.
    std::vector<ItemId> pending{id};
    while (!pending.empty()) {
        const ItemId current = pending.back();
        pending.pop_back();
        Item* it = find(current);
        pending.insert(pending.end(), it->children.begin(), it->children.end());
        it->alive = false;
        it->children.clear();
        it->label.clear();
        --alive_;
        forgetHandles(current);
    }
    return true;
}

void ConfigTree::setLabel(ItemId id, std::string label)
{
    if (Item* item = find(id)) {
        item->label = std::move(label);
        notify([id](TreeObserver& o) { o.itemChanged(id); });
    }
}

void ConfigTree::setData(ItemId id, int32_t data)
{
    if (Item* item = find(id)) {
        item->data = data;
        notify([id](TreeObserver& o) { o.itemChanged(id); });
    }
}

void ConfigTree::setExpanded(ItemId id, bool expanded)
{
    // Unlike setLabel and setData, this tells the observers only on a real change, so repeating
    // the same state causes no notice.
    if (Item* item = find(id); item && item->expanded != expanded) {
        item->expanded = expanded;
        notify([id](TreeObserver& o) { o.itemChanged(id); });
    }
}

bool ConfigTree::contains(ItemId id) const
{
    return find(id) != nullptr;
}

const std::string& ConfigTree::label(ItemId id) const
{
    const Item* item = find(id);
    return item ? item->label : kEmpty;
}

int32_t ConfigTree::data(ItemId id) const
{
    const Item* item = find(id);
    // 0 is returned for an unknown id and is also what roots carry; node and command numbers start
    // at 1.
    return item ? item->data : 0;
}

bool ConfigTree::isExpanded(ItemId id) const
{
    const Item* item = find(id);
    return item && item->expanded;
}

ItemId ConfigTree::parent(ItemId id) const
{
    const Item* item = find(id);
    return item ? item->parent : kNoItem;
}

const std::vector<ItemId>& ConfigTree::children(ItemId id) const
{
    // kNoItem stands for the level above the roots, so a caller can walk the whole tree from it.
    // The returned reference must not be held across an insert or a rebuild.
    if (id == kNoItem)
        return roots_;
    const Item* item = find(id);
    return item ? item->children : kNoChildren;
}

ItemId ConfigTree::rootOf(ItemId id) const
{
    if (!find(id))
        return kNoItem;
    while (parent(id) != kNoItem)
        id = parent(id);
    return id;
}

ItemId ConfigTree::findRoot(std::string_view label) const
{
    for (ItemId root : roots_)
        if (find(root)->label == label)
            return root;
    return kNoItem;
}

ItemId ConfigTree::findChild(ItemId parent, int32_t data) const
{
    for (ItemId child : children(parent))
        if (find(child)->data == data)
            return child;
    return kNoItem;
}

ItemId ConfigTree::portRoot(int port) const
{
    return port >= 0 && port < static_cast<int>(portRoots_.size()) ? portRoots_[port] : kNoItem;
}

ItemId ConfigTree::findNode(int port, int nodeNumber) const
{
    const ItemId root = portRoot(port);
    return root == kNoItem ? kNoItem : findChild(root, nodeNumber);
}

ItemId ConfigTree::findCommand(int port, int commandNumber) const
{
    const ItemId root = portRoot(port);
    if (root == kNoItem)
        return kNoItem;
    // Command numbers run through the whole port rather than restarting per node, so every node is
    // searched and the first match is the command. The test relies on kNoItem converting to false.
    for (ItemId node : children(root))
        if (ItemId command = findChild(node, commandNumber))
            return command;
    return kNoItem;
}

void ConfigTree::select(ItemId id, bool notifyAlways)
{
    // An unknown id leaves the selection alone, while kNoItem is accepted and clears it.
    if (id != kNoItem && !find(id))
        return;
    if (id == selected_ && !notifyAlways)
        return;
    // Stored before the notice, so an observer asking for the selection already gets the new one.
    selected_ = id;
    notify([id](TreeObserver& o) { o.selectionChanged(id); });
}

ItemRef ConfigTree::identify(ItemId id) const
{
    // By place, not by label alone: a node whose name happens to equal a root label is still a node.
    ItemRef ref;
    const Item* item = find(id);
    if (!item)
        return ref;
    // Depth decides the kind: 0 is a root, 1 a node, 2 a command. For a command numbered 7 under a
    // node, the loop climbs twice and the result is Command with number 7; the node's own number
    // is not recorded.
    int depth = 0;
    ItemId root = id;
    while (parent(root) != kNoItem) {
        root = parent(root);
        ++depth;
    }
    ref.rootLabel = label(root);
    const std::optional<int> port = portOfRootLabel(ref.rootLabel);
    if (depth == 0) {
        if (ref.rootLabel == kRootFieldbus) {
            ref.kind = ItemKind::Fieldbus;
        } else if (port) {
            ref.kind = ItemKind::Port;
            ref.port = *port;
        }
        return ref;
    }
    // Items below a root that belongs to no port, or deeper than commands, return with only the
    // root label filled in.
    if (!port || depth > 2)
        return ref;
    ref.kind = depth == 1 ? ItemKind::Node : ItemKind::Command;
    ref.port = *port;
    ref.number = item->data;
    return ref;
}

// insertRoot tells observers before its result is stored in the handles, so call this with batch_
// set, as rebuildRoots and rebuildItems do. Roots a device type lacks keep the kNoItem that
// deleteAll gave them.
void ConfigTree::insertModeRoots(const ModelState& model, bool withSerialRoot)
{
    switch (model.deviceType) {
    case 0:
    case 1:
    case 3:
        fieldbusRoot_ = insertRoot(std::string(kRootFieldbus));
        portRoots_[0] = insertRoot(std::string(kRootSubnet));
        break;
    case 2:
        portRoots_[0] = insertRoot(std::string(kRootSubnet1));
        portRoots_[1] = insertRoot(std::string(kRootSubnet2));
        portRoots_[2] = insertRoot(std::string(kRootSubnet3));
        portRoots_[3] = insertRoot(std::string(kRootSubnet4));
        break;
    case 4:
    case 5:
        fieldbusRoot_ = insertRoot(std::string(kRootFieldbus));
        portRoots_[0] = insertRoot(std::string(kRootEthernet));
        // The serial root needs both a gateway model and the caller's consent: rebuildRoots goes
        // by the variant alone, rebuildItems also wants port 0 to be a TCP master.
        if (model.isModbusTcpGateway() && withSerialRoot)
            portRoots_[1] = insertRoot(std::string(kRootSerial));
        break;
    default: break;
    }
}

void ConfigTree::rebuildRoots(const ModelState& model, SharedFlags& flags)
{
    // Cleared even when the device type is out of range and the tree stays as it is. After a
    // rebuild here nothing is selected.
    flags.selectionValid = false;
    if (model.deviceType < 0 || model.deviceType > 5)
        return;
    batch_ = true;
    deleteAll();
    insertModeRoots(model, model.modelVariant == 1);
    batch_ = false;
    notifyReset();
}

void ConfigTree::fillPort(const ConfigStore& store, int port, ItemId root)
{
    if (port < 0 || port >= kPortCount || !find(root))
        return;
    const CONFIG& config = store.ports[port];
    // Counts from a damaged file are not trusted beyond the table sizes.
    const int nodeCount = config.nodesInUse();
    const int commandCount = config.commandsInUse();
    // Maps node number minus 1 to its item, so commands, which are stored per port, can be hung
    // under their node in one pass.
    std::vector<ItemId> nodeItems(nodeCount, kNoItem);
    for (int i = 1; i <= nodeCount; ++i)
        nodeItems[i - 1] = appendChild(root, config.nodes[i - 1].name, i);
    for (int j = 1; j <= commandCount; ++j) {
        const CommandEntry& command = config.commands[j - 1];
        const std::string_view text = functionCodeLabel(command.functionCode);
        // A skipped command leaves a gap instead of renumbering: if command 2 of 3 has no label,
        // the items carry 1 and 3, still matching their places in the store.
        if (text.empty() || command.nodeNumber < 1 || command.nodeNumber > nodeCount)
            continue;
        appendChild(nodeItems[command.nodeNumber - 1], std::string(text), j);
    }
}

TreePlace::Key ConfigTree::keyOf(ItemId id) const
{
    TreePlace::Key key;
    std::vector<ItemId> path;
    // The path runs from the item up, so the root is last and the rest is counted from the end.
    // For command 7 under node 2 it holds command, node, root: path[1] gives node 2 and path[0]
    // gives command 7.
    for (ItemId at = id; at != kNoItem; at = parent(at))
        path.push_back(at);
    if (path.empty())
        return key;
    key.root = label(path.back());
    if (path.size() >= 2)
        key.node = data(path[path.size() - 2]);
    if (path.size() >= 3)
        key.command = data(path[path.size() - 3]);
    return key;
}

// With nearest set, a vanished command falls back to its node and a vanished node to its root;
// without it only an exact match counts. A missing root yields kNoItem either way.
ItemId ConfigTree::findKey(const TreePlace::Key& key, bool nearest) const
{
    const ItemId root = findRoot(key.root);
    if (root == kNoItem || key.node == 0)
        return root;
    const ItemId node = findChild(root, key.node);
    if (node == kNoItem)
        return nearest ? root : kNoItem;
    if (key.command == 0)
        return node;
    const ItemId command = findChild(node, key.command);
    return command != kNoItem ? command : nearest ? node : kNoItem;
}

TreePlace ConfigTree::place() const
{
    TreePlace p;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].alive && items_[i].expanded)
            p.expanded.push_back(keyOf(base_ + static_cast<ItemId>(i)));
    if (selected_ != kNoItem) {
        p.hasSelection = true;
        p.selected = keyOf(selected_);
    }
    return p;
}

ItemId ConfigTree::restoreExpansion(const TreePlace& place)
{
    // Exact matches only: if node 3 is gone, its root must not open in its stead. The selection
    // may fall back, and is returned rather than applied because a select inside the batch would
    // reach no observer.
    for (const TreePlace::Key& key : place.expanded)
        if (const ItemId id = findKey(key, false))
            setExpanded(id, true);
    return place.hasSelection ? findKey(place.selected, true) : kNoItem;
}

void ConfigTree::rebuildItems(const ModelState& model, SharedFlags& flags, const ConfigStore& store,
                              const TreePlace* keep)
{
    // The flag follows port 0 only for the two TCP protocols; with another protocol it keeps its
    // value. Since flags is written here, a caller that only wants the items passes a copy.
    const std::string& protocol0 = store.ports[0][Slot::Protocol];
    if (protocol0 == kTcpMaster)
        flags.tcpSlaveActive = false;
    else if (protocol0 == kTcpSlave)
        flags.tcpSlaveActive = true;
    flags.selectionValid = false;

    ItemId reselect = kNoItem;
    const int type = model.deviceType;
    if (type >= 0 && type <= 4) {
        batch_ = true;
        deleteAll();
        if (type == 2) {
            insertModeRoots(model, false);
            // Each of the four ports is judged by its own protocol; one that is not a Modbus
            // master shows a bare root.
            for (int port = 0; port < kPortCount; ++port)
                if (store.ports[port][Slot::Protocol] == kModbusMaster)
                    fillPort(store, port, portRoots_[port]);
        } else if (type == 4) {
            insertModeRoots(model, protocol0 == kTcpMaster && model.modelVariant == 1);
            if (protocol0 == kTcpMaster || protocol0 == kModbusMaster) {
                fillPort(store, 0, portRoots_[0]);
                // Without a serial root (KV-610QT, or port 0 not a TCP master) port 1 is not shown.
                if (portRoots_[1] != kNoItem)
                    fillPort(store, 1, portRoots_[1]);
            }
        } else {
            insertModeRoots(model, false);
            if (protocol0 == kModbusMaster)
                fillPort(store, 0, portRoots_[0]);
        }
        // Still inside the batch: the view reads the expansion with the new items, at once.
        if (keep)
            reselect = restoreExpansion(*keep);
        batch_ = false;
        notifyReset();
    } else if (keep) {
        // The items were not rebuilt for this type, so the saved key is looked up in the tree as
        // it stands.
        reselect = findKey(keep->selected, true);
    }
    // The grid must be refilled and SelectionValid set again even when the item was already the
    // selection (DeviceType 5 keeps its items).
    if (reselect == kNoItem)
        reselect = firstRoot();
    // Must come after batch_ is cleared and the reset is sent, or selectionChanged would be
    // dropped.
    if (reselect != kNoItem)
        select(reselect, true);
}

void ConfigTree::rebuildAll(const ModelState& model, SharedFlags& flags, const ConfigStore& store)
{
    rebuildItems(model, flags, store, nullptr);
}

void ConfigTree::rebuildAllKeepingPlace(const ModelState& model, SharedFlags& flags, const ConfigStore& store)
{
    // Taken first, since the rebuild deletes the items the place is read from.
    const TreePlace kept = place();
    rebuildItems(model, flags, store, &kept);
}

}  // namespace tk880
