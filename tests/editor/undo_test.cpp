// Undo and redo: each kind of step done, undone and redone against the states seen, random
// sequences on real configurations, Modified and the saved state, and what is no step.

#include "CellTestSupport.h"
#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "editor/EditCommands.h"
#include "editor/UndoHistory.h"
#include "model/ProjectFile.h"
#include "model/StoreTexts.h"

#include <functional>
#include <random>
#include <sstream>

namespace tk880::test {
namespace {

using test::putCommand;
using test::putNode;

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
    s.flags = {h.state().flags.conflictChecked, h.state().flags.conflictPresent,
               h.state().flags.tcpSlaveActive};
    return s;
}

// The first store place that differs, to read a failure without a debugger.
std::string storeDifference(const ConfigStore& a, const ConfigStore& b)
{
    if (!(a.fieldbus == b.fieldbus))
        return "fieldbus";
    for (size_t p = 0; p < a.ports.size(); ++p) {
        const CONFIG& x = a.ports[p];
        const CONFIG& y = b.ports[p];
        const std::string port = "port " + std::to_string(p);
        for (size_t i = 0; i < x.slots.size(); ++i)
            if (x.slots[i] != y.slots[i])
                return port + " slot " + std::to_string(i) + " " + x.slots[i] + "/" + y.slots[i];
        if (x.nodeCount != y.nodeCount || x.commandCount != y.commandCount)
            return port + " counts";
        for (size_t i = 0; i < x.nodes.size(); ++i)
            if (!(x.nodes[i] == y.nodes[i]))
                return port + " node slot " + std::to_string(i);
        for (size_t i = 0; i < x.commands.size(); ++i)
            if (!(x.commands[i] == y.commands[i]))
                return port + " command slot " + std::to_string(i) + " " + x.commands[i].checkType + "/" +
                       y.commands[i].checkType;
    }
    return {};
}

// Modified is compared by the callers that know the saved state.
::testing::AssertionResult same(const Snapshot& want, const Snapshot& got, bool withSelection,
                                bool withModified = true)
{
    if (!(want.store == got.store))
        return ::testing::AssertionFailure() << "store differs at " << storeDifference(want.store, got.store);
    if (want.file != got.file)
        return ::testing::AssertionFailure() << "saved file differs";
    if (want.tree != got.tree)
        return ::testing::AssertionFailure() << "tree\n  want " << want.tree << "\n  got  " << got.tree;
    if (withSelection && !(want.selected == got.selected))
        return ::testing::AssertionFailure()
               << "selection " << want.selected.rootLabel << "/" << want.selected.number << " became "
               << got.selected.rootLabel << "/" << got.selected.number;
    if (withModified && want.modified != got.modified)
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
    int row = -1;  // the row whose caption names a value step
};

class EveryKindOfStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(EveryKindOfStep, UndoAndRedoLeadToTheStatesSeen)
{
    const StepCase& c = GetParam();
    Desk d(c.mode);
    c.prepare(d);
    const Snapshot before = snap(d.h);
    const std::string name =
        c.name ? std::string(c.name) : steps::valueStep(d.h.grid().content().caption(c.row));
    const size_t steps = d.history().position();
    c.act(d);
    const Snapshot after = snap(d.h);
    ASSERT_EQ(d.history().position(), steps + 1) << "one step";
    ASSERT_FALSE(before.store == after.store);
    EXPECT_EQ(d.history().undoName(), name);

    // The grid shows the selected item's rows as a fresh selection fills them.
    const auto gridIsFresh = [&d] {
        const GridContent shown = d.h.grid().content();
        d.h.tree().select(d.h.tree().selected(), true);
        return shown == d.h.grid().content();
    };
    ASSERT_TRUE(d.h.editor().undo());
    EXPECT_TRUE(same(before, snap(d.h), true));
    EXPECT_EQ(d.history().redoName(), name);
    EXPECT_TRUE(gridIsFresh());

