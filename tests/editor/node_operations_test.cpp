/*
 * Tests adding and deleting nodes and commands directly on the State, without tree or grid, and
 * the picker table that supplies function codes. Numbers passed in and returned are one-based,
 * while the store's arrays count from 0. Deleting closes the gap in the arrays and returns a
 * Renumbering that maps old numbers to new ones, with 0 for what was removed. An operation that is
 * refused must leave the store and the modified flag as they were, and only a reached limit shows
 * a message.
 */
#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "editor/FunctionPicker.h"
#include "editor/NodeOperations.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace test;

TEST(NodeOperations, AddsUpToThirtySixNodesThenRefuses)
{
    State s = freshState(ModelChoice::Kv610qt);
    int edits = 0;
    // The comparison yields 0 or 1, so only edit announcements are counted.
    s.changes.subscribe([&](StateChange c) { edits += c == StateChange::Edit; });
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    for (int i = 1; i <= kNodeLimit; ++i)
        ASSERT_EQ(addNode(s, 0, prompter), i);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(s.flags.modified);
    EXPECT_EQ(edits, kNodeLimit);  // each add is announced as an edit

    // Cleared so that the refused add can be seen not to set it; the edit count must stand still
    // too.
    s.flags.modified = false;
    const ConfigStore before = s.store();
    EXPECT_EQ(addNode(s, 0, prompter), std::nullopt);
    EXPECT_EQ(prompter.shown, std::vector<std::string>{"节点数超限!"});
    EXPECT_TRUE(s.store() == before);
    EXPECT_FALSE(s.flags.modified);
    EXPECT_EQ(edits, kNodeLimit);
}

TEST(NodeOperations, NewNodeStartsFromDefaultsInAReusedSlot)
{
    State s = freshState(ModelChoice::Kv610qt);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    putNode(s, 0, "1", "192.168.0.20", true, "3", "5");
    // Unusual values in slot 1, all different from the defaults, so anything left behind by the
    // deletion would show in the new node.
    putNode(s, 0, "2", "192.168.0.21", false, "7", "1");
    ASSERT_TRUE(deleteNode(s, 0, 2).done);

    // Number 2 is handed out again because numbers follow the node count, not the nodes that once
    // existed.
    ASSERT_EQ(addNode(s, 0, prompter), 2);
    const NodeEntry& n = s.store().ports[0].nodes[1];
    EXPECT_EQ(n, defaultNodeEntry());
    EXPECT_EQ(n.address, "-1");
    EXPECT_EQ(n.name, "新节点");
}

TEST(NodeOperations, UnknownPortOrNodeChangesNothing)
{
    State s = freshState(ModelChoice::Kv610qt);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    putNode(s, 0, "1");
    putCommand(s, 0, 1, "3", "1");
    const ConfigStore before = s.store();
    // Covers ports beyond and below the range, then node 2 where one exists, and node 0, which is
    // invalid because numbering starts at 1.
    EXPECT_EQ(addNode(s, 4, prompter), std::nullopt);
    EXPECT_EQ(addNode(s, -1, prompter), std::nullopt);
    EXPECT_EQ(addCommand(s, 0, 2, "3", prompter), std::nullopt);
    EXPECT_EQ(addCommand(s, 0, 0, "3", prompter), std::nullopt);
    EXPECT_FALSE(deleteNode(s, 0, 2).done);
    EXPECT_FALSE(deleteCommand(s, 0, 2).done);
    EXPECT_FALSE(deleteCommand(s, 1, 1).done);
    EXPECT_TRUE(s.store() == before);
    EXPECT_FALSE(s.flags.modified);
    // A wrong number is turned down silently; messages are kept for the limits.
    EXPECT_TRUE(prompter.shown.empty());
}

// Expected defaults for one device type and function code. An empty data count means the user
// still has to enter it.
struct NewCommandCase {
    int deviceType;
    const char* code;
    const char* byteSwap;
    const char* dataCount;
    const char* byteCount;  // follows the data count; none without one
};

class NewCommand : public ::testing::TestWithParam<NewCommandCase> {};

