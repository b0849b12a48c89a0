#pragma once
// The function-code picker ("选择命令"): the Modbus functions in one list; each double-click on
// one the gateway sends adds a command to the selected node. It has no buttons and stays open
// for the next command; Esc or the close box closes it.

#include <QDialog>

class QListWidget;
class QListWidgetItem;

namespace tk880 {

class EditCommands;

class CDIns : public QDialog {
    Q_OBJECT

public:
    // With `commands`, each accepted double-click adds the command through it; without, the
    // picker only reports the choice.
    explicit CDIns(EditCommands* commands = nullptr, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }

Q_SIGNALS:
    // A double-click on an entry that adds a command: its FunctionCode ("1".."16").
    void functionCodeChosen(const QString& functionCode);

private:
    void activated(QListWidgetItem* item);

    EditCommands* commands_;
    QListWidget* list_ = nullptr;
};

}  // namespace tk880