    ASSERT_TRUE(d.h.editor().redo());
    EXPECT_TRUE(same(after, snap(d.h), false));
    EXPECT_EQ(d.h.tree().identify(d.h.tree().selected()).kind, c.redoSelects);
    EXPECT_TRUE(gridIsFresh());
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
    {"AddCommand", Mode::Type2, [](Desk& d) { d.select(2, 3); }, [](Desk& d) { d.commands.addCommand("16"); },
     "增加命令", ItemKind::Command},  // the new command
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
     [](Desk& d) { d.commands.computeAddresses(); }, "自动计算映射地址", ItemKind::Node},  // kept in place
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
                         [](const auto& test) { return std::string(test.param.kind); });

// Answers every question at random from the run's seed.
class CoinPrompter : public Prompter {
public:
    explicit CoinPrompter(std::mt19937& rng) : rng_(rng) {}
    void inform(const std::string&, const std::string&, PromptIcon) override {}
    bool askYesNo(const std::string&, const std::string&, PromptIcon) override { return rng_() % 2 == 0; }
    bool askOkCancel(const std::string&, const std::string&, PromptIcon) override { return rng_() % 2 == 0; }

private:
    std::mt19937& rng_;
};

struct RandomCase {
    unsigned seed;
    Mode mode;
};

class RandomSequences : public ::testing::TestWithParam<RandomCase> {};

// Random operations, interleaved with undo, redo, saves and conflict checks: every undo and redo
// must reach exactly the state last seen at that place of the history, and at the end the whole
// history is walked down to the start and up to the end again.
TEST_P(RandomSequences, UndoneToTheStartAndRedoneToTheEnd)
{
    const RandomCase& c = GetParam();
    std::mt19937 rng(c.seed);
    const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    CoinPrompter coin(rng);

    State state = makeState(c.mode);
    fillFor(c.mode, state);
    ConfigEditor editor(state);
    CellEditor cells(editor, coin);
    EditCommands commands(editor, coin);
    editor.rebuildRoots();
    editor.rebuildAll();
    UndoHistory& history = editor.history();

    const auto look = [&] {
        Snapshot s;
        s.store = state.store();
        std::string error;
        encodeProject(state, s.file, error);
        s.tree = dumpTree(editor.tree());
        s.modified = state.flags.modified;
        s.flags = {state.flags.conflictChecked, state.flags.conflictPresent, state.flags.tcpSlaveActive};
        return s;
    };
    std::vector<Snapshot> seen{look()};  // seen[k]: the state after k steps, as last seen

    const char* const typed[] = {"1",    "5",  "9",    "255", "0",           "05",           "300",
                                 "2000", "1a", "4010", "f3",  "192.168.0.7", "192.168.0.20", "abc",
                                 ""};
    const char* const codes[] = {"1", "2", "3", "4", "5", "6", "15", "16"};
    std::ostringstream trail;
    size_t made = 0;  // steps made in the run, kept or cut off since
    // Where the test saved last; -1 once a new step has cut that state away.
    long savedAt = 0;
    const auto expectModified = [&] {
        return state.flags.modified == (static_cast<long>(history.position()) != savedAt);
    };
    for (int op = 0; op < 200; ++op) {
        std::vector<ItemId> items;
        for (ItemId root : editor.tree().roots()) {
            items.push_back(root);
            for (ItemId node : editor.tree().children(root)) {
                items.push_back(node);
                for (ItemId command : editor.tree().children(node))
                    items.push_back(command);
            }
        }
        const size_t before = history.position();
        const size_t kind = pick(14);
        trail << kind << ' ';
        switch (kind) {
        case 0:
        case 1: editor.selectItem(items[pick(items.size())]); break;
        case 2:
            if (cells.click(static_cast<int>(pick(17)), 1) == CellEditorKind::Edit)
                cells.setEditText(typed[pick(std::size(typed))]);
            cells.closeEditors();
            break;
        case 3:
            if (cells.click(static_cast<int>(pick(17)), 1) == CellEditorKind::Choice)
                cells.choiceSelected(static_cast<int>(pick(cells.choices().size())));
            cells.closeEditors();
            break;
        // The structural commands only where the window enables them.
        case 4:
            if (editor.enables().addNode)
                commands.addNode();
            break;
        case 5:
            if (editor.enables().deleteNode)
                commands.deleteNode();
            break;
        case 6:
            if (editor.enables().addCommand)
                commands.addCommand(codes[pick(std::size(codes))]);
            break;
        case 7:
            if (editor.enables().deleteCommand)
                commands.deleteCommand();
            break;
        case 8:
            if (commands.canCopy())
                commands.copyNode();
            break;
        case 13:
            if (commands.canPaste() && editor.enables().addNode)
                commands.pasteNode();
            break;
        case 9:
            if (!state.model.isKvs600en() && !state.flags.tcpSlaveActive)
                commands.computeAddresses();
            break;
        case 10:  // a conflict check, or a save
            if (pick(2) == 0) {
                state.flags.conflictChecked = true;
                state.flags.conflictPresent = pick(2) == 0;
                notifyChanged(state);
            } else {
                markUnmodified(state);
                savedAt = static_cast<long>(history.position());
            }
            break;
        case 11:
            if (editor.undo()) {
                ASSERT_TRUE(same(seen[history.position()], look(), false, false))
                    << "undo of " << history.redoName() << " after " << trail.str();
                ASSERT_TRUE(expectModified()) << trail.str();
                continue;
            }
            break;
        case 12:
            if (editor.redo()) {
                ASSERT_TRUE(same(seen[history.position()], look(), false, false))
                    << "redo of " << history.undoName() << " after " << trail.str();
                ASSERT_TRUE(expectModified()) << trail.str();
                continue;
            }
            break;
        }
        ASSERT_LE(history.position(), before + 1) << trail.str();
        ASSERT_GE(history.position(), before) << trail.str();
        if (history.position() == before + 1) {
            // A new step ends the redo branch.
            seen.resize(before + 1);
            seen.push_back(look());
            ++made;
            if (savedAt > static_cast<long>(before))
                savedAt = -1;
        } else {
            seen[before] = look();  // the same state, as seen now
        }
    }
    while (editor.undo()) {
        ASSERT_TRUE(same(seen[history.position()], look(), false, false)) << "at " << history.position();
        ASSERT_TRUE(expectModified());
    }
    EXPECT_EQ(history.position(), 0u);
    while (editor.redo()) {
        ASSERT_TRUE(same(seen[history.position()], look(), false, false)) << "at " << history.position();
        ASSERT_TRUE(expectModified());
    }
    EXPECT_EQ(history.position(), history.stepCount());
    EXPECT_GE(made, 10u) << "the sequence should edit more";
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequences,
                         ::testing::Values(RandomCase{1, Mode::Kvs600qt}, RandomCase{2, Mode::Kvs600qt},
                                           RandomCase{3, Mode::Kv610qt}, RandomCase{4, Mode::Type2},
                                           RandomCase{5, Mode::Type2}, RandomCase{6, Mode::Kv610qt}));

