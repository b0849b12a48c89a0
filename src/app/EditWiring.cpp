#include "EditWiring.h"

#include "CHalyardApp.h"
#include "CHalyardView.h"
#include "CMainFrame.h"
#include "CommandTable.h"

#include "editor/ConfigEditor.h"
#include "editor/EditCommands.h"
#include "editor/UndoHistory.h"
#include "editor/ui/CDTest.h"
#include "editor/ui/ConfigTreeView.h"
#include "editor/ui/EditActions.h"
#include "editor/ui/GridControl.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QShortcut>

#include <utility>

namespace tk880 {

EditWiring::EditWiring(CHalyardApp& app, CMainFrame& frame)
    : QObject(&frame),
      app_(app),
      frame_(frame),
      commands_(std::make_unique<EditCommands>(frame.view()->editor(), app.prompter()))
{
    const std::pair<int, EditOperation> operations[] = {
        {cmd::AddNode, EditOperation::AddNode},
        {cmd::ContextAddNode, EditOperation::AddNode},
        {cmd::DeleteNode, EditOperation::DeleteNode},
        {cmd::ContextDeleteNode, EditOperation::DeleteNode},
        {cmd::AddCommand, EditOperation::AddCommand},
        {cmd::ContextAddCommand, EditOperation::AddCommand},
        {cmd::DeleteCommand, EditOperation::DeleteCommand},
        {cmd::ContextDeleteCommand, EditOperation::DeleteCommand},
        {cmd::ContextCopyNode, EditOperation::CopyNode},
        {cmd::ContextPasteNode, EditOperation::PasteNode},
    };
    for (const auto& [id, operation] : operations) {
        connect(frame_.action(id), &QAction::triggered, this, [this, operation = operation] {
            const size_t steps = frame_.view()->editor().history().stepCount();
            runEditOperation(*commands_, operation, &frame_);
            frame_.updateCommandUi();
            // A new command is edited next: the keys typed after the picker closes go to its grid.
            if (operation == EditOperation::AddCommand &&
                frame_.view()->editor().history().stepCount() != steps)
                frame_.view()->propertyGrid()->setFocus(Qt::OtherFocusReason);
        });
    }
    connect(frame_.action(cmd::ConflictCheck), &QAction::triggered, this, &EditWiring::openConflictCheck);
    connect(frame_.action(cmd::AutoAddress), &QAction::triggered, this, [this] {
        if (commands_->computeAddresses().confirmed)
            frame_.showStatus(QStringLiteral("映射地址已自动计算"));
        frame_.updateCommandUi();
    });

    // Delete on the tree deletes the selected node or command (Ctrl+Z brings it back).
    auto* del = new QShortcut(QKeySequence::Delete, frame_.view()->treeView());
    del->setContext(Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, &EditWiring::deleteSelected);

    // A right click selects the item first; the menu opens only where the rule allows it.
    connect(frame_.view()->treeView(), &ConfigTreeView::contextMenuWanted, this,
            [this](ItemId item, QPoint position) {
                const ContextMenuState menu = commands_->contextMenu(item);
                frame_.updateCommandUi();
                if (menu.open)
                    frame_.contextMenu()->popup(position);
            });
    connect(frame_.view(), &CHalyardView::initialUpdated, this, [this] { commands_->clipboard().reset(); });
    // The application may outlive the window: the source checks that the wiring still exists.
    app_.setCommandContextSource([self = QPointer<EditWiring>(this)] {
        return self ? CommandContext{self->commands_->canCopy(), self->commands_->canPaste()}
                    : CommandContext{};
    });
}

// Defined here because the header only forward-declares EditCommands, and unique_ptr needs the
// complete type to delete it.
EditWiring::~EditWiring() = default;

void EditWiring::deleteSelected()
{
    // No question: the deletion is one step of the undo history, and the status bar says so.
    const ConfigEditor& editor = frame_.view()->editor();
    const ConfigTree& tree = editor.tree();
    const QString label = QString::fromStdString(tree.label(tree.selected()));
    bool deleted = false;
    if (editor.enables().deleteNode)
        deleted = commands_->deleteNode();
    else if (editor.enables().deleteCommand)
        deleted = commands_->deleteCommand();
    if (deleted)
        frame_.showStatus(QStringLiteral("已删除“%1”，按 Ctrl+Z 撤销").arg(label));
    frame_.updateCommandUi();
}

void EditWiring::openConflictCheck()
{
    // exec() returns when the dialog closes, so the refresh below sees the state the dialog left
    // behind.
    CDTest dialog(app_.state(), &frame_);
    dialog.exec();
    frame_.updateCommandUi();
}

}  // namespace tk880
