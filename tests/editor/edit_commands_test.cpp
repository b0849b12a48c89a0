/*
 * Drives EditCommands the way the editor does: select an item in the tree, run a command, then
 * look at the store, the tree, the grid selection and the prompts. The operations change the store
 * and patch the tree in place, so most checks compare the patched tree with one rebuilt from the
 * same store. Node and command numbers are one-based, and commands are numbered per port rather
 * than per node, so a deletion can renumber items under other nodes. The menu tests cover which
 * actions each kind of item enables and how a port's protocol changes that.
 */
#include "EditorFixtures.h"
#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "editor/ConfigEditor.h"
#include "editor/EditCommands.h"
#include "editor/TreeLabels.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using test::dumpTree;
using test::putCommand;
using test::putNode;
using test::ScriptedPrompter;
using test::Unscripted;

// The tree a rebuild from the store would show; every operation must leave the same tree.
std::string rebuiltTree(const State& s)
{
    // Works on a second State and a tree of its own, so the comparison cannot disturb the editor
    // under test.
    State copy;
    copy.model = s.model;
    copy.flags = s.flags;
    copy.store() = s.store();
    ConfigTree tree;
    tree.rebuildAll(copy.model, copy.flags, copy.store());
    return dumpTree(tree);
}

// Members are constructed in declaration order, and editor holds on to state while commands uses
// editor and prompter, so this order has to stay.
struct Fixture : ::testing::Test {
    State state = test::freshState(ModelChoice::Kvs600qt);
    ConfigEditor editor{state};
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    EditCommands commands{editor, prompter};

    void rebuild() { editor.rebuildAll(); }
    // These look the item up at the moment of the call. After a deletion the same number can
    // therefore mean another item.
    ItemId node(int port, int number) { return editor.tree().findNode(port, number); }
    ItemId command(int port, int number) { return editor.tree().findCommand(port, number); }
    // Catches a patch that forgets a label, a number or an order that a full rebuild would get
    // right.
    void expectInStep() { EXPECT_EQ(dumpTree(editor.tree()), rebuiltTree(state)); }
};

using EditCommandsTest = Fixture;

TEST_F(EditCommandsTest, AddNodeFromARootOrANode)
{
    rebuild();
    editor.selectItem(editor.tree().portRoot(0));
    // The new node goes to the port of the selected item, whether that is the port root or one of
    // its nodes.
    ASSERT_TRUE(commands.addNode());
    EXPECT_TRUE(editor.tree().isExpanded(editor.tree().portRoot(0)));
    EXPECT_EQ(editor.tree().selected(), node(0, 1)) << "the new node is selected";
    EXPECT_EQ(editor.grid().selection().kind, GridKind::NetworkNode);
    editor.selectItem(node(0, 1));
    ASSERT_TRUE(commands.addNode());
    EXPECT_EQ(dumpTree(editor.tree()), "现场总线;以太网[新节点(1);新节点(2)];串口");
    EXPECT_TRUE(state.flags.modified);
    expectInStep();

    // The fieldbus root belongs to no port, so the add is refused and the count stays at 2.
    editor.selectItem(editor.tree().fieldbusRoot());
    EXPECT_FALSE(commands.addNode());
    EXPECT_EQ(state.store().ports[0].nodeCount, 2);
}

TEST_F(EditCommandsTest, The37thNodeLeavesStoreAndTreeAlone)
{
    for (int i = 0; i < 36; ++i)
        putNode(state, 1, std::to_string(i + 1));
    rebuild();
    editor.selectItem(node(1, 36));
    // Taken after the selection, so the comparison covers the tree exactly as it stood when the
    // refused add began.
    const std::string before = dumpTree(editor.tree());
    EXPECT_FALSE(commands.addNode());
    EXPECT_EQ(prompter.shown, std::vector<std::string>{"节点数超限!"});
    EXPECT_EQ(dumpTree(editor.tree()), before);
    EXPECT_EQ(state.store().ports[1].nodeCount, 36);
}

