#pragma once
// The function-code picker ("选择命令"): the Modbus functions in one list. Each double-click on one
// the gateway sends adds a command to the node the picker was opened on and leaves the picker open
// for the next; OK (or Enter) adds the highlighted one and closes, Cancel (or Esc) closes.

#include "editor/TreeObserver.h"

#include <QDialog>

class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tk880 {

class EditCommands;

// The function-code picker.
class CDIns : public QDialog {
    Q_OBJECT

public:
    // With `commands`, each accepted choice adds the command through it, under the item selected
    // when the picker opens; without, the picker only reports the choice.
    explicit CDIns(EditCommands* commands = nullptr, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;

Q_SIGNALS:
    // A choice of an entry that adds a command: its FunctionCode ("1".."16").
    void functionCodeChosen(const QString& functionCode);

private:
    void activated(QListWidgetItem* item);
    void okClicked();

    EditCommands* commands_;
    ItemId node_ = kNoItem;
    QListWidget* list_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    int justAdded_ = -1;  // the row a double-click added, until the highlight moves
};

}  // namespace tk880