TEST_P(NewCommand, TakesNodeIdentityAndTypeDefaults)
{
    const NewCommandCase& c = GetParam();
    State s = serialState(c.deviceType);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    putNode(s, 0, "7", "10.0.0.2");
    // A slot left by an earlier command: only CheckType survives.
    CommandEntry& slot = s.store().ports[0].commands[0];
    slot.checkType = "LRC";
    slot.mapAddress = "40";
    slot.byteCount = "9";
    slot.registerStart = "100";

    // The node's address and IP are copied into the command, and the start register, map address
    // and map bit are emptied despite the old values.
    ASSERT_EQ(addCommand(s, 0, 1, c.code, prompter), 1);
    const CommandEntry& cmd = s.store().ports[0].commands[0];
    EXPECT_EQ(s.store().ports[0].commandCount, 1);
    EXPECT_EQ(cmd.nodeNumber, 1);
    EXPECT_EQ(cmd.functionCode, c.code);
    EXPECT_EQ(cmd.nodeAddress, "7");
    EXPECT_EQ(cmd.nodeIp, "10.0.0.2");
    EXPECT_EQ(cmd.byteSwap, c.byteSwap);
    EXPECT_EQ(cmd.scanMode, "快速扫描");
    EXPECT_EQ(cmd.dataCount, c.dataCount);
    EXPECT_EQ(cmd.registerStart, "");
    EXPECT_EQ(cmd.mapAddress, "");
    EXPECT_EQ(cmd.mapBit, "");
    EXPECT_EQ(cmd.byteCount, c.byteCount);
    EXPECT_EQ(cmd.checkType, "LRC");
    EXPECT_TRUE(s.flags.modified);
}

// Codes 5 and 6 write a single item, so their count is already 1, giving 1 byte for a coil and 2
// for a register. Type 3 has its own default for the byte swap setting.
INSTANTIATE_TEST_SUITE_P(
    Types, NewCommand,
    ::testing::Values(NewCommandCase{0, "3", "不交换", "", ""}, NewCommandCase{2, "5", "不交换", "1", "1"},
                      NewCommandCase{3, "3", "全字", "", ""}, NewCommandCase{3, "6", "全字", "1", "2"},
                      NewCommandCase{4, "16", "不交换", "", ""}, NewCommandCase{1, "1", "不交换", "", ""}));

TEST(NodeOperations, The129thCommandIsRefused)
{
    State s = freshState(ModelChoice::Kvs600qt);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    putNode(s, 1, "1");
    // All go under one node, which shows that the limit is not spread over nodes; 128 succeed and
    // each returns its own number.
    for (int i = 1; i <= kCommandLimit; ++i)
        ASSERT_EQ(addCommand(s, 1, 1, "3", prompter), i);
    const ConfigStore before = s.store();
    s.flags.modified = false;
    EXPECT_EQ(addCommand(s, 1, 1, "4", prompter), std::nullopt);
    EXPECT_EQ(prompter.shown, std::vector<std::string>{"命令数超限!"});
    EXPECT_TRUE(s.store() == before);
    EXPECT_FALSE(s.flags.modified);
}

TEST(NodeOperations, DeletingNodeOneWithInterleavedCommands)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    putNode(s, 0, "2");
    putCommand(s, 0, 1, "3", "11");
    putCommand(s, 0, 2, "4", "21");
    putCommand(s, 0, 1, "3", "12");
    putCommand(s, 0, 2, "16", "22");

    const Renumbering r = deleteNode(s, 0, 1);
    ASSERT_TRUE(r.done);
    const CONFIG& p = s.store().ports[0];
    EXPECT_EQ(p.nodeCount, 1);
    EXPECT_EQ(p.nodes[0].address, "2");
    ASSERT_EQ(p.commandCount, 2);
    EXPECT_EQ(p.commands[0].dataCount, "21");
    EXPECT_EQ(p.commands[1].dataCount, "22");
    EXPECT_EQ(p.commands[0].nodeNumber, 1);
    EXPECT_EQ(p.commands[1].nodeNumber, 1);
    // The position is the old number minus 1 and the value the new number: commands 1 and 3 are
    // gone, 2 became 1 and 4 became 2.
    EXPECT_EQ(r.newCommandNumber, (std::vector<int>{0, 1, 0, 2}));
    EXPECT_EQ(r.newNodeNumber, (std::vector<int>{0, 1}));
    EXPECT_TRUE(s.flags.modified);
}

