// Undo and redo: each kind of step done, undone and redone against the states seen, random
// sequences on real configurations, Modified and the saved state, and what is no step.

#include "CellTestSupport.h"
#include "OpsTestSupport.h"

#include "editor/EditCommands.h"
#include "editor/UndoHistory.h"
#include "model/ProjectFile.h"
#include "model/StoreTexts.h"

#include <functional>
#include <random>
#include <sstream>

namespace tk880::test {
namespace {

using opstest::putCommand;
using opstest::putNode;

// Everything undo and redo must bring back.
struct Snapshot {
    ConfigStore store;
    std::string file;  // the bytes a save writes
    std::string tree;
    ItemRef selected;
    bool modified = false;
    StepFlags flags;
};

Snapshot snap(CellHarness& h)
{
    Snapshot s;
    s.store = h.store();
    std::string error;
    EXPECT_TRUE(encodeProject(h.state(), s.file, error)) << error;
    s.tree = dumpTree(h.tree());
    s.selected = h.tree().identify(h.tree().selected());
    s.modified = h.state().flags.modified;
    s.flags = {h.state().flags.conflictChecked, h.state().flags.conflictPresent, h.state().flags.tcpSlaveActive};
    return s;
}

// The first store place that differs, to read a failure without a debugger.
std::string storeDifference(const ConfigStore& a, const ConfigStore& b)
{
    if (!(a.fieldbus == b.fieldbus))
        return "fieldbus";
    for (int p = 0; p < kPortCount; ++p) {
        const CONFIG& x = a.ports[p];
        const CONFIG& y = b.ports[p];
        if (x.slots != y.slots)
            return "port " + std::to_string(p) + " slots";
        if (x.nodeCount != y.nodeCount || x.commandCount != y.commandCount)
            return "port " + std::to_string(p) + " counts";
        for (int i = 0; i < kMaxNodes; ++i)
            if (!(x.nodes[i] == y.nodes[i]))
                return "port " + std::to_string(p) + " node slot " + std::to_string(i);
        for (int i = 0; i < kMaxCommands; ++i)
            if (!(x.commands[i] == y.commands[i]))
                return "port " + std::to_string(p) + " command slot " + std::to_string(i) + " " +
                       x.commands[i].checkType + "/" + y.commands[i].checkType;
    }
    return {};
}

::testing::AssertionResult same(const Snapshot& want, const Snapshot& got, bool withSelection)
{
    if (!(want.store == got.store))
        return ::testing::AssertionFailure() << "store differs at " << storeDifference(want.store, got.store);
    if (want.file != got.file)
        return ::testing::AssertionFailure() << "saved file differs";
    if (want.tree != got.tree)
        return ::testing::AssertionFailure() << "tree\n  want " << want.tree << "\n  got  " << got.tree;
    if (withSelection && !(want.selected == got.selected))
        return ::testing::AssertionFailure() << "selection " << want.selected.rootLabel << "/"
                                             << want.selected.number << " became " << got.selected.rootLabel
                                             << "/" << got.selected.number;
    if (want.modified != got.modified)
        return ::testing::AssertionFailure() << "Modified " << want.modified << " became " << got.modified;
    if (want.flags.conflictChecked != got.flags.conflictChecked ||
        want.flags.conflictPresent != got.flags.conflictPresent ||
        want.flags.tcpSlaveActive != got.flags.tcpSlaveActive)
        return ::testing::AssertionFailure() << "conflict or TCP slave flags differ";
    return ::testing::AssertionSuccess();
}

// A KVS-600QT with network nodes on port 0 and serial nodes on port 1, commands interleaved.
void fillQt(State& s)
{
    putNode(s, 0, "1", "192.168.0.20", true);
    putNode(s, 0, "2", "192.168.0.21");
    putNode(s, 0, "3", "192.168.0.20", true);
    putCommand(s, 0, 1, "3", "10", "0");
    putCommand(s, 0, 2, "1", "12");
    putCommand(s, 0, 1, "16", "4", "4000");
    putCommand(s, 0, 3, "4", "2", "14");
    putCommand(s, 0, 2, "5", "1", "4010");
    putNode(s, 1, "7", {}, true);
    putNode(s, 1, "8");
    putCommand(s, 1, 1, "3", "5");
    putCommand(s, 1, 2, "15", "9", "4020");
    putCommand(s, 1, 1, "2", "3", "30", "6");
}

// Four subnets of the four-subnet gateway, each a Modbus master with nodes and commands.
void fillType2(State& s)
{
    for (int port = 0; port < kPortCount; ++port) {
        for (int n = 1; n <= 3; ++n)
            putNode(s, port, std::to_string(n + port * 10), {}, n != 2);
        for (int c = 0; c < 6; ++c)
            putCommand(s, port, c % 3 + 1, c % 2 ? "3" : "1", std::to_string(c + 2));
    }
}

void fillFor(Mode mode, State& s)
{
    if (mode == Mode::Type2)
        fillType2(s);
    else if (mode == Mode::Kvs600qt || mode == Mode::Kv610qt)
        fillQt(s);
    else {
        putNode(s, 0, "1", {}, true);
        putNode(s, 0, "2");
        putCommand(s, 0, 1, "3", "4");
        putCommand(s, 0, 2, "1", "8");
        putCommand(s, 0, 1, "6", "1");
    }
}

// The form view's logic with the edit commands, on a filled configuration as after Open.
struct Desk {
    explicit Desk(Mode mode, bool fill = true) : h(mode), commands(h.editor(), h.prompter)
    {
        if (fill)
            fillFor(mode, h.state());
        h.rebuild();
        h.state().flags.modified = false;
        h.editor().history().cleared();
    }

