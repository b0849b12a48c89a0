#pragma once
// The tree's context menu and the edit commands behind it: "增加节点", "删除节点", "增加命令",
// "删除命令", "复制节点", "粘贴节点". The Edit menu and toolbar run the same four edit commands
// through runEditCommand.

#include "editor/EditCommands.h"

#include <QPoint>

class QMenu;
class QWidget;

namespace tk880 {

namespace editcmd {
// Edit menu and toolbar.
inline constexpr int kAddNode = 32771;
inline constexpr int kDeleteNode = 32772;
inline constexpr int kAddCommand = 32773;
inline constexpr int kDeleteCommand = 32774;
// Context menu.
inline constexpr int kMenuAddNode = 32781;
inline constexpr int kMenuDeleteNode = 32782;
inline constexpr int kMenuAddCommand = 32783;
inline constexpr int kMenuDeleteCommand = 32784;
inline constexpr int kMenuCopyNode = 32790;
inline constexpr int kMenuPasteNode = 32791;
}  // namespace editcmd

// The six entries, greyed by `state`; each action's data is its command id.
QMenu* buildTreeContextMenu(const ContextMenuState& state, QWidget* parent);

// Runs one of the edit or context-menu commands above; "增加命令" opens the picker modally over
// `parent`. False for an id that is none of them.
bool runEditCommand(EditCommands& commands, int commandId, QWidget* parent);

// A right click on `item` at `globalPos`: selects it, applies the context-menu rule and, when the
// menu opens, runs the chosen entry.
void showTreeContextMenu(EditCommands& commands, ItemId item, QPoint globalPos, QWidget* parent);

}  // namespace tk880
