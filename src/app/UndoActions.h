#pragma once
// The Edit menu's "撤销" and "重做": they run the editor's undo and redo, name the step they
// would take back or do again, and are enabled only with a step to move over and no in-place
// editor open (a command started anyway commits the open editor first, as every command does).

#include <QString>

#include <string_view>

class QAction;

namespace tk880 {

class ConfigEditor;
struct CommandContext;

// "撤销(&U)\tCtrl+Z" with the step "删除节点" gives "撤销(&U) 删除节点\tCtrl+Z".
QString stepActionText(std::string_view tableText, std::string_view stepName);

// Connects the actions to the editor and gives redo its second key, Ctrl+Shift+Z.
void connectUndoActions(QAction* undo, QAction* redo, ConfigEditor& editor);

// The enables of the two commands, for the command rules.
void undoContext(CommandContext& context, const ConfigEditor& editor, bool editorOpen);

// The texts naming the steps.
void updateUndoTexts(QAction* undo, QAction* redo, const ConfigEditor& editor);

}  // namespace tk880
