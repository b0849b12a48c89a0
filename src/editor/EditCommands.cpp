#include "EditCommands.h"

#include "ConfigEditor.h"
#include "FunctionPicker.h"
#include "NodeOperations.h"
#include "TreeLabels.h"

#include "model/State.h"

namespace tk880 {

namespace {

// The remembered root of a port, or the root the item hangs under when the mode has none.
ItemId portRootFor(const ConfigTree& tree, int port, ItemId item)
{
    const ItemId root = tree.portRoot(port);
    return root != kNoItem ? root : tree.rootOf(item);
}

// Item data of every node and command item of a port follow the store's new numbering.
void renumber(ConfigTree& tree, ItemId root, const Renumbering& r)
{
    // Command numbers run through the whole port, not per node, so the commands under every node
    // are visited.
    for (ItemId node : tree.children(root)) {
        for (ItemId command : tree.children(node)) {
            const int now = r.newCommand(tree.data(command));
            // A result of 0 leaves the item as it is, and an unchanged number causes no update. If
            // the renumbering maps 5 to 4, the item's data goes from 5 to 4.
            if (now != 0 && now != tree.data(command))
                tree.setData(command, now);
        }
        const int now = r.newNode(tree.data(node));
        if (now != 0 && now != tree.data(node))
            tree.setData(node, now);
    }
}

}  // namespace

EditCommands::EditCommands(ConfigEditor& editor, Prompter& prompter) : editor_(editor), prompter_(prompter) {}

bool EditCommands::addNode()
{
    ConfigTree& tree = editor_.tree();
    const ItemId selected = tree.selected();
    const ItemRef ref = tree.identify(selected);
    if (ref.kind != ItemKind::Port && ref.kind != ItemKind::Node)
        return false;
    ConfigEditor::EditStep step(editor_, std::string(steps::kAddNode), kNoItem);
    const std::optional<int> number = tk880::addNode(editor_.state(), ref.port, prompter_);
    if (!number)
        return false;
    const NodeEntry& node =
        editor_.state().store().ports[static_cast<size_t>(ref.port)].nodes[static_cast<size_t>(*number - 1)];
    const ItemId added = tree.appendChild(portRootFor(tree, ref.port, selected), node.name, *number);
    step.setFocusAfter(added);
    tree.setExpanded(selected, true);
    editor_.selectItem(added);
    return true;
}

ItemId EditCommands::selectedItem() const
{
    return editor_.tree().selected();
}

std::optional<int> EditCommands::addCommand(std::string_view functionCode, ItemId node)
{
    ConfigTree& tree = editor_.tree();
    // A node passed in takes precedence because each addition selects the new command. A second
    // call relying on the selection would then find a command instead of a node and be refused.
    const ItemId selected = node != kNoItem ? node : tree.selected();
    const ItemRef ref = tree.identify(selected);
    // The label is looked up before the step is opened, so an unknown function code leaves both
    // store and tree untouched.
    const std::string_view label = functionCodeLabel(functionCode);
    if (ref.kind != ItemKind::Node || label.empty())
        return std::nullopt;
    // The picker's node, which need not be the selection any more.
    ConfigEditor::EditStep step(editor_, std::string(steps::kAddCommand), selected);
    const std::optional<int> number =
        tk880::addCommand(editor_.state(), ref.port, ref.number, functionCode, prompter_);
    if (!number)
        return std::nullopt;
    const ItemId added = tree.appendChild(selected, std::string(label), *number);
    step.setFocusAfter(added);
    tree.setExpanded(selected, true);
    editor_.selectItem(added);
    return number;
}

// A position without a function code ends here; the kind of the target item is checked in
// addCommand.
std::optional<int> EditCommands::addCommandFromPicker(int position, ItemId node)
{
    const std::string_view code = pickerFunctionCode(position);
    if (code.empty())
        return std::nullopt;
    return addCommand(code, node);
}

bool EditCommands::deleteNode()
{
    ConfigTree& tree = editor_.tree();
    const ItemId selected = tree.selected();
    const ItemRef ref = tree.identify(selected);
    if (ref.kind != ItemKind::Node)
        return false;
    ConfigEditor::EditStep step(editor_, std::string(steps::kDeleteNode), kNoItem);
    const Renumbering r = tk880::deleteNode(editor_.state(), ref.port, ref.number);
    if (!r.done)
        return false;
    // The parent has to be read before the removal, since afterwards the id of the selected item
    // is no longer known to the tree.
    const ItemId root = tree.parent(selected);
    tree.removeItem(selected);
    // Renumbering comes after the removal so that the deleted node and its commands are not
    // visited.
    renumber(tree, root, r);
    // Removing the item drops the selection without notice; selecting the root gives the observers
    // a valid item again.
    editor_.selectItem(root);
    return true;
}

bool EditCommands::deleteCommand()
{
    ConfigTree& tree = editor_.tree();
    const ItemId selected = tree.selected();
    const ItemRef ref = tree.identify(selected);
    if (ref.kind != ItemKind::Command)
        return false;
    ConfigEditor::EditStep step(editor_, std::string(steps::kDeleteCommand), kNoItem);
    const Renumbering r = tk880::deleteCommand(editor_.state(), ref.port, ref.number);
    if (!r.done)
        return false;
    const ItemId node = tree.parent(selected);
    tree.removeItem(selected);
    // The walk starts at the port root, not at the node, because commands under other nodes may
    // have moved to new numbers too.
    renumber(tree, tree.parent(node), r);
    editor_.selectItem(node);
    return true;
}

bool EditCommands::canCopy() const
{
    const ConfigTree& tree = editor_.tree();
    return tree.selected() != kNoItem && canCopyNode(tree.label(tree.selected()));
}

bool EditCommands::canPaste() const
{
    const ConfigTree& tree = editor_.tree();
    return canPasteNode(clipboard_, tree.identify(tree.selected()).kind == ItemKind::Node);
}

// The clipboard is given the label, the port and whether the item is a node, not the item id.
void EditCommands::copyNode()
{
    const ConfigTree& tree = editor_.tree();
    const ItemRef ref = tree.identify(tree.selected());
    clipboard_.copy(tree.label(tree.selected()), ref.port, ref.kind == ItemKind::Node);
}

bool EditCommands::pasteNode()
{
    ConfigTree& tree = editor_.tree();
    const ItemId selected = tree.selected();
    const ItemRef ref = tree.identify(selected);
    if (ref.kind != ItemKind::Node)
        return false;
    ConfigEditor::EditStep step(editor_, std::string(steps::kPasteNode), kNoItem);
    const PasteResult r = tk880::pasteNode(editor_.state(), clipboard_, ref.port, prompter_);
    if (!r.node)
        return false;
    const CONFIG& port = editor_.state().store().ports[static_cast<size_t>(ref.port)];
    const ItemId nodeItem = tree.appendChild(portRootFor(tree, ref.port, selected),
                                             port.nodes[static_cast<size_t>(*r.node - 1)].name, *r.node);
    step.setFocusAfter(nodeItem);
    tree.setExpanded(selected, true);
    for (const int number : r.commands) {
        const std::string_view label =
            functionCodeLabel(port.commands[static_cast<size_t>(number - 1)].functionCode);
        if (!label.empty())
            tree.appendChild(nodeItem, std::string(label), number);
    }
    tree.setExpanded(nodeItem, true);
    editor_.selectItem(nodeItem);
    return true;
}

LayoutResult EditCommands::computeAddresses()
{
    ConfigEditor::EditStep step(editor_, std::string(steps::kAutoAddress), kNoItem);
    const LayoutResult r = computeMappingAddresses(editor_.state(), prompter_);
    // An unconfirmed run skips the rebuild, so the tree items stay as they are.
    if (r.confirmed)
        editor_.rebuildAllKeepingPlace();
    return r;
}

ContextMenuState EditCommands::contextMenu(ItemId item)
{
    ContextMenuState menu;
    if (item == kNoItem || !editor_.tree().contains(item))
        return menu;
    editor_.selectItem(item);
    const ContextMenuRule rule = contextMenuRule(editor_.tree().identify(item), editor_.state().store());
    editor_.enables() = rule.enables;
    menu.open = rule.open;
    menu.enables = rule.enables;
    menu.canCopy = canCopy();
    menu.canPaste = canPaste();
    return menu;
}

}  // namespace tk880
