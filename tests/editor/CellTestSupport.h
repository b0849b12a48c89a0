#pragma once
// A form view without windows for the cell-editing tests: the state in a mode, the editor with its
// tree and grid, the in-place editors, and a prompter that answers from a script and records
// every text it was asked to show.

#include "EditorFixtures.h"

#include "editor/CellEditor.h"
#include "editor/ConfigEditor.h"
#include "editor/TreeLabels.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tk880::test {

class CellHarness {
public:
    explicit CellHarness(Mode mode)
        : state_(std::make_unique<State>(makeState(mode))),
          editor_(std::make_unique<ConfigEditor>(*state_)),
          cells_(std::make_unique<CellEditor>(*editor_, prompter))
    {
        rebuild();
    }

    State& state() { return *state_; }
    ConfigStore& store() { return state_->store(); }
    CONFIG& port(int p) { return state_->store().ports[p]; }
    ConfigEditor& editor() { return *editor_; }
    ConfigTree& tree() { return editor_->tree(); }
    PropertyGridModel& grid() { return editor_->grid(); }
    CellEditor& cells() { return *cells_; }

    // Tree from the store again (after nodes were put into it), first root selected.
    void rebuild()
    {
        editor_->rebuildRoots();
        editor_->rebuildAll();
    }

    // Port `p` running `protocol`, shown from a rebuilt tree under the root `label`.
    void showPort(int p, const std::string& protocol, std::string_view label)
    {
        port(p)[Slot::Protocol] = protocol;
        rebuild();
        selectRoot(label);
    }

    void selectRoot(std::string_view label)
    {
        const ItemId id = tree().findRoot(label);
        ASSERT_NE(id, kNoItem) << label;
        editor_->selectItem(id);
    }
    void selectNode(int p, int number)
    {
        const ItemId id = tree().findNode(p, number);
        ASSERT_NE(id, kNoItem);
        editor_->selectItem(id);
    }
    void selectCommand(int p, int number)
    {
        const ItemId id = tree().findCommand(p, number);
        ASSERT_NE(id, kNoItem);
        editor_->selectItem(id);
    }

    CellEditorKind click(int row, int column = 1) { return cells_->click(row, column); }

    // Clicks the value cell, types the text and leaves the edit box; returns what the cell shows.
    std::string type(int row, const std::string& text)
    {
        EXPECT_EQ(click(row), CellEditorKind::Edit) << "row " << row;
        cells_->setEditText(text);
        cells_->editFocusLost();
        return value(row);
    }

    // Clicks the value cell and picks the text from its list (the selection commit, then the list
    // closes).
    void choose(int row, std::string_view text)
    {
        ASSERT_EQ(click(row), CellEditorKind::Choice) << "row " << row;
        const auto& list = cells_->choices();
        const auto it = std::find(list.begin(), list.end(), text);
        ASSERT_NE(it, list.end()) << text;
        cells_->choiceSelected(static_cast<int>(it - list.begin()));
        cells_->choiceFocusLost();
    }

    const std::string& value(int row) { return grid().content().value(row); }
    bool grey(int row) { return grid().content().valueGrey(row); }
    const std::string& description() { return grid().description(); }

    ScriptedPrompter prompter;

private:
    std::unique_ptr<State> state_;
    std::unique_ptr<ConfigEditor> editor_;
    std::unique_ptr<CellEditor> cells_;
};

}  // namespace tk880::test
