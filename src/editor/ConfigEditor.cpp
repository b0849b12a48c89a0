#include "ConfigEditor.h"

#include "PropertyRows.h"

#include "TreeSync.h"

#include "model/State.h"
#include "model/StoreTexts.h"

namespace tk880 {

ConfigEditor::ConfigEditor(State& state) : state_(state), history_(state)
{
    tree_.addObserver(this);
}

ConfigEditor::~ConfigEditor()
{
    // Ends the registration made in the constructor, so the tree holds no pointer to an editor
    // that is going away.
    tree_.removeObserver(this);
}

void ConfigEditor::rebuildRoots()
{
    tree_.rebuildRoots(state_.model, state_.flags);
    if (!history_.stepOpen())
        history_.cleared();
    notifyChanged(state_);
}

void ConfigEditor::rebuildAll()
{
    tree_.rebuildAll(state_.model, state_.flags, state_.store());
    if (!history_.stepOpen())
        history_.cleared();
    notifyChanged(state_);
}

void ConfigEditor::rebuildAllKeepingPlace()
{
    tree_.rebuildAllKeepingPlace(state_.model, state_.flags, state_.store());
    notifyChanged(state_);
}

bool ConfigEditor::replaceStore(const ConfigStore& store, std::string name)
{
    if (store == state_.store())
        return false;
    EditStep step(*this, std::move(name), kNoItem);
    state_.store() = store;
    // The memory map may have moved: the conflict verdict belongs to the store before.
    state_.flags.conflictChecked = false;
    state_.flags.conflictPresent = false;
    markModified(state_);
    rebuildAllKeepingPlace();
    return true;
}

void ConfigEditor::firstViewUpdate()
{
    SharedFlags& flags = state_.flags;
    if (!flags.storeFilled) {
        state_.store().reset(state_.model, flags);
        std::string& busType = state_.store().fieldbus[FieldbusField::BusType];
        switch (state_.model.deviceType) {
        case 0: busType = text::kDeviceNet; break;
        case 1:
        case 3:
        case 4:
        case 5: busType = text::kProfibus; break;
        default: break;
        }
        // The defaults never run port 0 as a Modbus TCP slave. Left as the previous configuration
        // had it, the flag would keep the conflict check and the automatic addresses disabled in
        // a fresh master configuration until some later Rebuild all.
        flags.tcpSlaveActive = state_.store().ports[0][Slot::Protocol] == text::kTcpSlave;
        rebuildRoots();
    }
    enables_ = {};
    grid_.clear();
    flags.uploadFilled = false;
    // A new or opened document has no steps to take back.
    history_.cleared();
}

void ConfigEditor::selectItem(ItemId id)
{
    tree_.select(id);
}

void ConfigEditor::showSelection()
{
    const ItemId selected = tree_.selected() != kNoItem ? tree_.selected() : tree_.firstRoot();
    if (selected != kNoItem)
        tree_.select(selected, true);
}

ConfigEditor::EditStep::EditStep(ConfigEditor& editor, std::string name, ItemId focus)
    : editor_(editor), focus_(focus)
{
    const ConfigTree& tree = editor_.tree_;
    editor_.history_.open(std::move(name), tree.identify(focus != kNoItem ? focus : tree.selected()));
}

ConfigEditor::EditStep::~EditStep()
{
    const ConfigTree& tree = editor_.tree_;
    // The step may have removed its own item, so each candidate is checked: first the item named
    // by setFocusAfter, then the step's focus, else the current selection.
    ItemId after = tree.selected();
    if (tree.contains(focusAfter_))
        after = focusAfter_;
    else if (tree.contains(focus_))
        after = focus_;
    editor_.history_.close(tree.identify(after));
}

ItemId ConfigEditor::findItem(const ItemRef& ref) const
{
    if (ref.kind == ItemKind::None)
        return kNoItem;
    const ItemId root = tree_.findRoot(ref.rootLabel);
    if (root == kNoItem || ref.kind == ItemKind::Fieldbus || ref.kind == ItemKind::Port)
        return root;
    if (ref.kind == ItemKind::Node) {
        const ItemId node = tree_.findChild(root, ref.number);
        return node != kNoItem ? node : root;
    }
    // The reference is resolved by root and number alone, so the nodes are searched in order and
    // the first match wins. Without a match the root is the nearest item left.
    for (ItemId node : tree_.children(root))
        if (const ItemId command = tree_.findChild(node, ref.number))
            return command;
    return root;
}

void ConfigEditor::syncTreeWithStore()
{
    // Only these types build their tree from the store; the others keep their roots.
    if (state_.model.deviceType < 0 || state_.model.deviceType > 4)
        return;
    ConfigTree fresh;
    // Building the second tree takes flags it may change, so it gets a copy and the real ones stay
    // as they are. If syncTree cannot adapt the shown tree, it is rebuilt in full.
    SharedFlags scratch = state_.flags;
    fresh.rebuildAll(state_.model, scratch, state_.store());
    if (!syncTree(tree_, fresh))
        tree_.rebuildAll(state_.model, state_.flags, state_.store());
}

void ConfigEditor::afterMove(const UndoHistory::Move& move)
{
    syncTreeWithStore();
    ItemId item = findItem(move.focus);
    if (item == kNoItem)
        item = tree_.selected() != kNoItem ? tree_.selected() : tree_.firstRoot();
    // Opens every ancestor, so the item selected next is not hidden in a collapsed branch.
    for (ItemId up = tree_.parent(item); up != kNoItem; up = tree_.parent(up))
        tree_.setExpanded(up, true);
    // Always told, so the grid shows the values put back even when the item stays selected.
    tree_.select(item, true);
    SharedFlags& flags = state_.flags;
    flags.conflictChecked = move.flags.conflictChecked;
    flags.conflictPresent = move.flags.conflictPresent;
    flags.tcpSlaveActive = move.flags.tcpSlaveActive;
    // Undoing the single edit made since a save brings the history back to its saved state, and
    // Modified goes off again.
    flags.modified = !history_.atSavedState();
    state_.changes.notify(StateChange::Edit);
}

bool ConfigEditor::undo()
{
    const std::optional<UndoHistory::Move> move = history_.undo();
    if (move)
        afterMove(*move);
    return move.has_value();
}

bool ConfigEditor::redo()
{
    const std::optional<UndoHistory::Move> move = history_.redo();
    if (move)
        afterMove(*move);
    return move.has_value();
}

void ConfigEditor::selectionChanged(ItemId id)
{
    if (id == kNoItem)
        return;
    const ItemRef item = tree_.identify(id);
    // An item without a grid (none is selected) leaves the enables as they were.
    if (gridKindOf(item) != GridKind::None)
        enables_ = selectionEnables(item, state_.store());
    grid_.select(state_, item);
}

}  // namespace tk880
