#include "EditorFixtures.h"

#include "editor/TreeLabels.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tk880 {
namespace {

using test::addCommand;
using test::addNode;
using test::dumpTree;
using test::makeState;
using test::Mode;

// Records what a view mirroring the tree would be told.
struct RecordingObserver : TreeObserver {
    int resets = 0;
    // Lists of ids rather than counters, so that a test can check which items were reported, in
    // which order, and whether one was reported twice.
    std::vector<ItemId> inserted, removing, changed, selections;
    void treeReset() override { ++resets; }
    void itemInserted(ItemId id) override { inserted.push_back(id); }
    void itemRemoving(ItemId id) override { removing.push_back(id); }
    void itemChanged(ItemId id) override { changed.push_back(id); }
    void selectionChanged(ItemId id) override { selections.push_back(id); }
};

struct RootsCase {
    const char* name;
    Mode mode;
    const char* roots;
    const char* fieldbus;              // label of the remembered fieldbus root ("" = none)
    std::array<const char*, 4> ports;  // labels of the remembered port roots
};

void PrintTo(const RootsCase& c, std::ostream* os)
{
    *os << c.name;
}

class RebuildRootsTest : public ::testing::TestWithParam<RootsCase> {};

TEST_P(RebuildRootsTest, InsertsTheRootsOfTheModeAndRemembersThem)
{
    const RootsCase& c = GetParam();
    State state = makeState(c.mode);
    ConfigTree tree;
    // A leftover root: if rebuildRoots appended instead of replacing, the dump would begin with
    // "old".
    tree.insertRoot("old");
    // Set beforehand so that the expected false can only come from rebuildRoots.
    state.flags.selectionValid = true;
    tree.rebuildRoots(state.model, state.flags);

    EXPECT_EQ(dumpTree(tree), c.roots);
    EXPECT_FALSE(state.flags.selectionValid);
    EXPECT_EQ(tree.label(tree.fieldbusRoot()), c.fieldbus);
    // All four ports are asked in each mode, so a handle that should not exist shows up as a label
    // where the row expects none.
    for (int port = 0; port < 4; ++port)
        EXPECT_EQ(tree.label(tree.portRoot(port)), c.ports[port]) << "port " << port;
}

// The lambda at the end turns the row name into the test name. GoogleTest needs these names to be
// unique within the suite and to consist of letters, digits or underscores, so a new row must
// follow that.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, RebuildRootsTest,
    ::testing::Values(
        RootsCase{"Type0", Mode::Type0, "现场总线;子网", "现场总线", {"子网", "", "", ""}},
        RootsCase{"Type1", Mode::Type1, "现场总线;子网", "现场总线", {"子网", "", "", ""}},
        RootsCase{"Type2", Mode::Type2, "子网1;子网2;子网3;子网4", "", {"子网1", "子网2", "子网3", "子网4"}},
        RootsCase{"Type3", Mode::Type3, "现场总线;子网", "现场总线", {"子网", "", "", ""}},
        RootsCase{"Kv610qt", Mode::Kv610qt, "现场总线;以太网", "现场总线", {"以太网", "", "", ""}},
        RootsCase{"Kvs600qt", Mode::Kvs600qt, "现场总线;以太网;串口", "现场总线", {"以太网", "串口", "", ""}},
        RootsCase{"Kvs600en", Mode::Kvs600en, "现场总线;以太网", "现场总线", {"以太网", "", "", ""}}),
    [](const auto& test) { return std::string(test.param.name); });

// The first rebuildRoots gives the tree something to lose. The second, with a type that has no
// roots defined, must leave the items and the port handle alone and still clear selectionValid.
TEST(RebuildRoots, UnknownDeviceTypeLeavesTheTreeButClearsSelectionValid)
{
    State state = makeState(Mode::Type0);
    ConfigTree tree;
    tree.rebuildRoots(state.model, state.flags);
    state.model.deviceType = 9;
    state.flags.selectionValid = true;
    tree.rebuildRoots(state.model, state.flags);
    EXPECT_EQ(dumpTree(tree), "现场总线;子网");
    EXPECT_EQ(tree.label(tree.portRoot(0)), "子网");
    EXPECT_FALSE(state.flags.selectionValid);
}

