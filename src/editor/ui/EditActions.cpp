#include "EditActions.h"

#include "CDIns.h"

#include "editor/EditCommands.h"

namespace tk880 {

void runEditOperation(EditCommands& commands, EditOperation operation, QWidget* parent)
{
    switch (operation) {
    case EditOperation::AddNode: commands.addNode(); break;
    case EditOperation::DeleteNode: commands.deleteNode(); break;
    case EditOperation::AddCommand: {
        CDIns picker(&commands, parent);
        picker.exec();
        break;
    }
    case EditOperation::DeleteCommand: commands.deleteCommand(); break;
    case EditOperation::CopyNode: commands.copyNode(); break;
    case EditOperation::PasteNode: commands.pasteNode(); break;
    }
}

}  // namespace tk880
