/*
 * Builds the tree's right-click menu, runs edit commands by id, and joins the two for a click. The
 * id travels as the data of each QAction, so the popup and any other caller of runEditCommand end
 * in the same switch.
 */
#include "TreeContextMenu.h"

#include "CDIns.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace tk880 {

QMenu* buildTreeContextMenu(const ContextMenuState& state, QWidget* parent)
{
    // The parent owns the menu until someone deletes it, and the menu owns its actions.
    auto* menu = new QMenu(parent);
    const auto add = [menu](const char* text, int id, bool enabled) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setData(id);
        action->setEnabled(enabled);
    };
    add("增加节点", editcmd::kMenuAddNode, state.enables.addNode);
    add("删除节点", editcmd::kMenuDeleteNode, state.enables.deleteNode);
    add("增加命令", editcmd::kMenuAddCommand, state.enables.addCommand);
    add("删除命令", editcmd::kMenuDeleteCommand, state.enables.deleteCommand);
    add("复制节点", editcmd::kMenuCopyNode, state.canCopy);
    add("粘贴节点", editcmd::kMenuPasteNode, state.canPaste);
    return menu;
}

bool runEditCommand(EditCommands& commands, int commandId, QWidget* parent)
{
    switch (commandId) {
    // Each of the four shared commands has two ids, one per origin, that must lead to the same
    // call.
    case editcmd::kAddNode:
    case editcmd::kMenuAddNode:
        commands.addNode();
        return true;
    case editcmd::kDeleteNode:
    case editcmd::kMenuDeleteNode:
        commands.deleteNode();
        return true;
    case editcmd::kAddCommand:
    case editcmd::kMenuAddCommand: {
        CDIns picker(&commands, parent);
        picker.exec();
        return true;
    }
    case editcmd::kDeleteCommand:
    case editcmd::kMenuDeleteCommand:
        commands.deleteCommand();
        return true;
    case editcmd::kMenuCopyNode:
        commands.copyNode();
        return true;
    case editcmd::kMenuPasteNode:
        commands.pasteNode();
        return true;
    default:
        return false;
    }
}

void showTreeContextMenu(EditCommands& commands, ItemId item, QPoint globalPos, QWidget* parent)
{
    const ContextMenuState state = commands.contextMenu(item);
    if (!state.open)
        return;
    // Deleting the menu here keeps closed menus from piling up under the parent; the chosen action
    // dies with it, so its id is read first.
    std::unique_ptr<QMenu> menu(buildTreeContextMenu(state, parent));
    // exec returns null when the menu is dismissed, and then nothing runs.
    if (QAction* chosen = menu->exec(globalPos))
        runEditCommand(commands, chosen->data().toInt(), parent);
}

}  // namespace tk880
