#pragma once
// The editor behind the form view: the state it edits, the configuration tree and the property
// grid, wired so that selecting a tree item fills the grid. Windows mirror the tree and the grid;
// node operations, commits and the conflict check work through this object, and so do undo and
// redo of their edits.

#include "ConfigTree.h"
#include "EditEnables.h"
#include "PropertyGridModel.h"
#include "UndoHistory.h"

#include <string>

namespace tk880 {

struct State;

class ConfigEditor : private TreeObserver {
public:
    explicit ConfigEditor(State& state);
    ~ConfigEditor() override;
    ConfigEditor(const ConfigEditor&) = delete;
    ConfigEditor& operator=(const ConfigEditor&) = delete;

    State& state() { return state_; }
    const State& state() const { return state_; }
    ConfigTree& tree() { return tree_; }
    const ConfigTree& tree() const { return tree_; }
    PropertyGridModel& grid() { return grid_; }
    const PropertyGridModel& grid() const { return grid_; }
    // Which edit commands the selection allows; the window's command rules read them.
    EditEnables& enables() { return enables_; }
    const EditEnables& enables() const { return enables_; }

    // Rebuilds from the store. Outside an edit step the store was replaced (open, upload), so the
    // undo history starts again.
    void rebuildRoots();
    void rebuildAll();
    // Rebuild all, keeping the expanded items and the selection (after the automatic layout).
    void rebuildAllKeepingPlace();

    // One undoable step of the edits made while it lives (see UndoHistory::open). `focus` is the
    // item the step works on; without one, the selected item. setFocusAfter names the item a redo
    // selects when it is not the focus (a new node).
    class EditStep {
    public:
        EditStep(ConfigEditor& editor, std::string name, ItemId focus);
        ~EditStep();
        EditStep(const EditStep&) = delete;
        EditStep& operator=(const EditStep&) = delete;
        void setFocusAfter(ItemId item) { focusAfter_ = item; }

    private:
        ConfigEditor& editor_;
        ItemId focus_;
        ItemId focusAfter_ = kNoItem;
    };

    // Replaces the whole configuration store in one undoable step named `name` (an import): the
    // tree is rebuilt keeping its place, and one undo brings the store before it back. False
    // (nothing recorded, nothing marked) when `store` equals the store.
    bool replaceStore(const ConfigStore& store, std::string name);

    UndoHistory& history() { return history_; }
    const UndoHistory& history() const { return history_; }
    // Take back the last step or do the next one again: the store, the tree, the selection of the
    // step's item with its grid, the conflict flags and Modified. False when there is none.
    bool undo();
    bool redo();

    // The editor's share of the first view update of a new or opened document: an empty document
    // gets the model's defaults and its roots; then the edit commands are disabled, the grid is
    // emptied and UploadFilled is cleared.
    void firstViewUpdate();

    // Selects a tree item as a click on it does (fills the grid when the selection changes).
    void selectItem(ItemId id);
    // Fills the grid with the selected item again, or selects the first root when nothing is
    // selected: the grid then shows what the tree highlights (after New and Open, which empty it).
    void showSelection();

    // The item a reference names in the tree now, or the nearest one that is there.
    ItemId findItem(const ItemRef& ref) const;

private:
    void selectionChanged(ItemId id) override;
    void afterMove(const UndoHistory::Move& move);
    void syncTreeWithStore();

    State& state_;
    ConfigTree tree_;
    EditEnables enables_;
    PropertyGridModel grid_;
    UndoHistory history_;
};

}  // namespace tk880