TEST(UndoModified, FollowsTheSavedState)
{
    Desk d(Mode::Kvs600qt);
    d.h.selectRoot(kRootEthernet);
    d.h.type(9, "2000");
    d.h.type(10, "100");
    markUnmodified(d.h.state());  // saved here
    d.h.type(9, "3000");
    EXPECT_TRUE(d.h.state().flags.modified);

    ASSERT_TRUE(d.h.editor().undo());
    EXPECT_FALSE(d.h.state().flags.modified);  // back at the saved state
    ASSERT_TRUE(d.h.editor().undo());
    EXPECT_TRUE(d.h.state().flags.modified);  // leaving it
    ASSERT_TRUE(d.h.editor().redo());
    EXPECT_FALSE(d.h.state().flags.modified);

    // A new step where the saved state was in the redo branch: no way back to it.
    ASSERT_TRUE(d.h.editor().undo());
    d.h.type(10, "200");
    EXPECT_FALSE(d.history().canRedo());
    ASSERT_TRUE(d.h.editor().undo());
    EXPECT_TRUE(d.h.state().flags.modified);
    ASSERT_TRUE(d.h.editor().undo());
    EXPECT_TRUE(d.h.state().flags.modified);
    EXPECT_FALSE(d.history().canUndo());
}

TEST(UndoModified, RefusedAndUnchangedValuesAreNoStep)
{
    Desk d(Mode::Kvs600qt);
    d.h.selectRoot(kRootEthernet);
    EXPECT_EQ(d.h.type(9, "299"), "1000");   // refused by its check
    EXPECT_EQ(d.h.type(9, "1000"), "1000");  // the value it holds
    d.h.selectNode(0, 1);
    d.h.prompter.answers.clear();
    EXPECT_EQ(d.h.type(0, "3"), "1");  // node 3 has this address at the same server
    d.h.choose(2, "开启");             // the status it has
    EXPECT_EQ(d.history().stepCount(), 0u);
    EXPECT_FALSE(d.history().canUndo());
    // Nothing was stored, so nothing is unsaved.
    EXPECT_FALSE(d.h.state().flags.modified);

    // After a real edit, a refused one keeps Modified set (it does not clear it either).
    EXPECT_EQ(d.h.type(0, "7"), "7");
    ASSERT_TRUE(d.h.state().flags.modified);
    EXPECT_EQ(d.h.type(0, "3"), "7");
    EXPECT_TRUE(d.h.state().flags.modified);
    EXPECT_EQ(d.history().stepCount(), 1u);
}