TEST_F(EditCommandsTest, PickerAddsCommandsUnderTheSelectedNode)
{
    putNode(state, 0, "1", "192.168.0.20");
    putNode(state, 0, "2", "192.168.0.20");
    rebuild();
    // The picker keeps adding to the node it was opened on, although each new command is selected.
    const ItemId second = node(0, 2);
    editor.selectItem(second);
    // The first argument is the picker row, counted from 0, not the function code: row 2 is code
    // 3, row 13 is code 16. Row 7 has no code to add and yields no command.
    EXPECT_EQ(commands.addCommandFromPicker(2, second), 1);  // 03
    EXPECT_EQ(editor.tree().selected(), command(0, 1));
    EXPECT_EQ(commands.addCommandFromPicker(7, second), std::nullopt);  // 08 诊断
    EXPECT_EQ(commands.addCommandFromPicker(13, second), 2);            // 16
    EXPECT_EQ(editor.tree().selected(), command(0, 2));
    editor.selectItem(node(0, 1));
    // Without an explicit node the selected one is used. The command gets number 3 because
    // numbering runs on through the whole port, although it is the first under node 1.
    EXPECT_EQ(commands.addCommandFromPicker(4), 3);  // 05
    EXPECT_EQ(dumpTree(editor.tree()), "现场总线;以太网[节点-192.168.0.20-1(1)[写单个线圈(3)];"
                                       "节点-192.168.0.20-2(2)[读保持寄存器(1);预置多个寄存器(2)]];串口");
    EXPECT_EQ(state.store().ports[0].commands[2].dataCount, "1");
    EXPECT_TRUE(editor.tree().isExpanded(node(0, 2)));
    expectInStep();

    // A port root or a command is no node to add to, so the selection gives no target and the
    // count stays at 3.
    editor.selectItem(editor.tree().portRoot(0));
    EXPECT_EQ(commands.addCommandFromPicker(2), std::nullopt);
    editor.selectItem(command(0, 1));
    EXPECT_EQ(commands.addCommandFromPicker(2), std::nullopt);
    EXPECT_EQ(state.store().ports[0].commandCount, 3);
}

TEST_F(EditCommandsTest, DeleteNodeOneWithInterleavedCommands)
{
    putNode(state, 0, "1", "10.0.0.1");
    putNode(state, 0, "2", "10.0.0.2");
    putCommand(state, 0, 1, "3", "1");
    putCommand(state, 0, 2, "4", "2");
    putCommand(state, 0, 1, "3", "3");
    putCommand(state, 0, 2, "16", "4");
    rebuild();
    editor.selectItem(node(0, 1));
    // Commands 1 and 3 go with node 1. Commands 2 and 4 move up to 1 and 2, and node 2 becomes
    // node 1, which the numbers in brackets show.
    ASSERT_TRUE(commands.deleteNode());
    EXPECT_EQ(dumpTree(editor.tree()),
              "现场总线;以太网[节点-10.0.0.2-2(1)[读输入寄存器(1);预置多个寄存器(2)]];串口");
    expectInStep();
    // The deleted node can no longer be selected, so the selection falls back to its port root and
    // the grid follows.
    EXPECT_EQ(editor.tree().selected(), editor.tree().portRoot(0));
    EXPECT_EQ(editor.grid().selection().kind, GridKind::EthernetPort);
}

TEST_F(EditCommandsTest, DeleteMiddleNodeAndCommandsKeepTheTreeInStep)
{
    for (const char* a : {"1", "2", "3"})
        putNode(state, 1, a);
    putCommand(state, 1, 3, "1", "1");
    putCommand(state, 1, 2, "2", "1");
    putCommand(state, 1, 3, "3", "1");
    putCommand(state, 1, 1, "4", "1");
    putCommand(state, 1, 2, "5", "1");
    rebuild();
    editor.selectItem(node(1, 2));
    // Commands 2 and 5 belong to node 2 and are removed. Command 1 stays 1, 3 becomes 2, 4 becomes
    // 3, and node 3 becomes node 2.
    ASSERT_TRUE(commands.deleteNode());
    expectInStep();
    EXPECT_EQ(dumpTree(editor.tree()),
              "现场总线;以太网;串口[节点-1(1)[读输入寄存器(3)];节点-3(2)[读线圈状态(1);读保持寄存器(2)]]");

    editor.selectItem(command(1, 1));
    // Deletes the coil read under the last node. Command 3, under a different node, still has to
    // be relabelled as 2.
    ASSERT_TRUE(commands.deleteCommand());
    expectInStep();
    EXPECT_EQ(dumpTree(editor.tree()),
              "现场总线;以太网;串口[节点-1(1)[读输入寄存器(2)];节点-3(2)[读保持寄存器(1)]]");
    // The parent node takes over the selection. It is number 2 since the deletion above, though
    // its label still shows address 3.
    EXPECT_EQ(editor.tree().selected(), node(1, 2));
    EXPECT_FALSE(commands.deleteCommand());  // a node is selected now
}

