#pragma once
// The edit commands as the windows start them: the Edit menu, the toolbar and the tree's context
// menu all end here. "增加命令" opens the function-code picker.

class QWidget;

namespace tk880 {

class EditCommands;

enum class EditOperation { AddNode, DeleteNode, AddCommand, DeleteCommand, CopyNode, PasteNode };

// Runs one operation on the selected tree item; the picker opens modally over `parent`.
void runEditOperation(EditCommands& commands, EditOperation operation, QWidget* parent);

}  // namespace tk880