TEST(NodeOperations, DeletingAMiddleNodeRenumbersLaterNodes)
{
    State s = freshState(ModelChoice::Kv610qt);
    for (const char* a : {"1", "2", "3"})
        putNode(s, 0, a);
    // Command order is the reverse of node order, so renumbering the nodes and closing up the
    // commands cannot be confused.
    putCommand(s, 0, 3, "3", "30");
    putCommand(s, 0, 2, "3", "20");
    putCommand(s, 0, 1, "3", "10");

    const Renumbering r = deleteNode(s, 0, 2);
    const CONFIG& p = s.store().ports[0];
    ASSERT_EQ(p.nodeCount, 2);
    EXPECT_EQ(p.nodes[1].address, "3");
    ASSERT_EQ(p.commandCount, 2);
    EXPECT_EQ(p.commands[0].dataCount, "30");
    // Command 1 keeps its number but must now point to node 2, since its node moved down from 3.
    EXPECT_EQ(p.commands[0].nodeNumber, 2);
    EXPECT_EQ(p.commands[1].dataCount, "10");
    EXPECT_EQ(p.commands[1].nodeNumber, 1);
    // newNode and newCommand take the old one-based number, so callers need not subtract 1
    // themselves.
    EXPECT_EQ(r.newNode(1), 1);
    EXPECT_EQ(r.newNode(2), 0);
    EXPECT_EQ(r.newNode(3), 2);
    EXPECT_EQ(r.newCommand(1), 1);
    EXPECT_EQ(r.newCommand(2), 0);
    EXPECT_EQ(r.newCommand(3), 2);
}

TEST(NodeOperations, DeletingTheLastNodeFreesItsSlotForTheNextAdd)
{
    State s = freshState(ModelChoice::Kv610qt);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    putNode(s, 0, "1");
    putNode(s, 0, "9", "10.0.0.9", true, "4", "2");
    // No later node has to move here, so only the count drops. The next add must still reset the
    // slot.
    deleteNode(s, 0, 2);
    EXPECT_EQ(s.store().ports[0].nodeCount, 1);
    EXPECT_EQ(addNode(s, 0, prompter), 2);
    EXPECT_EQ(s.store().ports[0].nodes[1].address, "-1");
    EXPECT_EQ(s.store().ports[0].nodes[1].name, "新节点");
}

TEST(NodeOperations, DeleteCommandMovesLaterCommandsDown)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    for (const char* d : {"1", "2", "3", "4"})
        putCommand(s, 0, 1, "3", d);
    const Renumbering r = deleteCommand(s, 0, 2);
    ASSERT_TRUE(r.done);
    const CONFIG& p = s.store().ports[0];
    ASSERT_EQ(p.commandCount, 3);
    EXPECT_EQ(p.commands[0].dataCount, "1");
    EXPECT_EQ(p.commands[1].dataCount, "3");
    EXPECT_EQ(p.commands[2].dataCount, "4");
    // Command 1 stays, 2 is removed, and 3 and 4 each move down by one.
    EXPECT_EQ(r.newCommandNumber, (std::vector<int>{1, 0, 2, 3}));
    EXPECT_TRUE(s.flags.modified);
}

TEST(FunctionPicker, FourteenEntriesOfWhichEightAddCommands)
{
    ASSERT_EQ(kPickerEntries.size(), 14u);
    EXPECT_EQ(kPickerEntries[0].text, "01 读线圈状态");
    EXPECT_EQ(kPickerEntries[13].text, "16 预置多个寄存器");
    // Rows 0 to 5 give codes 1 to 6 and the last two rows give 15 and 16. The six rows between are
    // listed in the picker but yield an empty code, so choosing one adds nothing.
    const std::vector<std::string_view> expected = {"1", "2", "3", "4", "5", "6",  "",
                                                    "",  "",  "",  "",  "",  "15", "16"};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(pickerFunctionCode(i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(kPickerEntries[7].text, "08 诊断");
    // A row before the first or after the last, such as when nothing is selected, also gives the
    // empty code instead of reading outside the table.
    EXPECT_EQ(pickerFunctionCode(-1), "");
    EXPECT_EQ(pickerFunctionCode(14), "");
}

}  // namespace
}  // namespace tk880
