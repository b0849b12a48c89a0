#pragma once
// Which of the four edit commands ("增加节点", "删除节点", "增加命令", "删除命令") a tree item
// allows, and whether a right click on it opens the context menu.

#include "ItemRef.h"

namespace tk880 {

class ConfigStore;

struct EditEnables {
    bool addNode = false;
    bool deleteNode = false;
    bool addCommand = false;
    bool deleteCommand = false;

    bool operator==(const EditEnables& o) const
    {
        return addNode == o.addNode && deleteNode == o.deleteNode && addCommand == o.addCommand &&
               deleteCommand == o.deleteCommand;
    }
};

// The enables a selected item gives: a port root allows adding nodes while its port is a Modbus
// master ("以太网": "Modbus TCP主站", the others "Modbus主站"); a node allows adding nodes and
// commands and deleting itself; a command allows deleting itself.
EditEnables selectionEnables(const ItemRef& item, const ConfigStore& store);

struct ContextMenuRule {
    bool open = false;    // the menu opens
    EditEnables enables;  // the editor's enables whether or not it opens
};

// The right-click rule: no menu for the fieldbus root or an item of no port. On a Modbus master
// port the selection enables apply; on a Modbus TCP slave port only the "以太网" root opens the
// menu, all greyed; any other protocol opens nothing.
ContextMenuRule contextMenuRule(const ItemRef& item, const ConfigStore& store);

}  // namespace tk880