TEST(UndoHistoryClears, OnNewOpenAndUpload)
{
    Desk d(Mode::Kvs600qt);
    d.h.selectRoot(kRootEthernet);
    d.h.type(9, "2000");
    ASSERT_TRUE(d.history().canUndo());
    clearEditHistory(d.h.state());  // what the link calls after an upload
    EXPECT_FALSE(d.history().canUndo());
    EXPECT_TRUE(d.h.state().flags.modified);
    EXPECT_FALSE(d.history().atSavedState());  // the upload is not in a file

    d.h.type(9, "3000");
    d.h.editor().rebuildAll();  // a store filled from elsewhere and shown
    EXPECT_FALSE(d.history().canUndo());

    d.h.selectRoot(kRootEthernet);
    d.h.type(9, "4000");
    d.h.state().flags.modified = false;  // a new document
    d.h.editor().firstViewUpdate();
    EXPECT_FALSE(d.history().canUndo());
    EXPECT_TRUE(d.history().atSavedState());
}

TEST(UndoConflictFlags, FollowTheStateTheyWereFoundFor)
{
    Desk d(Mode::Kv610qt);
    d.select(0, 0, 1);
    d.h.type(4, "1a");  // clears the verdict
    EXPECT_FALSE(d.h.state().flags.conflictChecked);
    d.h.state().flags.conflictChecked = true;  // the check ran on the new address and found one
    d.h.state().flags.conflictPresent = true;
    ASSERT_TRUE(d.h.editor().undo());
    EXPECT_FALSE(d.h.state().flags.conflictChecked);  // never checked before the step
    EXPECT_FALSE(d.h.state().flags.conflictPresent);
    ASSERT_TRUE(d.h.editor().redo());
    EXPECT_TRUE(d.h.state().flags.conflictChecked);
    EXPECT_TRUE(d.h.state().flags.conflictPresent);
}

TEST(UndoTree, KeepsTheItemsThatDidNotChange)
{
    Desk d(Mode::Kvs600qt);
    const ItemId first = d.h.tree().findNode(0, 1);
    const ItemId serial = d.h.tree().findNode(1, 1);
    d.select(0, 3);
    d.commands.deleteNode();
    ASSERT_TRUE(d.h.editor().undo());
    // Only the run of items that changed is replaced; views keep the rest.
    EXPECT_EQ(d.h.tree().findNode(0, 1), first);
    EXPECT_EQ(d.h.tree().findNode(1, 1), serial);
    EXPECT_EQ(d.h.tree().selected(), d.h.tree().findNode(0, 3));

    d.select(0, 2);
    d.h.type(0, "6");
    const ItemId renamed = d.h.tree().findNode(0, 2);
    ASSERT_TRUE(d.h.editor().undo());
    EXPECT_EQ(d.h.tree().findNode(0, 2), renamed);
    EXPECT_EQ(d.h.tree().label(renamed), "节点-192.168.0.21-2");
}

}  // namespace
}  // namespace tk880::test
