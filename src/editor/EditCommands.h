#pragma once
// The structural edit commands as the menus, the toolbar and the tree's context menu run them:
// each acts on the selected tree item, changes the store and updates the tree item by item so that
// item data keeps equalling the store positions. Holds the node clipboard of the view.

#include "AddressLayout.h"
#include "EditEnables.h"
#include "NodeClipboard.h"
#include "TreeObserver.h"

#include <optional>
#include <string_view>

namespace tk880 {

class ConfigEditor;
class Prompter;

struct ContextMenuState {
    bool open = false;
    EditEnables enables;
    bool canCopy = false;
    bool canPaste = false;
};

class EditCommands {
public:
    EditCommands(ConfigEditor& editor, Prompter& prompter);

    // "增加节点": on a port root or a node. Expands the selected item and selects the new node.
    // False when nothing was added.
    bool addNode();
    // One accepted double-click in the picker: on a node (`node`, or the selected item when none
    // is given), adds a command with `functionCode` ("1".."16") under it and selects it. Returns
    // the new command's number.
    std::optional<int> addCommand(std::string_view functionCode, ItemId node = kNoItem);
    // Picker list position (0..13); positions that add nothing return nothing.
    std::optional<int> addCommandFromPicker(int position, ItemId node = kNoItem);
    // The selected tree item (the picker remembers its node, as each addition selects the new
    // command).
    ItemId selectedItem() const;
    // "删除节点" on a node, "删除命令" on a command. The parent item is selected afterwards so the
    // grid never keeps showing a removed item.
    bool deleteNode();
    bool deleteCommand();

    // "复制节点" / "粘贴节点"; the pasted node is selected.
    bool canCopy() const;
    bool canPaste() const;
    void copyNode();
    bool pasteNode();
    NodeClipboard& clipboard() { return clipboard_; }
    const NodeClipboard& clipboard() const { return clipboard_; }

    // "自动计算映射地址": the layout, then the tree rebuilt after a confirmed run.
    LayoutResult computeAddresses();

    // A right click on `item`: selects it, sets the four enables by the context-menu rule, and
    // says whether the menu opens and with what enabled.
    ContextMenuState contextMenu(ItemId item);

private:
    ConfigEditor& editor_;
    Prompter& prompter_;
    NodeClipboard clipboard_;
};

}  // namespace tk880
