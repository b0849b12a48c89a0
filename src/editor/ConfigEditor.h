#pragma once
// The editor behind the form view: the state it edits, the configuration tree and the property
// grid, wired so that selecting a tree item fills the grid. Windows mirror the tree and the grid;
// node operations, commits and the conflict check work through this object.

#include "ConfigTree.h"
#include "PropertyGridModel.h"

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

    void rebuildRoots();
    void rebuildAll();
    // Rebuild all, keeping the expanded items and the selection (after the automatic layout).
    void rebuildAllKeepingPlace();

    // The editor's share of the first view update of a new or opened document: an empty document
    // gets the model's defaults and its roots; then the edit commands are disabled, the grid is
    // emptied and UploadFilled is cleared.
    void firstViewUpdate();

    // Selects a tree item as a click on it does (fills the grid when the selection changes).
    void selectItem(ItemId id);
    // Fills the grid with the selected item again, or selects the first root when nothing is
    // selected: the grid then shows what the tree highlights (after New and Open, which empty it).
    void showSelection();

private:
    void selectionChanged(ItemId id) override;

    State& state_;
    ConfigTree tree_;
    PropertyGridModel grid_;
};

}  // namespace tk880
