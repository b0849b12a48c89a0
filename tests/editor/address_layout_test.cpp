/*
 * Runs computeMappingAddresses on small hand-built states and checks the byte addresses it gives
 * to node status bits and Modbus commands. Each test fills a State with nodes and commands, lets a
 * ScriptedPrompter answer the confirmation question, and then reads the store, the flags, the
 * LayoutResult or the texts shown. The expected layout has an input area from 0, which opens with
 * the status bits, and an output area from 4000 hex. Register commands are placed in a first pass
 * and bit commands in a second, so the order of adding commands is not the order of their
 * addresses.
 */
#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "editor/AddressLayout.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace test;

// Queues one Yes before the call, since the layout asks first and leaves the store alone on a No.
// A prompter can serve several calls because each call adds its own answer.
LayoutResult runYes(State& s, ScriptedPrompter& prompter)
{
    prompter.answers.push_back(true);
    return computeMappingAddresses(s, prompter);
}

// The number counts from 1 within the port while the array starts at 0; passing 0 would turn into
// a huge index.
const CommandEntry& cmd(const State& s, int port, int number)
{
    return s.store().ports[static_cast<size_t>(port)].commands[static_cast<size_t>(number - 1)];
}

TEST(AddressLayout, NoLeavesStoreButMarksChecked)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1", "", true);
    putCommand(s, 0, 1, "3", "10", "77");
    // Set beforehand so that the later check proves the flag is cleared even when the user
    // declines.
    s.flags.conflictPresent = true;
    // A full copy taken before the call, so the comparison also catches a change to the status
    // node or to the typed address 77.
    const ConfigStore before = s.store();
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    prompter.answers.push_back(false);
    const LayoutResult r = computeMappingAddresses(s, prompter);
    EXPECT_FALSE(r.confirmed);
    EXPECT_TRUE(s.store() == before);
    EXPECT_TRUE(s.flags.conflictChecked);
    EXPECT_FALSE(s.flags.conflictPresent);
    EXPECT_FALSE(s.flags.modified);
    EXPECT_EQ(prompter.shown, std::vector<std::string>{"确定要映射自动计算地址么?"});
    // Yes rewrites every mapping address typed so far: No is the default.
    EXPECT_EQ(prompter.defaultNo, prompter.shown);
}

// Ten registers take 20 bytes at 0, and the 12 coils round up to 2 bytes behind them, at byte 20,
// written as hex 14. The write of four registers opens the output area and takes nothing from the
// input count: 20 + 2 = 22 bytes in, 4 x 2 = 8 out.
TEST(AddressLayout, RegistersFirstThenBits)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    putCommand(s, 0, 1, "3", "10");
    putCommand(s, 0, 1, "1", "12", "0", "0");
    putCommand(s, 0, 1, "16", "4");
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    const LayoutResult r = runYes(s, prompter);
    ASSERT_TRUE(r.confirmed);
    EXPECT_EQ(cmd(s, 0, 1).mapAddress, "0");
    EXPECT_EQ(cmd(s, 0, 1).byteCount, "20");
    EXPECT_EQ(cmd(s, 0, 3).mapAddress, "4000");
    EXPECT_EQ(cmd(s, 0, 3).byteCount, "8");
    EXPECT_EQ(cmd(s, 0, 2).mapAddress, "14");
    EXPECT_EQ(cmd(s, 0, 2).byteCount, "2");
    EXPECT_EQ(r.inputBytes, 22);
    EXPECT_EQ(r.outputBytes, 8);
    EXPECT_TRUE(r.limitMessage.empty());
    EXPECT_TRUE(s.flags.modified);  // a confirmed layout counts as an unsaved change
    EXPECT_TRUE(s.flags.conflictChecked);
}

// One number of status bits and the address where a command must then start. The two addresses
// differ when the first free byte is odd, because only register commands are moved to an even one.
struct StatusCase {
    int statusNodes;
    const char* firstRegister;  // MapAddress of a register read placed first
    const char* firstCoil;      // MapAddress of a coil read placed after it (alone)
};