TEST_F(EditCommandsTest, CopyAndPasteANodeWithItsCommands)
{
    putNode(state, 0, "1", "192.168.0.20", true, "0", "3");
    putCommand(state, 0, 1, "3", "2", "10");
    putCommand(state, 0, 1, "1", "8", "12");
    // A node with address -1 carries the label of a new node, and such a node cannot be copied.
    putNode(state, 0, "-1");
    rebuild();
    editor.selectItem(node(0, 2));
    EXPECT_FALSE(commands.canCopy());  // 新节点
    // Nothing has been copied yet, so there is nothing to paste either.
    EXPECT_FALSE(commands.canPaste());
    editor.selectItem(node(0, 1));
    ASSERT_TRUE(commands.canCopy());
    commands.copyNode();
    editor.selectItem(node(0, 2));
    ASSERT_TRUE(commands.canPaste());
    // The selected node only picks the port. The copy is appended as node 3, with commands 3 and
    // 4, and node 2 keeps its place and content.
    ASSERT_TRUE(commands.pasteNode());
    EXPECT_EQ(dumpTree(editor.tree()),
              "现场总线;以太网[节点-192.168.0.20-1(1)[读保持寄存器(1);读线圈状态(2)];新节点(2);"
              "新节点(3)[读保持寄存器(3);读线圈状态(4)]];串口");
    expectInStep();
    EXPECT_TRUE(editor.tree().isExpanded(node(0, 3)));
    EXPECT_EQ(editor.tree().selected(), node(0, 3)) << "the pasted node is selected";
    editor.selectItem(editor.tree().portRoot(0));
    // A valid copy is not enough; a port root does not accept a paste.
    EXPECT_FALSE(commands.canPaste());
    EXPECT_FALSE(commands.pasteNode());
}