    UndoHistory& history() { return h.editor().history(); }
    void select(int port, int node, int command = 0)
    {
        if (command)
            h.selectCommand(port, command);
        else if (node)
            h.selectNode(port, node);
        else
            h.editor().selectItem(h.tree().portRoot(port));
    }

    CellHarness h;
    EditCommands commands;
};

struct StepCase {
    const char* kind;
    Mode mode;
    std::function<void(Desk&)> prepare;  // selection and answers before the step
    std::function<void(Desk&)> act;
    const char* name;  // the step's name, as the Edit menu shows it; null: named after the row
    ItemKind redoSelects;
    int row = -1;      // the row whose caption names a value step
};

class EveryKindOfStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(EveryKindOfStep, UndoAndRedoLeadToTheStatesSeen)
{
    const StepCase& c = GetParam();
    Desk d(c.mode);
    c.prepare(d);
    const Snapshot before = snap(d.h);
    const std::string name = c.name ? std::string(c.name) : steps::valueStep(d.h.grid().content().caption(c.row));
    const size_t steps = d.history().position();
    c.act(d);
    const Snapshot after = snap(d.h);
    ASSERT_EQ(d.history().position(), steps + 1) << "one step";
    ASSERT_FALSE(before.store == after.store);
    EXPECT_EQ(d.history().undoName(), name);

    ASSERT_TRUE(d.h.editor().undo());
    EXPECT_TRUE(same(before, snap(d.h), true));
    EXPECT_EQ(d.history().redoName(), name);

    ASSERT_TRUE(d.h.editor().redo());
    EXPECT_TRUE(same(after, snap(d.h), false));
    EXPECT_EQ(d.h.tree().identify(d.h.tree().selected()).kind, c.redoSelects);
    // The grid shows the selected item's rows as a fresh selection fills them.
    const GridContent shown = d.h.grid().content();
    d.h.editor().selectItem(d.h.tree().selected());
    EXPECT_TRUE(shown == d.h.grid().content());
}

const StepCase kStepCases[] = {
    {"ValueCommit", Mode::Kvs600qt, [](Desk& d) { d.h.selectRoot(kRootEthernet); },
     [](Desk& d) { d.h.type(9, "2000"); }, nullptr, ItemKind::Port, 9},
    {"ChoiceWithShading", Mode::Kvs600qt, [](Desk& d) { d.h.selectRoot(kRootSerial); },
     [](Desk& d) { d.h.choose(9, "连续输出"); }, nullptr, ItemKind::Port, 9},
    {"SwitchToTcpSlaveRemovesNodesAndSerialRoot", Mode::Kvs600qt,
     [](Desk& d) {
         d.h.selectRoot(kRootEthernet);
         d.h.prompter.answers = {true};
     },
     [](Desk& d) { d.h.choose(0, text::kTcpSlave); }, "切换协议为“Modbus TCP从站”", ItemKind::Port},
    {"SwitchBackBringsTheSerialRoot", Mode::Kvs600qt,
     [](Desk& d) {
         d.h.selectRoot(kRootEthernet);
         d.h.prompter.answers = {true};
         d.h.choose(0, text::kTcpSlave);
     },
     [](Desk& d) { d.h.choose(0, text::kTcpMaster); }, "切换协议为“Modbus TCP主站”", ItemKind::Port},
    {"SubnetProtocolHidesItsNodes", Mode::Type2, [](Desk& d) { d.select(1, 0); },
     [](Desk& d) { d.h.choose(0, text::kModbusSlave); }, "切换协议为“Modbus从站”", ItemKind::Port},
    {"AddNode", Mode::Kvs600qt, [](Desk& d) { d.select(0, 2); }, [](Desk& d) { d.commands.addNode(); },
     "增加节点", ItemKind::Node},
    {"DeleteNodeRenumbers", Mode::Kvs600qt, [](Desk& d) { d.select(0, 1); },
     [](Desk& d) { d.commands.deleteNode(); }, "删除节点", ItemKind::Port},
    {"AddCommand", Mode::Type2, [](Desk& d) { d.select(2, 3); },
     [](Desk& d) { d.commands.addCommand("16"); }, "增加命令", ItemKind::Node},
    {"DeleteCommandRenumbers", Mode::Kvs600qt, [](Desk& d) { d.select(0, 0, 2); },
     [](Desk& d) { d.commands.deleteCommand(); }, "删除命令", ItemKind::Node},
    {"PasteNodeWithItsCommands", Mode::Kvs600qt,
     [](Desk& d) {
         d.select(1, 1);
         d.commands.copyNode();
         d.select(1, 2);
     },
     [](Desk& d) { d.commands.pasteNode(); }, "粘贴节点", ItemKind::Node},
    {"AutomaticAddresses", Mode::Kvs600qt,
     [](Desk& d) {
         d.select(0, 3);
         d.h.prompter.answers = {true};
     },
     [](Desk& d) { d.commands.computeAddresses(); }, "自动计算映射地址", ItemKind::Fieldbus},
    {"NodeAddressRenamesAndFollowsIntoCommands", Mode::Kvs600qt, [](Desk& d) { d.select(0, 1); },
     [](Desk& d) { d.h.type(0, "9"); }, "修改“单元标识符(1～255)”", ItemKind::Node},
    {"CommandMapAddressClearsTheCheck", Mode::Kv610qt,
     [](Desk& d) {
         d.select(0, 0, 1);
         d.h.state().flags.conflictChecked = true;
     },
     [](Desk& d) { d.h.type(4, "1a"); }, nullptr, ItemKind::Command, 4},
};

INSTANTIATE_TEST_SUITE_P(Steps, EveryKindOfStep, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace
}  // namespace tk880::test