class StatusArea : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusArea, CommandsStartAfterTheStatusBits)
{
    const StatusCase& c = GetParam();
    // Each kind gets a state of its own, so the coil address is not shifted by a register read in
    // front of it.
    for (const bool registerCommand : {true, false}) {
        State s = freshState(ModelChoice::Kv610qt);
        for (int i = 0; i < c.statusNodes; ++i)
            putNode(s, 0, std::to_string(i + 1), "", true);
        putNode(s, 0, "99", "", false, "33", "4");  // status off: kept
        putCommand(s, 0, 1, registerCommand ? "3" : "1", "1");
        ScriptedPrompter prompter{Unscripted::AnswerNo};
        runYes(s, prompter);
        EXPECT_EQ(cmd(s, 0, 1).mapAddress, registerCommand ? c.firstRegister : c.firstCoil)
            << c.statusNodes << " status bits, register " << registerCommand;
        const CONFIG& p = s.store().ports[0];
        for (int i = 0; i < c.statusNodes; ++i) {
            EXPECT_EQ(p.nodes[static_cast<size_t>(i)].statusBit, std::to_string(i % 8));
            // Decimal text is enough here although addresses are hex: 16 nodes reach at most byte
            // 15 / 8 = 1.
            EXPECT_EQ(p.nodes[static_cast<size_t>(i)].statusAddress, std::to_string(i / 8));
        }
        EXPECT_EQ(p.nodes[static_cast<size_t>(c.statusNodes)].statusAddress, "33");
        EXPECT_EQ(p.nodes[static_cast<size_t>(c.statusNodes)].statusBit, "4");
    }
}

// For a count n above 0 the commands may start at byte n / 8 + 1, so 8 bits already lead to byte
// 2. With 16 bits that gives 3: a coil read stays there, a register read moves up to 4.
INSTANTIATE_TEST_SUITE_P(Counts, StatusArea,
                         ::testing::Values(StatusCase{0, "0", "0"}, StatusCase{2, "2", "1"},
                                           StatusCase{8, "2", "2"}, StatusCase{9, "2", "2"},
                                           StatusCase{16, "4", "3"}));

// One bit counter runs through both ports. Seven nodes on port 0 use bits 0 to 6 of byte 0, so
// port 1 gets bit 7 and then bit 0 of byte 1, which makes two input bytes.
TEST(AddressLayout, StatusBitsOfPortOneFollowPortZero)
{
    State s = freshState(ModelChoice::Kvs600qt);
    for (int i = 0; i < 7; ++i)
        putNode(s, 0, std::to_string(i + 1), "", true);
    putNode(s, 1, "1", "", true);
    putNode(s, 1, "2", "", true);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    const LayoutResult r = runYes(s, prompter);
    EXPECT_EQ(s.store().ports[1].nodes[0].statusAddress, "0");
    EXPECT_EQ(s.store().ports[1].nodes[0].statusBit, "7");
    EXPECT_EQ(s.store().ports[1].nodes[1].statusAddress, "1");
    EXPECT_EQ(s.store().ports[1].nodes[1].statusBit, "0");
    EXPECT_EQ(r.inputBytes, 2);
}

TEST(AddressLayout, AlignmentOfRegisterAndBitCommands)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    putCommand(s, 0, 1, "3", "2", "0", "5");  // bytes 0..3
    putCommand(s, 0, 1, "2", "8", "0", "0");  // coil placed at 4 in pass 2
    // MapBit counts towards the size: 6 + 3 = 9 bits need two bytes, where the three coils alone
    // would fit in one.
    putCommand(s, 0, 1, "1", "3", "0", "6");  // 9 bits: 2 bytes
    putCommand(s, 0, 1, "4", "1", "0", "3");  // bytes 4..5 in pass 1
    putCommand(s, 0, 1, "5", "1", "0", "2");  // output 4000, 1 byte
    putCommand(s, 0, 1, "6", "1", "0", "4");  // output 4000, 2 bytes
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    // Pass 1: FC3 at 0 (4 bytes), FC4 at 4 (2 bytes) -> input 6; FC6 at 4000 (2 bytes).
    // Pass 2: FC2 at 6 (1 byte), FC1 at 7 (2 bytes) -> input 9; FC5 at 4002.
    const LayoutResult r = runYes(s, prompter);
    EXPECT_EQ(cmd(s, 0, 1).mapAddress, "0");
    EXPECT_EQ(cmd(s, 0, 1).mapBit, "5");  // even counter: MapBit stays
    EXPECT_EQ(cmd(s, 0, 4).mapAddress, "4");
    EXPECT_EQ(cmd(s, 0, 2).mapAddress, "6");
    // Bit commands are not aligned, so this one may start at the odd byte 7 right after the single
    // byte of command 2.
    EXPECT_EQ(cmd(s, 0, 3).mapAddress, "7");
    EXPECT_EQ(cmd(s, 0, 3).byteCount, "2");
    EXPECT_EQ(cmd(s, 0, 3).mapBit, "6");
    EXPECT_EQ(cmd(s, 0, 6).mapAddress, "4000");
    EXPECT_EQ(cmd(s, 0, 5).mapAddress, "4002");
    EXPECT_EQ(cmd(s, 0, 5).byteCount, "1");
    EXPECT_EQ(r.inputBytes, 9);
    EXPECT_EQ(r.outputBytes, 3);
}