// One row of the menu table: the item to open the menu on, the protocol port 0 has at that time,
// and the expected result.
struct MenuCase {
    const char* name;
    const char* port0Protocol;
    const char* item;  // "fieldbus", "root0", "root1", "node0", "node1", "command1"
    bool open;
    EditEnables enables;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// MenuCase. Failures then print the case name instead of raw bytes.
void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContextMenuTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(ContextMenuTest, SelectsThenSetsTheEnables)
{
    const MenuCase& c = GetParam();
    State state = test::freshState(ModelChoice::Kvs600qt);
    putNode(state, 0, "1", "10.0.0.1");
    putNode(state, 1, "1");
    putCommand(state, 1, 1, "3", "1");
    ConfigEditor editor(state);
    editor.rebuildAll();  // with port 0 a TCP master, so every item exists
    // Changed only after the rebuild, because the rule reads the protocol from the store while the
    // tree keeps its items.
    state.store().ports[0][Slot::Protocol] = c.port0Protocol;
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    EditCommands commands(editor, prompter);
    const ConfigTree& tree = editor.tree();
    const std::string item = c.item;
    const ItemId id = item == "fieldbus" ? tree.fieldbusRoot()
                      : item == "root0"  ? tree.portRoot(0)
                      : item == "root1"  ? tree.portRoot(1)
                      : item == "node0"  ? tree.findNode(0, 1)
                      : item == "node1"  ? tree.findNode(1, 1)
                                         : tree.findCommand(1, 1);
    ASSERT_NE(id, kNoItem);
    // All four start out true, so an expected false shows that the menu call really cleared it.
    editor.enables() = {true, true, true, true};
    const ContextMenuState menu = commands.contextMenu(id);
    EXPECT_EQ(tree.selected(), id);
    EXPECT_EQ(menu.open, c.open);
    // The fieldbus row is checked for its selection and for the menu staying shut; its enables
    // take no part.
    if (item != "fieldbus") {
        EXPECT_EQ(menu.enables, c.enables);
        EXPECT_EQ(editor.enables().addNode, c.enables.addNode);
        EXPECT_EQ(editor.enables().deleteNode, c.enables.deleteNode);
        EXPECT_EQ(editor.enables().addCommand, c.enables.addCommand);
        EXPECT_EQ(editor.enables().deleteCommand, c.enables.deleteCommand);
    }
}

const EditEnables kNone{};
const EditEnables kAddNodeOnly{true, false, false, false};
// A node allows everything but deleting a command, and a command allows nothing but its own
// deletion.
const EditEnables kNodeItem{true, true, true, false};
const EditEnables kCommandItem{false, false, false, true};

// Port 0's protocol decides the Ethernet rows: a master root can add nodes, a slave root opens
// with all entries greyed, and a node below a slave or a root with another protocol opens no menu.
// The serial rows use port 1, whose protocol is left as it was.
INSTANTIATE_TEST_SUITE_P(
    Items, ContextMenuTest,
    ::testing::Values(MenuCase{"fieldbus", "Modbus TCP主站", "fieldbus", false, kNone},
                      MenuCase{"ethernetMaster", "Modbus TCP主站", "root0", true, kAddNodeOnly},
                      MenuCase{"ethernetSlave", "Modbus TCP从站", "root0", true, kNone},
                      MenuCase{"ethernetNodeOfSlave", "Modbus TCP从站", "node0", false, kNone},
                      MenuCase{"ethernetOther", "EtherNet/IP从站", "root0", false, kNone},
                      MenuCase{"serialRoot", "Modbus TCP主站", "root1", true, kAddNodeOnly},
                      MenuCase{"networkNode", "Modbus TCP主站", "node0", true, kNodeItem},
                      MenuCase{"serialNode", "Modbus TCP主站", "node1", true, kNodeItem},
                      MenuCase{"command", "Modbus TCP主站", "command1", true, kCommandItem}));

TEST(EditEnables, PortRootsFollowTheirProtocol)
{
    State s = test::serialState(0);
    ItemRef root{ItemKind::Port, 0, 0, std::string(kRootSubnet)};
    // The reset leaves port 0 of a serial type at "Modbus TCP主站": the menu opens, all greyed.
    EXPECT_EQ(selectionEnables(root, s.store()), kNone);
    EXPECT_TRUE(contextMenuRule(root, s.store()).open);
    // A serial subnet needs the serial master name; the TCP master name above enables nothing
    // here.
    s.store().ports[0][Slot::Protocol] = "Modbus主站";
    EXPECT_EQ(selectionEnables(root, s.store()), kAddNodeOnly);
    s.store().ports[0][Slot::Protocol] = "Modbus从站";
    EXPECT_FALSE(contextMenuRule(root, s.store()).open);
    // A default ItemRef stands for no item and opens no menu.
    EXPECT_FALSE(contextMenuRule(ItemRef{}, s.store()).open);
}

TEST_F(EditCommandsTest, LayoutRebuildsTheTreeAfterAYesKeepingItsPlace)
{
    putNode(state, 0, "1", "10.0.0.1", true);
    putCommand(state, 0, 1, "3", "1");
    putNode(state, 0, "2", "10.0.0.2", true);
    putCommand(state, 0, 2, "1", "8");
    putNode(state, 1, "3");
    rebuild();
    // Only the port 0 root and node 2 are expanded, so the later checks can tell restored items
    // from ones that were merely all opened.
    editor.tree().setExpanded(editor.tree().portRoot(0), true);
    editor.tree().setExpanded(node(0, 2), true);
    editor.selectItem(command(0, 2));
    // The one scripted answer confirms the layout question; without it the prompter would answer
    // no.
    prompter.answers = {true};
    const LayoutResult r = commands.computeAddresses();
    EXPECT_TRUE(r.confirmed);
    EXPECT_EQ(state.store().ports[0].commands[0].mapAddress, "2");
    // The lookup runs in the rebuilt tree, so the place is kept by port and number rather than by
    // an old item id.
    EXPECT_EQ(editor.tree().selected(), command(0, 2)) << "the same command, in the new tree";
    EXPECT_EQ(editor.grid().selection().kind, GridKind::Command);
    EXPECT_TRUE(editor.tree().isExpanded(editor.tree().portRoot(0)));
    EXPECT_TRUE(editor.tree().isExpanded(node(0, 2)));
    EXPECT_FALSE(editor.tree().isExpanded(node(0, 1)));
    EXPECT_FALSE(editor.tree().isExpanded(editor.tree().portRoot(1)));
    EXPECT_TRUE(state.flags.modified);

    editor.selectItem(command(0, 1));
    // After a no there is no confirmed layout, and the selection has to stay where it was.
    prompter.answers = {false};
    EXPECT_FALSE(commands.computeAddresses().confirmed);
    EXPECT_EQ(editor.tree().selected(), command(0, 1));
}

}  // namespace
}  // namespace tk880