// setup fills the store before the tree is built. The expected dump is a std::string, since many
// rows compose it from kTwoNodes at run time.
struct RebuildCase {
    const char* name;
    Mode mode;
    std::function<void(State&)> setup;
    std::string tree;
};

void PrintTo(const RebuildCase& c, std::ostream* os)
{
    *os << c.name;
}

class RebuildAllTest : public ::testing::TestWithParam<RebuildCase> {};

// Two nodes on port `port`, commands 1 and 3 on node 1 and command 2 on node 2.
void twoNodes(State& state, int port, const char* protocol)
{
    state.store().ports[port][Slot::Protocol] = protocol;
    addNode(state, port, "节点1");
    addNode(state, port, "节点2");
    // Commands are numbered by their position in the port, not in the node. With the order 1, 2, 1
    // of nodes, node 1 shows numbers 1 and 3, so numbering per node or listing in store order
    // would both fail the comparison.
    addCommand(state, port, 1, "3");
    addCommand(state, port, 2, "16");
    addCommand(state, port, 1, "1");
}

TEST_P(RebuildAllTest, ShowsNodesAndCommandsOfThePortsThatCarryThem)
{
    const RebuildCase& c = GetParam();
    State state = makeState(c.mode);
    c.setup(state);
    ConfigTree tree;
    // Needed for the Kvs600en row: rebuildAll keeps the items it finds for that model, so its
    // roots have to come from here.
    tree.rebuildRoots(state.model, state.flags);
    tree.rebuildAll(state.model, state.flags, state.store());
    EXPECT_EQ(dumpTree(tree), c.tree);
    // A plain rebuild does not keep the user's place: it selects the first root and leaves the
    // roots collapsed.
    EXPECT_EQ(tree.selected(), tree.firstRoot());
    for (ItemId id : tree.roots())
        EXPECT_FALSE(tree.isExpanded(id));
}

// How dumpTree writes what twoNodes stores: codes 3, 1 and 16 appear as their labels, and the
// number in brackets is the node's or command's own.
const std::string kTwoNodes = "节点1(1)[读保持寄存器(1);读线圈状态(3)];节点2(2)[预置多个寄存器(2)]";