// 33 / 8 + 1 = 5 is the first free byte. The register read skips to 6 and loses its MapBit, while
// the coil read in the second state keeps both byte 5 and bit 5.
TEST(AddressLayout, OddCounterMovesARegisterCommandAndClearsItsMapBit)
{
    State s = freshState(ModelChoice::Kv610qt);
    for (int i = 0; i < 33; ++i)  // 33 status bits: bytes 0..4, counter continues at 5
        putNode(s, 0, std::to_string(i + 1), "", true);
    putCommand(s, 0, 1, "3", "1", "0", "5");
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    runYes(s, prompter);
    EXPECT_EQ(cmd(s, 0, 1).mapAddress, "6");
    EXPECT_EQ(cmd(s, 0, 1).mapBit, "0");

    State t = freshState(ModelChoice::Kv610qt);
    for (int i = 0; i < 33; ++i)
        putNode(t, 0, std::to_string(i + 1), "", true);
    putCommand(t, 0, 1, "1", "1", "0", "5");
    runYes(t, prompter);
    EXPECT_EQ(cmd(t, 0, 1).mapAddress, "5");
    EXPECT_EQ(cmd(t, 0, 1).mapBit, "5");
}

// One register on port 0 fills bytes 0 and 1, so the port 1 read lands on 2 where that port takes
// part, and keeps its typed 55 otherwise. Function code 7 is left out on both models.
TEST(AddressLayout, PortOneCommandsOnlyOnTheSerialModel)
{
    for (const ModelChoice m : {ModelChoice::Kvs600qt, ModelChoice::Kv610qt}) {
        State s = freshState(m);
        putNode(s, 0, "1");
        putCommand(s, 0, 1, "3", "1");
        putNode(s, 1, "1");
        putCommand(s, 1, 1, "3", "1", "55");
        putCommand(s, 1, 1, "7", "1", "66");  // never placed
        ScriptedPrompter prompter{Unscripted::AnswerNo};
        runYes(s, prompter);
        EXPECT_EQ(cmd(s, 1, 1).mapAddress, m == ModelChoice::Kvs600qt ? "2" : "55");
        EXPECT_EQ(cmd(s, 1, 2).mapAddress, "66");
    }
}

// An empty message means that the layout fits, and command must then be empty too.
struct LimitCase {
    ModelChoice model;
    const char* inCount;   // DataCount of one register read (2 bytes per count)
    const char* outCount;  // DataCount of one register write
    const char* message;
    const char* command;  // the command named as the first that did not fit
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, AtMostOneMessageAndTheLayoutStays)
{
    const LimitCase& c = GetParam();
    State s = freshState(c.model);
    putNode(s, 0, "1");
    putCommand(s, 0, 1, "4", c.inCount);
    putCommand(s, 0, 1, "16", c.outCount);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    const LayoutResult r = runYes(s, prompter);
    std::vector<std::string> expected = {"确定要映射自动计算地址么?"};
    // Tests the first character: with an empty message the confirmation question has to be the
    // only text shown.
    if (*c.message)
        expected.push_back(std::string(c.message) + "\r\n第一个超出的命令：" + c.command);
    EXPECT_EQ(prompter.shown, expected);
    EXPECT_EQ(r.limitMessage, c.message);
    EXPECT_EQ(r.firstOverflow, c.command);
    // Going past a limit only warns. The addresses are already written and the state still counts
    // as modified.
    EXPECT_EQ(cmd(s, 0, 2).mapAddress, "4000");
    EXPECT_TRUE(s.flags.modified);
}

