#pragma once
// The two in-place editors of the property grid without their windows: a click on a cell opens the
// choice box or the edit box (or nothing), and leaving them commits. The view shows the editor this
// object says is open, keeps its text here, forwards the editor events and mirrors the grid and
// tree, which the commits change through the grid and tree models.

#include "CellCommit.h"
#include "FormLayout.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

class ConfigEditor;
class Prompter;

enum class CellEditorKind { None, Choice, Edit };

// Where an editor goes over a cell, in the coordinates of the grid's parent: one pixel in from the
// cell's left edge, 14 pixels left free at its right. `cellLeft`/`cellTop` are the cell's position
// inside the grid.
LayoutRect editorRect(const LayoutRect& grid, int cellLeft, int cellTop, int cellWidth, int cellHeight);

class CellEditor {
public:
    CellEditor(ConfigEditor& editor, Prompter& prompter);

    // Grid click on the cell (row, column), the grid's selected cell. Ignored while SelectionValid
    // is false. Shows the row's help text and returns the editor it opens.
    CellEditorKind click(int row, int column);

    // Choice box: an entry was picked from the list (selection commit).
    void choiceSelected(int index);
    // The list's current entry moved without a pick (nothing is stored for it).
    void setChoiceIndex(int index);
    // The choice box closed without a pick (Escape, lost focus): it goes, nothing is stored.
    void choiceFocusLost();
    // Edit box: its text as the user edits it, and the commit when it loses the focus (or Enter is
    // pressed). Only an open edit box commits.
    void setEditText(std::string text);
    void editFocusLost();
    // Escape in the edit box: it goes, nothing is stored and the cell keeps its value.
    void cancelEdit();
    // Closes whichever editor is open as leaving it does.
    void closeEditors();

    CellEditorKind openEditor() const;
    bool choiceBoxVisible() const { return choiceVisible_; }
    bool editBoxVisible() const { return editVisible_; }
    const std::vector<std::string>& choices() const { return choices_; }
    int choiceIndex() const { return choiceIndex_; }
    // `EditText`: the edit box text, and after a commit the text the cell shows.
    const std::string& editText() const { return editText_; }

    // Told whenever an editor opens or closes, or the list's selection is set back.
    void setEditorsChanged(std::function<void()> callback) { editorsChanged_ = std::move(callback); }
    // Told when a typed value was refused, with a line naming the row and the rule it broke
    // ("“数据个数”未接受：范围 1～122").
    void setRefused(std::function<void(const std::string&)> callback) { refused_ = std::move(callback); }

private:
    CommitContext context();
    // The focus commit of a pick: stores the chosen entry for the rows it handles.
    void focusCommit();
    void apply(const GridEffects& fx);
    void changed();

    ConfigEditor& editor_;
    Prompter& prompter_;
    // The name of the undo step a commit of the clicked cell makes.
    std::string stepName() const;

    ClickState click_;
    std::string clickedCaption_;  // the clicked row's caption, named by its undo step
    bool pulse_ = false;          // scratch for the commits; copied back to the grid model
    std::vector<std::string> choices_;
    int choiceIndex_ = -1;
    bool choiceVisible_ = false;
    bool editVisible_ = false;
    std::string editText_;
    std::function<void()> editorsChanged_;
    std::function<void(const std::string&)> refused_;
};

}  // namespace tk880