// The bracket follows the last label in before, so the nodes belong to that root: roots("子网1", x)
// gives "子网1[x]", and in "现场总线;子网" they go under 子网.
std::string roots(const std::string& before, const std::string& port, const std::string& after = "")
{
    return before + "[" + port + "]" + after;
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, RebuildAllTest,
    ::testing::Values(
        // Serial types show port 0 only while it is a Modbus master; the reset leaves it at TCP master.
        RebuildCase{"Type0ResetProtocol", Mode::Type0, [](State& s) { twoNodes(s, 0, "Modbus TCP主站"); },
                    "现场总线;子网"},
        RebuildCase{"Type0Master", Mode::Type0, [](State& s) { twoNodes(s, 0, "Modbus主站"); },
                    roots("现场总线;子网", kTwoNodes)},
        RebuildCase{"Type1Master", Mode::Type1, [](State& s) { twoNodes(s, 0, "Modbus主站"); },
                    roots("现场总线;子网", kTwoNodes)},
        RebuildCase{"Type3Slave", Mode::Type3, [](State& s) { twoNodes(s, 0, "Modbus从站"); },
                    "现场总线;子网"},
        RebuildCase{"Type2SomePorts", Mode::Type2,
                    [](State& s) {
                        twoNodes(s, 0, "Modbus主站");
                        twoNodes(s, 1, "Modbus从站");
                        twoNodes(s, 3, "Modbus主站");
                    },
                    (roots("子网1", kTwoNodes) + ";子网2;子网3;" + roots("子网4", kTwoNodes))},
        RebuildCase{"Kvs600qtBothPorts", Mode::Kvs600qt,
                    [](State& s) {
                        twoNodes(s, 0, "Modbus TCP主站");
                        // Port 1 is filled under "串口" whatever its own protocol.
                        twoNodes(s, 1, "Modbus从站");
                    },
                    (roots("现场总线;以太网", kTwoNodes) + ";" + roots("串口", kTwoNodes))},
        RebuildCase{"Kvs600qtTcpSlave", Mode::Kvs600qt,
                    [](State& s) {
                        twoNodes(s, 0, "Modbus TCP从站");
                        twoNodes(s, 1, "Modbus主站");
                    },
                    "现场总线;以太网"},
        RebuildCase{"Kv610qtSkipsPort1", Mode::Kv610qt,
                    [](State& s) {
                        twoNodes(s, 0, "Modbus TCP主站");
                        twoNodes(s, 1, "Modbus主站");
                    },
                    roots("现场总线;以太网", kTwoNodes)},
        RebuildCase{"Kvs600qtPort0SerialMaster", Mode::Kvs600qt,
                    [](State& s) {
                        twoNodes(s, 0, "Modbus主站");
                        twoNodes(s, 1, "Modbus主站");
                    },
                    roots("现场总线;以太网", kTwoNodes)},
        RebuildCase{"Kvs600qtEip", Mode::Kvs600qt, [](State& s) { twoNodes(s, 0, "EtherNet/IP从站"); },
                    "现场总线;以太网"},
        RebuildCase{"Kvs600enKeepsRoots", Mode::Kvs600en, [](State& s) { twoNodes(s, 0, "Modbus TCP主站"); },
                    "现场总线;以太网"},
        RebuildCase{"SkipsUnknownCommands", Mode::Type0,
                    [](State& s) {
                        s.store().ports[0][Slot::Protocol] = "Modbus主站";
                        addNode(s, 0, "节点1");
                        addCommand(s, 0, 1, "7");  // unknown function code
                        addCommand(s, 0, 0, "3");  // no node
                        addCommand(s, 0, 2, "3");  // beyond NodeCount
                        addCommand(s, 0, 1, "15");
                    },
                    "现场总线;子网[节点1(1)[写多个线圈(4)]]"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RebuildAll, KeepsItemsForEthernetIpModelAndStillRefillsTheGrid)
{
    State state = makeState(Mode::Kvs600en);
    ConfigTree tree;
    RecordingObserver observer;
    tree.addObserver(&observer);
    tree.rebuildRoots(state.model, state.flags);
    // Ids are not reused, so finding the same id after the rebuild shows that the item was kept
    // and not made anew.
    const ItemId first = tree.firstRoot();
    tree.select(first);
    state.flags.selectionValid = true;
    // Drops the report caused by the select above, leaving the list to what rebuildAll sends.
    observer.selections.clear();

    tree.rebuildAll(state.model, state.flags, state.store());
    EXPECT_EQ(tree.firstRoot(), first) << "items kept";
    EXPECT_FALSE(state.flags.selectionValid);
    // The selected item is the same, yet it must be reported again: a grid that fills itself on
    // selectionChanged would otherwise keep showing old values. A plain select() of the same item
    // stays silent.
    EXPECT_EQ(observer.selections, std::vector<ItemId>{first}) << "selection reported again";
}

TEST(RebuildAll, RecordsTcpSlaveActiveFromPort0)
{
    struct Case {
        const char* protocol;
        bool before;
        bool after;
    };
    // A TCP master on port 0 clears the flag and a TCP slave sets it. The other two protocols must
    // leave it as it was, which is why EtherNet/IP appears with both starting values.
    for (const Case& c : {Case{"Modbus TCP主站", true, false}, Case{"Modbus TCP从站", false, true},
                          Case{"EtherNet/IP从站", true, true}, Case{"EtherNet/IP从站", false, false},
                          Case{"Modbus主站", true, true}}) {
        for (Mode mode : {Mode::Type0, Mode::Kv610qt, Mode::Kvs600en}) {
            State state = makeState(mode);
            state.store().ports[0][Slot::Protocol] = c.protocol;
            state.flags.tcpSlaveActive = c.before;
            ConfigTree tree;
            // Called on an empty tree without rebuildRoots: recording the flag does not depend on
            // existing items, nor on the model, as Kvs600en is among the modes.
            tree.rebuildAll(state.model, state.flags, state.store());
            EXPECT_EQ(state.flags.tcpSlaveActive, c.after) << c.protocol << " " << c.before;
        }
    }
}

TEST(RebuildAll, TellsObserversOnceAndSelectsTheFirstRoot)
{
    State state = makeState(Mode::Kvs600qt);
    twoNodes(state, 0, "Modbus TCP主站");
    ConfigTree tree;
    RecordingObserver observer;
    tree.addObserver(&observer);
    // One reset stands for the whole rebuild. Reporting the items one by one as well would make a
    // mirroring view add them twice.
    tree.rebuildAll(state.model, state.flags, state.store());
    EXPECT_EQ(observer.resets, 1);
    EXPECT_TRUE(observer.inserted.empty());
    EXPECT_EQ(observer.selections, std::vector<ItemId>{tree.firstRoot()});
    // Three roots, two nodes and three commands; port 1 has no data, so 串口 adds just its root.
    EXPECT_EQ(tree.itemCount(), 3u + 2u + 3u);
}

TEST(RebuildAll, KeepingThePlaceFallsBackToWhatIsLeft)
{
    State state = makeState(Mode::Kvs600qt);
    twoNodes(state, 0, "Modbus TCP主站");
    ConfigTree tree;
    tree.rebuildAll(state.model, state.flags, state.store());
    tree.setExpanded(tree.portRoot(0), true);
    tree.setExpanded(tree.findNode(0, 1), true);
    tree.select(tree.findCommand(0, 3));  // under node 1

    struct Step {
        const char* name;
        std::function<void(CONFIG&)> change;
        std::function<ItemId(const ConfigTree&)> selected;
        bool node1Expanded;
    };
    const Step steps[] = {
        {"same store", [](CONFIG&) {}, [](const ConfigTree& t) { return t.findCommand(0, 3); }, true},
        // The command went: its node is selected, and stays expanded.
        {"command gone", [](CONFIG& p) { p.commandCount = 2; },
         [](const ConfigTree& t) { return t.findNode(0, 1); }, true},
        // The node went too: its root.
        {"node gone",
         [](CONFIG& p) {
             p.nodeCount = 0;
             p.commandCount = 0;
         },
         [](const ConfigTree& t) { return t.portRoot(0); }, false},
    };
    for (const Step& step : steps) {
        step.change(state.store().ports[0]);
        RecordingObserver observer;
        tree.addObserver(&observer);
        tree.rebuildAllKeepingPlace(state.model, state.flags, state.store());
        tree.removeObserver(&observer);
        EXPECT_EQ(tree.selected(), step.selected(tree)) << step.name;
        EXPECT_TRUE(tree.isExpanded(tree.portRoot(0))) << step.name;
        EXPECT_EQ(tree.isExpanded(tree.findNode(0, 1)), step.node1Expanded) << step.name;
        EXPECT_FALSE(tree.isExpanded(tree.findNode(0, 2))) << step.name;
        EXPECT_EQ(observer.resets, 1) << step.name << ": one reset, the expansion inside it";
        EXPECT_TRUE(observer.changed.empty()) << step.name;
    }
}

TEST(RebuildAll, MaximalPortsOfTheFourSubnetType)
{
    State state = makeState(Mode::Type2);
    for (int port = 0; port < 4; ++port) {
        state.store().ports[port][Slot::Protocol] = "Modbus主站";
        for (int n = 0; n < 36; ++n)
            addNode(state, port, "新节点");
        // Spreads the 128 commands over the 36 nodes in turn, so nodes 1 to 20 get four and the
        // others three.
        for (int j = 0; j < kMaxCommands; ++j)
            addCommand(state, port, j % 36 + 1, "4");
    }
    ConfigTree tree;
    tree.rebuildAll(state.model, state.flags, state.store());
    // 4 roots, 144 nodes and 512 commands make 660 items.
    EXPECT_EQ(tree.itemCount(), 4u + 4u * 36u + 4u * 128u);
    EXPECT_EQ(tree.data(tree.findCommand(3, 128)), 128);
    // Command 128 is stored at j = 127, and 127 % 36 + 1 is 20, the same as 128 % 36. The
    // conditional covers multiples of 36, which belong to node 36 and not to node 0.
    EXPECT_EQ(tree.parent(tree.findCommand(3, 128)), tree.findNode(3, 128 % 36 == 0 ? 36 : 128 % 36));
}

TEST(Identify, KindPortAndNumberOfEveryItem)
{
    State state = makeState(Mode::Kvs600qt);
    twoNodes(state, 0, "Modbus TCP主站");
    twoNodes(state, 1, "Modbus主站");
    // A node whose name equals a root label is still a node.
    state.store().ports[1].nodes[1].name = "以太网";
    ConfigTree tree;
    tree.rebuildAll(state.model, state.flags, state.store());

    // What identify() must give for one item: ports count from 0, nodes and commands from 1. A
    // number of 0 goes with roots and a port of -1 with the fieldbus or no item.
    struct Expect {
        ItemId id;
        ItemKind kind;
        int port;
        int number;
        const char* root;
    };
    const std::vector<Expect> cases = {
        {tree.fieldbusRoot(), ItemKind::Fieldbus, -1, 0, "现场总线"},
        {tree.portRoot(0), ItemKind::Port, 0, 0, "以太网"},
        {tree.portRoot(1), ItemKind::Port, 1, 0, "串口"},
        {tree.findNode(0, 2), ItemKind::Node, 0, 2, "以太网"},
        {tree.findNode(1, 2), ItemKind::Node, 1, 2, "串口"},
        {tree.findCommand(0, 3), ItemKind::Command, 0, 3, "以太网"},
        {tree.findCommand(1, 2), ItemKind::Command, 1, 2, "串口"},
        {kNoItem, ItemKind::None, -1, 0, ""},
    };
    for (const Expect& e : cases) {
        const ItemRef ref = tree.identify(e.id);
        EXPECT_EQ(ref.kind, e.kind) << e.root << " " << e.number;
        EXPECT_EQ(ref.port, e.port) << e.root << " " << e.number;
        EXPECT_EQ(ref.number, e.number) << e.root;
        EXPECT_EQ(ref.rootLabel, e.root);
    }
    EXPECT_EQ(tree.label(tree.findNode(1, 2)), "以太网");

    // Subnet labels of the four-port type map to their ports.
    State type2 = makeState(Mode::Type2);
    // Replaces the items of the first State, so the ids collected in cases must not be used from
    // here on.
    tree.rebuildRoots(type2.model, type2.flags);
    for (int port = 0; port < 4; ++port) {
        const ItemRef ref = tree.identify(tree.roots()[port]);
        EXPECT_EQ(ref.kind, ItemKind::Port);
        EXPECT_EQ(ref.port, port);
    }
    // A root that is not one of the labels is nothing.
    EXPECT_EQ(tree.identify(tree.insertRoot("其他")).kind, ItemKind::None);
}

TEST(TreeStructure, RemovingAnItemDropsItsChildrenHandlesAndSelection)
{
    State state = makeState(Mode::Kvs600qt);
    twoNodes(state, 0, "Modbus TCP主站");
    ConfigTree tree;
    tree.rebuildAll(state.model, state.flags, state.store());
    RecordingObserver observer;
    tree.addObserver(&observer);

    const ItemId node1 = tree.findNode(0, 1);
    const ItemId command3 = tree.findCommand(0, 3);
    // Selects a child of the item about to be removed, so the selection can only be cleared if
    // removal looks at descendants too.
    tree.select(command3);
    EXPECT_TRUE(tree.removeItem(node1));
    // Only the removed node is announced, not its commands; a view has to drop the subtree by
    // itself.
    EXPECT_EQ(observer.removing, std::vector<ItemId>{node1});
    EXPECT_FALSE(tree.contains(node1));
    EXPECT_FALSE(tree.contains(command3));
    EXPECT_EQ(tree.selected(), kNoItem);
    EXPECT_EQ(tree.findCommand(0, 3), kNoItem);
    EXPECT_EQ(dumpTree(tree), "现场总线;以太网[节点2(2)[预置多个寄存器(2)]];串口");
    EXPECT_FALSE(tree.removeItem(node1));

    // New ids never repeat removed ones, so a stale handle cannot name a new item.
    const ItemId added = tree.insertChild(tree.portRoot(0), 0, "新节点", 3);
    EXPECT_NE(added, node1);
    // Position 0 puts the new item ahead of node 2, which is still there.
    EXPECT_EQ(tree.children(tree.portRoot(0)).front(), added);
    EXPECT_EQ(observer.inserted, std::vector<ItemId>{added});

    const ItemId serial = tree.portRoot(1);
    // Removing a port root must also clear the remembered handle, or portRoot(1) would return an
    // id that names nothing.
    tree.removeItem(serial);
    EXPECT_EQ(tree.portRoot(1), kNoItem);

    tree.rebuildRoots(state.model, state.flags);
    EXPECT_FALSE(tree.contains(added));
    // The parent went with the rebuild, so nothing is added and the caller gets kNoItem.
    EXPECT_EQ(tree.appendChild(added, "x", 1), kNoItem);
}

TEST(TreeStructure, SelectionNotifiesOnlyOnChange)
{
    State state = makeState(Mode::Type0);
    ConfigTree tree;
    tree.rebuildRoots(state.model, state.flags);
    // Attached after rebuildRoots, so that only the select calls below are recorded.
    RecordingObserver observer;
    tree.addObserver(&observer);
    const ItemId a = tree.roots()[0];
    const ItemId b = tree.roots()[1];
    tree.select(a);
    tree.select(a);
    tree.select(b);
    tree.select(12345);  // unknown: ignored
    EXPECT_EQ(observer.selections, (std::vector<ItemId>{a, b}));
    EXPECT_EQ(tree.selected(), b);
}

TEST(TreeLabels, FunctionCodesAndPorts)
{
    EXPECT_EQ(functionCodeLabel("1"), "读线圈状态");
    EXPECT_EQ(functionCodeLabel("2"), "读输入状态");
    EXPECT_EQ(functionCodeLabel("4"), "读输入寄存器");
    EXPECT_EQ(functionCodeLabel("5"), "写单个线圈");
    EXPECT_EQ(functionCodeLabel("6"), "预置单个寄存器");
    // Codes are matched as text, so "03" has no label although it has the same numeric value as
    // "3".
    EXPECT_EQ(functionCodeLabel("03"), "");
    EXPECT_EQ(functionCodeLabel("0"), "");
    // The label counts from 1 and the port from 0. The fieldbus label is a root label without a
    // port, hence nullopt and not 0, which would mean the first port.
    EXPECT_EQ(portOfRootLabel("子网3"), 2);
    EXPECT_EQ(portOfRootLabel("现场总线"), std::nullopt);
    EXPECT_TRUE(isRootLabel("现场总线"));
    EXPECT_FALSE(isRootLabel("新节点"));
}

}  // namespace
}  // namespace tk880