// A register takes two bytes, so 122 gives exactly 244 and still fits, while 123 gives 246. When
// both areas are too long only the input message appears. Kvs600qt also limits the sum: 60 and 55
// pass alone but need 120 + 110 = 230 bytes together, whereas 56 and 56 fill the 224 exactly.
INSTANTIATE_TEST_SUITE_P(
    Models, Limits,
    ::testing::Values(LimitCase{ModelChoice::Kv610qt, "122", "122", "", ""},
                      LimitCase{ModelChoice::Kv610qt, "123", "123", "输入命令的映射地址越界(最大支持到244)",
                                "以太网 / 节点-1 / 命令1 04 读输入寄存器 映射地址0H"},
                      LimitCase{ModelChoice::Kv610qt, "1", "123", "输出命令的映射地址越界(最大支持到244)",
                                "以太网 / 节点-1 / 命令2 16 预置多个寄存器 映射地址4000H"},
                      LimitCase{ModelChoice::Kvs600qt, "60", "55",
                                "输入命令和输出命令的映射地址之和越界(最大支持到224)",
                                "以太网 / 节点-1 / 命令2 16 预置多个寄存器 映射地址4000H"},
                      LimitCase{ModelChoice::Kvs600qt, "113", "1", "输入命令的映射地址越界(最大支持到224)",
                                "以太网 / 节点-1 / 命令1 04 读输入寄存器 映射地址0H"},
                      LimitCase{ModelChoice::Kvs600qt, "1", "113", "输出命令的映射地址越界(最大支持到224)",
                                "以太网 / 节点-1 / 命令2 16 预置多个寄存器 映射地址4000H"},
                      LimitCase{ModelChoice::Kvs600qt, "56", "56", "", ""}));

// The message names the first command that ends past the limit, not the last one placed: here
// the second of four reads on the serial port, in the order the layout places them.
TEST(AddressLayout, LimitMessageNamesTheFirstCommandThatDidNotFit)
{
    // The 100 registers end at byte 200, so the serial reads start at 200, 220 and 240. The second
    // starts at 220, hex dc, and ends at 240, past 224. The coil read comes first in the store but
    // lands at 260, so it is not the one named.
    State s = freshState(ModelChoice::Kvs600qt);
    putNode(s, 0, "1", "10.0.0.2");
    putCommand(s, 0, 1, "1", "16");  // a bit read: placed after every register command
    putCommand(s, 0, 1, "3", "100");
    putNode(s, 1, "9");
    putCommand(s, 1, 1, "4", "10");  // ends at byte 220
    putCommand(s, 1, 1, "4", "10");  // ends at byte 240: the first past 224
    putCommand(s, 1, 1, "4", "10");
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    const LayoutResult r = runYes(s, prompter);
    EXPECT_EQ(r.limitMessage, "输入命令的映射地址越界(最大支持到224)");
    EXPECT_EQ(r.firstOverflow, "串口 / 节点-9 / 命令2 04 读输入寄存器 映射地址dcH");
    // Stops the test here if the message is missing, since the next line reads the second entry.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_NE(prompter.shown[1].find(r.firstOverflow), std::string::npos);
}

TEST(AddressLayout, HugeAndBrokenCountsStayFinite)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    putCommand(s, 0, 1, "3", "99999999999999999999999");
    putCommand(s, 0, 1, "1", "-5", "0", "abc");
    putCommand(s, 0, 1, "", "3", "12");
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    const LayoutResult r = runYes(s, prompter);
    EXPECT_EQ(r.limitMessage, "输入命令的映射地址越界(最大支持到244)");
    EXPECT_EQ(cmd(s, 0, 2).byteCount, "0");
    EXPECT_EQ(cmd(s, 0, 2).mapBit, "0");
    EXPECT_EQ(cmd(s, 0, 3).mapAddress, "12");  // no function code: skipped
    // The exact total is left open; the check only rules out that the huge count wraps to zero or
    // a negative size.
    EXPECT_GT(r.inputBytes, 0);
}

}  // namespace
}  // namespace tk880
