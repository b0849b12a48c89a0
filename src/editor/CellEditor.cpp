#include "CellEditor.h"

#include "CellRules.h"
#include "ConfigEditor.h"
#include "RowTables.h"

#include "model/State.h"

namespace tk880 {

LayoutRect editorRect(const LayoutRect& grid, int cellLeft, int cellTop, int cellWidth, int cellHeight)
{
    LayoutRect r;
    r.left = grid.left + 1 + cellLeft;
    r.top = grid.top + cellTop;
    r.right = r.left + cellWidth - 14;
    r.bottom = r.top + cellHeight;
    return r;
}

CellEditor::CellEditor(ConfigEditor& editor, Prompter& prompter) : editor_(editor), prompter_(prompter) {}

CommitContext CellEditor::context()
{
    pulse_ = editor_.grid().pulseRowEditable();
    return CommitContext{
        editor_.state(), editor_.tree(), editor_.enables(), prompter_, click_, pulse_, false, {}};
}

void CellEditor::apply(const GridEffects& fx)
{
    editor_.grid().setPulseRowEditable(pulse_);
    // The grid shows the selected item: a commit for another item leaves it alone.
    if (click_.clickedItem != kNoItem && editor_.tree().selected() == click_.clickedItem)
        fx.applyTo(editor_.grid(), editor_.state());
}

void CellEditor::changed()
{
    if (editorsChanged_)
        editorsChanged_();
}

CellEditorKind CellEditor::openEditor() const
{
    if (choiceVisible_)
        return CellEditorKind::Choice;
    if (editVisible_)
        return CellEditorKind::Edit;
    return CellEditorKind::None;
}

CellEditorKind CellEditor::click(int row, int column)
{
    State& state = editor_.state();
    if (!state.flags.selectionValid)
        return CellEditorKind::None;
    // An editor still open belongs to the previous click: close it as leaving it would, so its
    // text is checked and stored for its own cell and never lands in this one.
    editFocusLost();
    choiceFocusLost();

    const ConfigTree& tree = editor_.tree();
    click_.clickedItem = tree.selected();
    const CellTarget target = cellTargetOf(tree.identify(click_.clickedItem));
    click_.clickedItemKind = target.kind;
    click_.clickedRow = row;
    click_.clickedColumn = column;
    clickedCaption_.clear();
    choices_.clear();
    choiceIndex_ = -1;

    if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns)
        return CellEditorKind::None;
    clickedCaption_ = editor_.grid().content().caption(row);
    if (auto help = helpText(state, target, row))
        editor_.grid().setDescription(*help);
    if (column == 0 || !cellEditable(state, target, row, column, editor_.grid().pulseRowEditable()))
        return CellEditorKind::None;

    for (std::string_view choice : choiceList(state, target, row))
        choices_.emplace_back(choice);
    if (!choices_.empty()) {
        // The list opens on the value the cell holds, so closing it unpicked changes nothing; on
        // the first entry only when that value is none of them.
        const std::string& shown = editor_.grid().content().value(row);
        choiceIndex_ = 0;
        for (size_t i = 0; i < choices_.size(); ++i)
            if (choices_[i] == shown)
                choiceIndex_ = static_cast<int>(i);
        choiceVisible_ = true;
        changed();
        return CellEditorKind::Choice;
    }
    editText_ = editor_.grid().content().value(row);
    editVisible_ = true;
    changed();
    return CellEditorKind::Edit;
}

std::string CellEditor::stepName() const
{
    return steps::valueStep(clickedCaption_);
}

void CellEditor::choiceFocusLost()
{
    // Leaving the list without a pick (Escape, a click elsewhere) stores nothing and sets nothing.
    if (!choiceVisible_)
        return;
    choiceVisible_ = false;
    changed();
}

void CellEditor::focusCommit()
{
    if (!choiceVisible_)
        return;
    ConfigEditor::EditStep step(editor_, stepName(), click_.clickedItem);
    choiceVisible_ = false;
    CommitContext ctx = context();
    if (!ctx.stillSelected() || choices_.empty()) {
        // The tree moved on while the list was open: nothing is stored, and the box goes.
        changed();
        return;
    }
    const std::string chosen = choiceIndex_ >= 0 && choiceIndex_ < static_cast<int>(choices_.size())
                                   ? choices_[choiceIndex_]
                                   : choices_.front();
    GridEffects stored;
    GridEffects fx;
    if (storeChoice(ctx, chosen, ChoiceCommit::Focus, stored))
        fx.setText(click_.clickedRow, click_.clickedColumn, chosen);
    fx.append(stored);
    markModified(editor_.state());
    apply(fx);
    changed();
}

void CellEditor::choiceSelected(int index)
{
    if (index < 0 || index >= static_cast<int>(choices_.size()))
        return;
    choiceIndex_ = index;
    const std::string chosen = choices_[index];
    const bool protocolRow =
        click_.clickedColumn == 1 && click_.clickedRow == 0 && click_.clickedItemKind == ItemKind::Port;
    // The focus commit that runs first belongs to the same step.
    ConfigEditor::EditStep step(editor_, protocolRow ? steps::protocolStep(chosen) : stepName(),
                                click_.clickedItem);
    {
        GridEffects fx;
        fx.setText(click_.clickedRow, click_.clickedColumn, chosen);
        pulse_ = editor_.grid().pulseRowEditable();
        apply(fx);
    }
    // Hiding the box takes its focus: the focus commit runs first, with the pick.
    focusCommit();
    if (click_.clickedColumn == 1) {
        CommitContext ctx = context();
        GridEffects fx;
        const CellTarget target = ctx.target();
        if (target.kind == ItemKind::Port && click_.clickedRow == 0) {
            if (!switchProtocol(ctx, chosen, fx)) {
                choiceIndex_ = 0;
                changed();
            }
        } else {
            storeChoice(ctx, chosen, ChoiceCommit::Selection, fx);
        }
        apply(fx);
    }
    markModified(editor_.state());
}

void CellEditor::setChoiceIndex(int index)
{
    if (index >= 0 && index < static_cast<int>(choices_.size()))
        choiceIndex_ = index;
}

void CellEditor::setEditText(std::string text)
{
    editText_ = std::move(text);
}

void CellEditor::editFocusLost()
{
    if (!editVisible_)
        return;
    editVisible_ = false;
    if (click_.clickedItem == kNoItem) {
        changed();
        return;
    }
    ConfigEditor::EditStep step(editor_, stepName(), click_.clickedItem);
    CommitContext ctx = context();
    GridEffects fx;
    std::string text = editText_;
    commitEditText(ctx, text, fx);
    const CommandRow* row = commandRow(click_.clickedRow);
    const bool mapAddress =
        click_.clickedItemKind == ItemKind::Command && row && row->field == CommandField::MapAddress;
    fx.setText(click_.clickedRow, click_.clickedColumn,
               mapAddress && !text.empty() ? withHexSuffix(text) : text);
    editText_ = text;
    markModified(editor_.state());
    apply(fx);
    changed();
    if (ctx.refused && refused_) {
        std::string line = "“" + editor_.grid().content().caption(click_.clickedRow) + "”未接受";
        if (!ctx.refusal.empty())
            line += "：" + ctx.refusal;
        refused_(line);
    }
}

void CellEditor::cancelEdit()
{
    if (!editVisible_)
        return;
    editVisible_ = false;
    editText_ = editor_.grid().content().value(click_.clickedRow);
    changed();
}

void CellEditor::closeEditors()
{
    editFocusLost();
    choiceFocusLost();
}

}  // namespace tk880
