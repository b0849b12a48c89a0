// A click on a property-grid cell: which editor it opens, with which choices, and the help text.

#include "CellTestSupport.h"

#include "editor/CellRules.h"
#include "model/StoreTexts.h"

#include <functional>

// The tables of this file are laid out by hand, one case or row a line.
// clang-format off

namespace tk880::test {
namespace {

// Names the tree item a probe selects. For Node and Command, run() adds one node and one command
// first, so that the selection has something to land on.
enum class Item { Fieldbus, Port, Node, Command };

// One click and the editor it should open. The table fills the fields by position, so a new field
// belongs at the end with a default, as fc has. That field matters only to Node and Command
// probes, since the others add no command. An empty setup leaves the port as the harness made it.
struct Probe {
    Mode mode;
    Item item;
    int port;
    std::function<void(CONFIG&)> setup;  // applied to the port before the tree is built
    int row;
    char expect;  // 'N' nothing, 'C' choice box, 'E' edit box
    const char* fc = "3";
};

void protocol(CONFIG& c, std::string_view p) { c[Slot::Protocol] = std::string(p); }
// Builds a setup that writes a single slot. Slot and value are captured by copy because the lambda
// is stored in the probe table and runs long after this call has returned.
auto with(Slot slot, std::string value)
{
    return [slot, value](CONFIG& c) { c[slot] = value; };
}
// Builds a setup that writes the protocol first and then applies a further one, so the second can
// change a slot on top of the chosen protocol. The protocol is kept as a view and copied only when
// the setup runs, so the text passed in has to outlive the probe.
auto proto(std::string_view p, std::function<void(CONFIG&)> more = {})
{
    return [p, more](CONFIG& c) {
        protocol(c, p);
        // Calling an empty std::function throws, and most users of proto() pass no second setup.
        if (more)
            more(c);
    };
}

// Plays one probe from start to end and returns the editor that the click opened. Each probe gets
// a harness of its own, so no selection, open editor or changed slot carries over to the next. The
// steps depend on each other: fill the store, rebuild the tree from it, select an item, click.
CellEditorKind run(const Probe& probe)
{
    CellHarness h(probe.mode);
    if (probe.setup)
        probe.setup(h.port(probe.port));
    if (probe.item == Item::Node || probe.item == Item::Command) {
        // The setup has already run at this point. A probe that switches off the status of
        // nodes[0] therefore relies on addNode leaving that field as it finds it.
        const int node = addNode(h.state(), probe.port, "节点-1", "1");
        addCommand(h.state(), probe.port, node, probe.fc);
    }
    // Must come after the last change to the store and before the selection, or the node and
    // command just added would not be in the tree.
    h.rebuild();
    switch (probe.item) {
    case Item::Fieldbus: h.selectRoot(kRootFieldbus); break;
    // The label is looked up in the tree instead of being spelled out, since the same probe code
    // serves ports that carry different labels.
    case Item::Port: h.selectRoot(h.tree().label(h.tree().portRoot(probe.port))); break;
    case Item::Node: h.selectNode(probe.port, 1); break;
    case Item::Command: h.selectCommand(probe.port, 1); break;
    }
    return h.click(probe.row);
}

// Shortens the editor kind to the letter used in the table. Anything that is neither a list nor an
// edit box counts as N.
char code(CellEditorKind k)
{
    return k == CellEditorKind::Choice ? 'C' : k == CellEditorKind::Edit ? 'E' : 'N';
}

using text::kOff;
using text::kOn;

// Checks for each item and mode which rows open a list, an edit box or nothing. The same row can
// mean different things: row 7 of a TCP master opens nothing, and once the port is a TCP slave it
// opens a list.
TEST(CellClick, EditorOfEveryKindOfCell)
{
    const auto nodeOff = [](CONFIG& c) { c.nodes[0].statusEnabled = "关闭"; };
    // The serial gateways start with a TCP protocol from the reset, under which rows 1 and 9 stay
    // closed on Type1. Probes of the master's rows therefore have to set this protocol first.
    const auto master = proto(text::kModbusMaster);
    // Many probes come in pairs that differ in one setting, which shows that this setting decides
    // the editor. Row 10 of a serial master opens an edit box only in the pulse output mode, and
    // row 2 of a TCP master closes under DHCP. EtherNet/IP differs there: its row 2 stays
    // editable. For commands the function code decides: row 7 is a list for code 3 and closed for
    // code 1, while row 5 is an edit box for code 1 and closed for code 4.
    const Probe probes[] = {
        // Fieldbus side.
        {Mode::Kv610qt, Item::Fieldbus, 0, {}, 3, 'C'},
        {Mode::Kv610qt, Item::Fieldbus, 0, {}, 0, 'N'},
        {Mode::Kv610qt, Item::Fieldbus, 0, {}, 1, 'N'},
        {Mode::Kvs600en, Item::Fieldbus, 0, {}, 1, 'E'},
        {Mode::Kvs600en, Item::Fieldbus, 0, {}, 2, 'E'},
        {Mode::Kvs600en, Item::Fieldbus, 0, {}, 3, 'N'},
        {Mode::Type0, Item::Fieldbus, 0, {}, 0, 'N'},
        {Mode::Type1, Item::Fieldbus, 0, {}, 1, 'N'},
        {Mode::Type3, Item::Fieldbus, 0, {}, 3, 'N'},
        // Ethernet port, Modbus TCP master.
        {Mode::Kv610qt, Item::Port, 0, {}, 0, 'C'},
        {Mode::Kv610qt, Item::Port, 0, {}, 1, 'C'},
        {Mode::Kv610qt, Item::Port, 0, {}, 2, 'E'},
        {Mode::Kv610qt, Item::Port, 0, with(Slot::TcpMasterIpMode, "DHCP"), 2, 'N'},
        {Mode::Kv610qt, Item::Port, 0, with(Slot::TcpMasterIpMode, "BOOTP"), 4, 'N'},
        {Mode::Kv610qt, Item::Port, 0, {}, 5, 'N'},
        {Mode::Kv610qt, Item::Port, 0, {}, 7, 'N'},
        {Mode::Kv610qt, Item::Port, 0, {}, 8, 'N'},
        {Mode::Kv610qt, Item::Port, 0, {}, 9, 'E'},
        {Mode::Kv610qt, Item::Port, 0, {}, 10, 'E'},
        {Mode::Kv610qt, Item::Port, 0, {}, 11, 'C'},
        {Mode::Kv610qt, Item::Port, 0, {}, 12, 'N'},
        {Mode::Kv610qt, Item::Port, 0, {}, 13, 'N'},
        // Ethernet port, Modbus TCP slave.
        {Mode::Kv610qt, Item::Port, 0, proto(text::kTcpSlave), 7, 'C'},
        {Mode::Kv610qt, Item::Port, 0, proto(text::kTcpSlave), 8, 'N'},
        {Mode::Kv610qt, Item::Port, 0, proto(text::kTcpSlave, with(Slot::TcpSlaveCheckUnitId, "开启")), 8, 'E'},
        {Mode::Kv610qt, Item::Port, 0, proto(text::kTcpSlave), 9, 'N'},
        {Mode::Kv610qt, Item::Port, 0, proto(text::kTcpSlave), 13, 'C'},
        {Mode::Kv610qt, Item::Port, 0, proto(text::kTcpSlave), 14, 'C'},
        {Mode::Kv610qt, Item::Port, 0, proto(text::kTcpSlave), 15, 'E'},
        {Mode::Kv610qt, Item::Port, 0, proto(text::kTcpSlave), 16, 'E'},
        {Mode::Kvs600qt, Item::Port, 0, proto(text::kTcpSlave), 14, 'N'},
        {Mode::Kvs600qt, Item::Port, 0, proto(text::kTcpSlave), 15, 'N'},
        // The KVS-600QT's serial port.
        {Mode::Kvs600qt, Item::Port, 1, {}, 0, 'N'},
        {Mode::Kvs600qt, Item::Port, 1, {}, 1, 'C'},
        {Mode::Kvs600qt, Item::Port, 1, {}, 2, 'N'},
        {Mode::Kvs600qt, Item::Port, 1, {}, 3, 'C'},
        {Mode::Kvs600qt, Item::Port, 1, {}, 5, 'N'},
        {Mode::Kvs600qt, Item::Port, 1, {}, 6, 'N'},
        {Mode::Kvs600qt, Item::Port, 1, {}, 7, 'E'},
        {Mode::Kvs600qt, Item::Port, 1, {}, 9, 'C'},
        {Mode::Kvs600qt, Item::Port, 1, {}, 10, 'N'},
        {Mode::Kvs600qt, Item::Port, 1, with(Slot::MasterOutputMode, "脉冲输出"), 10, 'E'},
        {Mode::Kvs600qt, Item::Port, 1, {}, 11, 'E'},
        {Mode::Kvs600qt, Item::Port, 1, {}, 12, 'C'},
        // EtherNet/IP.
        {Mode::Kvs600en, Item::Port, 0, {}, 0, 'N'},
        {Mode::Kvs600en, Item::Port, 0, {}, 1, 'C'},
        {Mode::Kvs600en, Item::Port, 0, with(Slot::EipIpMode, "DHCP"), 2, 'E'},
        {Mode::Kvs600en, Item::Port, 0, {}, 5, 'N'},
        {Mode::Kvs600en, Item::Port, 0, {}, 7, 'E'},
        {Mode::Kvs600en, Item::Port, 0, {}, 12, 'E'},
        {Mode::Kvs600en, Item::Port, 0, {}, 13, 'C'},
        {Mode::Kvs600en, Item::Port, 0, {}, 14, 'C'},
        {Mode::Kvs600en, Item::Port, 0, {}, 15, 'N'},
        // Nodes.
        {Mode::Kv610qt, Item::Node, 0, {}, 0, 'E'},
        {Mode::Kv610qt, Item::Node, 0, {}, 1, 'E'},
        {Mode::Kv610qt, Item::Node, 0, {}, 2, 'C'},
        {Mode::Kv610qt, Item::Node, 0, {}, 3, 'E'},
        {Mode::Kv610qt, Item::Node, 0, {}, 4, 'E'},
        {Mode::Kv610qt, Item::Node, 0, nodeOff, 3, 'N'},
        {Mode::Kv610qt, Item::Node, 0, nodeOff, 4, 'N'},
        {Mode::Kv610qt, Item::Node, 0, {}, 5, 'N'},
        {Mode::Kvs600qt, Item::Node, 1, {}, 0, 'E'},
        {Mode::Kvs600qt, Item::Node, 1, {}, 1, 'C'},
        {Mode::Kvs600qt, Item::Node, 1, {}, 2, 'E'},
        {Mode::Kvs600qt, Item::Node, 1, {}, 3, 'E'},
        {Mode::Kvs600qt, Item::Node, 1, {}, 4, 'N'},
        {Mode::Kvs600qt, Item::Node, 1, nodeOff, 2, 'N'},
        // Commands.
        {Mode::Kv610qt, Item::Command, 0, {}, 0, 'N', "3"},
        {Mode::Kv610qt, Item::Command, 0, {}, 1, 'N', "3"},
        {Mode::Kv610qt, Item::Command, 0, {}, 2, 'E', "3"},
        {Mode::Kv610qt, Item::Command, 0, {}, 3, 'E', "3"},
        {Mode::Kv610qt, Item::Command, 0, {}, 4, 'E', "3"},
        {Mode::Kv610qt, Item::Command, 0, {}, 5, 'N', "4"},
        {Mode::Kv610qt, Item::Command, 0, {}, 5, 'E', "1"},
        {Mode::Kv610qt, Item::Command, 0, {}, 6, 'N', "16"},
        {Mode::Kv610qt, Item::Command, 0, {}, 7, 'C', "3"},
        {Mode::Kv610qt, Item::Command, 0, {}, 7, 'N', "1"},
        {Mode::Kv610qt, Item::Command, 0, {}, 3, 'N', "6"},
        {Mode::Kv610qt, Item::Command, 0, {}, 8, 'N', "3"},
        {Mode::Kv610qt, Item::Command, 0, {}, 9, 'N', "3"},
        {Mode::Kvs600qt, Item::Command, 1, {}, 9, 'C', "3"},
        {Mode::Type3, Item::Command, 0, master, 7, 'N', "16"},
        {Mode::Type3, Item::Command, 0, master, 7, 'C', "3"},
        // Subnets of the serially configured gateways.
        {Mode::Type1, Item::Port, 0, {}, 0, 'C'},  // still "Modbus TCP主站" from the reset
        {Mode::Type1, Item::Port, 0, {}, 1, 'N'},
        {Mode::Type1, Item::Port, 0, {}, 9, 'N'},
        {Mode::Type1, Item::Port, 0, master, 1, 'C'},
        {Mode::Type1, Item::Port, 0, master, 2, 'C'},
        {Mode::Type1, Item::Port, 0, master, 5, 'N'},
        {Mode::Type1, Item::Port, 0, master, 6, 'C'},
        {Mode::Type1, Item::Port, 0, master, 7, 'E'},
        {Mode::Type1, Item::Port, 0, master, 8, 'E'},
        {Mode::Type1, Item::Port, 0, master, 9, 'C'},
        {Mode::Type1, Item::Port, 0, master, 10, 'N'},
        {Mode::Type1, Item::Port, 0, proto(text::kModbusMaster, with(Slot::MasterOutputMode, "脉冲输出")), 10, 'E'},
        {Mode::Type1, Item::Port, 0, master, 11, 'E'},
        {Mode::Type1, Item::Port, 0, master, 12, 'C'},
        {Mode::Type1, Item::Port, 0, master, 13, 'N'},
        {Mode::Type1, Item::Port, 0, master, 17, 'N'},
        {Mode::Type3, Item::Port, 0, proto(text::kModbusSlave), 5, 'E'},
        {Mode::Type3, Item::Port, 0, proto(text::kModbusSlave), 6, 'C'},
        {Mode::Type3, Item::Port, 0, proto(text::kModbusSlave), 7, 'N'},
        {Mode::Type3, Item::Port, 0, proto(text::kModbusSlave), 12, 'N'},
        {Mode::Type3, Item::Port, 0, proto(text::kModbusSlave), 18, 'C'},
        {Mode::Type3, Item::Port, 0, proto(text::kModbusSlave), 19, 'N'},
        {Mode::Type0, Item::Port, 0, proto(text::kModbusSlave), 8, 'N'},
        {Mode::Type0, Item::Port, 0, proto(text::kModbusSlave), 18, 'N'},
        {Mode::Type2, Item::Port, 3, proto(text::kCustomProtocol), 0, 'C'},
        {Mode::Type2, Item::Port, 3, proto(text::kCustomProtocol), 4, 'C'},
        {Mode::Type2, Item::Port, 3, proto(text::kCustomProtocol), 5, 'N'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode), 0, 'C'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode), 12, 'C'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode), 13, 'E'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode), 14, 'N'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode, with(Slot::GeneralFrameEnd, "字符个数")), 14, 'E'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode), 15, 'C'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode), 16, 'N'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode, with(Slot::GeneralOption1, "开启")), 16, 'E'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode), 17, 'C'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode), 18, 'C'},
        {Mode::Type2, Item::Port, 1, proto(text::kGeneralMode), 19, 'N'},
        // Nodes of the four-subnet gateway's second subnet have the network-node rows but no server.
        {Mode::Type2, Item::Node, 1, {}, 0, 'E'},
        {Mode::Type2, Item::Node, 1, {}, 1, 'N'},
        {Mode::Type2, Item::Node, 1, {}, 2, 'C'},
        {Mode::Type2, Item::Node, 1, {}, 3, 'E'},
        {Mode::Type0, Item::Node, 0, master, 1, 'E'},
    };
    // The probes have no names, so the position in the table is printed to find the one that
    // failed; EXPECT lets the remaining probes run.
    int index = 0;
    for (const Probe& p : probes) {
        EXPECT_EQ(code(run(p)), p.expect)
            << "probe " << index << ": mode " << static_cast<int>(p.mode) << " port " << p.port << " row " << p.row;
        ++index;
    }
}

// Row 9 of this port opens an edit box in the table above, so it is the column alone that keeps
// the editor shut here. The help text still has to appear.
TEST(CellClick, ColumnZeroShowsHelpAndOpensNothing)
{
    CellHarness h(Mode::Kv610qt);
    h.selectRoot(kRootEthernet);
    EXPECT_EQ(h.click(9, 0), CellEditorKind::None);
    EXPECT_EQ(h.description(), "当Modbus TCP主站发送命令后，等待从站响应的时间");
    EXPECT_FALSE(h.cells().choiceBoxVisible());
    EXPECT_FALSE(h.cells().editBoxVisible());
}

TEST(CellClick, IgnoredUntilATreeItemIsSelected)
{
    CellHarness h(Mode::Kv610qt);
    // Cleared by hand, so the test does not depend on whether the harness starts with an item
    // selected.
    h.state().flags.selectionValid = false;
    // A marker text: if it survives the click, the help was skipped as well as the editor.
    h.grid().setDescription("before");
    EXPECT_EQ(h.click(1), CellEditorKind::None);
    EXPECT_EQ(h.description(), "before");
}

TEST(CellClick, ListOpensOnTheValueTheCellHolds)
{
    CellHarness h(Mode::Kv610qt);
    // The store is changed directly, so the tree has to be rebuilt and the port selected before
    // the click can see the new protocol.
    h.port(0)[Slot::Protocol] = "Modbus TCP从站";
    h.rebuild();
    h.selectRoot(kRootEthernet);
    // ASSERT rather than EXPECT, because the list and its index say nothing once no list has
    // opened.
    ASSERT_EQ(h.click(0), CellEditorKind::Choice);
    EXPECT_EQ(h.cells().choices(), (std::vector<std::string>{"Modbus TCP主站", "Modbus TCP从站"}));
    // The index is the place of the held text in the list. The slave comes second, so a box that
    // simply opened on its first entry would show up here.
    EXPECT_EQ(h.cells().choiceIndex(), 1);
}

TEST(CellClick, EditBoxStartsWithTheCellText)
{
    CellHarness h(Mode::Kv610qt);
    h.selectRoot(kRootEthernet);
    // Row 2 is editable because the port still has its static address mode; under DHCP the same
    // click opens nothing and there would be no text to compare.
    ASSERT_EQ(h.click(2), CellEditorKind::Edit);
    EXPECT_EQ(h.cells().editText(), "192.168.0.10");
}

// Choice lists by item, mode and row, in display order.
TEST(CellChoices, ListsInOrder)
{
    using L = std::vector<std::string_view>;
    // Input and result of one choiceList call. No grid or tree takes part, so setup changes a
    // whole State and not a single port. An empty expected list means that the row offers no
    // choices.
    struct Case {
        Mode mode;
        ItemKind kind;
        int port;
        std::function<void(State&)> setup;
        int row;
        L expected;
    };
    // Gives both ports one command with this function code, so the same helper serves cases that
    // look at port 0 and at port 1. The count is raised too, so that the port really owns the
    // command being described.
    const auto fc = [](const char* code) {
        return [code](State& s) {
            s.store().ports[0].commandCount = 1;
            s.store().ports[0].commands[0].functionCode = code;
            s.store().ports[1].commandCount = 1;
            s.store().ports[1].commands[0].functionCode = code;
        };
    };
    // Sets the protocol of port 0 only; the serial cases using it therefore name port 0 as their
    // target.
    const auto subnet = [](std::string p) { return [p](State& s) { s.store().ports[0][Slot::Protocol] = p; }; };
    // The list depends on more than the row. Row 12 offers interfaces for a serial master but
    // frame endings in the general mode, and row 1 runs up to 230400 for the master and stops at
    // 115200 for the slave. For code 6 the four-byte swap is missing on Kv610qt and present on
    // Type1. A list can exist where a click opens nothing: row 13 on Kv610qt has four entries
    // here, yet the click table expects N for a TCP master.
    const Case cases[] = {
        {Mode::Kv610qt, ItemKind::Fieldbus, 0, {}, 3, {"开启", "关闭"}},
        {Mode::Kv610qt, ItemKind::Port, 0, {}, 1, {"静态配置", "BOOTP", "DHCP"}},
        {Mode::Kv610qt, ItemKind::Port, 0, {}, 11, {"连续输出", "禁止输出", "逢变输出"}},
        {Mode::Kv610qt, ItemKind::Port, 0, {}, 13,
         {"两端网络相互监视", "Profibus端监视Modbus TCP网络状态", "Modbus TCP端监视Profibus网络状态", "无指示"}},
        {Mode::Kvs600en, ItemKind::Port, 0, {}, 13,
         {"两端网络相互监视", "Profibus端监视EtherNet/IP网络状态", "EtherNet/IP端监视Profibus网络状态", "无指示"}},
        {Mode::Kv610qt, ItemKind::Port, 0, {}, 14,
         {"04 读取DP到以太网数据，03 回读写入数据", "03 读取DP到以太网数据，04 回读写入数据"}},
        {Mode::Kvs600en, ItemKind::Port, 0, {}, 14, {"不交换", "双字节交换", "四字节交换"}},
        {Mode::Kvs600qt, ItemKind::Port, 1, {}, 1,
         {"1200", "2400", "9600", "19200", "38400", "57600", "115200", "230400"}},
        {Mode::Kvs600qt, ItemKind::Port, 1, {}, 3, {"无", "奇校验", "偶校验", "标记", "空格"}},
        {Mode::Kvs600qt, ItemKind::Port, 1, {}, 9, {"连续输出", "禁止输出", "逢变输出"}},
        {Mode::Kvs600qt, ItemKind::Port, 1, {}, 12, {"RS485", "RS232"}},
        {Mode::Kv610qt, ItemKind::Command, 0, fc("3"), 7, {"不交换", "二字节交换", "四字节交换"}},
        {Mode::Kv610qt, ItemKind::Command, 0, fc("6"), 7, {"不交换", "二字节交换"}},
        {Mode::Type3, ItemKind::Command, 0, fc("3"), 7, {"全字", "高字节", "低字节"}},
        {Mode::Type1, ItemKind::Command, 0, fc("6"), 7, {"不交换", "二字节交换", "四字节交换"}},
        {Mode::Kvs600qt, ItemKind::Command, 1, fc("3"), 9, {"快速扫描", "慢速扫描"}},
        // Serial subnets.
        {Mode::Type0, ItemKind::Port, 0, {}, 0, {"Modbus主站", "Modbus从站", "自定义协议", "通用模式"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("Modbus主站"), 1,
         {"300", "600", "1200", "2400", "9600", "19200", "38400", "57600", "115200", "230400"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("Modbus从站"), 1,
         {"300", "600", "1200", "2400", "9600", "19200", "38400", "57600", "115200"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("通用模式"), 2, {"8", "7"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("自定义协议"), 3, {"无", "奇校验", "偶校验", "标记", "空格"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("Modbus从站"), 4, {"1", "2"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("Modbus从站"), 6, {"RTU", "ASCII"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("Modbus主站"), 9, {"连续输出", "禁止输出", "逢变输出", "脉冲输出"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("Modbus主站"), 12, {"RS485", "RS232"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("通用模式"), 12, {"字符超时", "字符个数"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("通用模式"), 15, {"开启", "关闭"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("通用模式"), 17, {"开启", "关闭"}},
        {Mode::Type3, ItemKind::Port, 0, subnet("Modbus从站"), 18, {"RS485", "RS232"}},
        {Mode::Type0, ItemKind::Port, 0, subnet("Modbus从站"), 18, {}},
        {Mode::Type0, ItemKind::Port, 0, subnet("自定义协议"), 6, {}},
    };
    for (const Case& c : cases) {
        // A fresh state per case, since the setups write protocols and commands that would
        // otherwise leak into the next one.
        State s = makeState(c.mode);
        if (c.setup)
            c.setup(s);
        CellTarget t;
        t.kind = c.kind;
        t.port = c.port;
        // Commands count from 1 here, so this is commands[0], the one that fc() fills in. Cases
        // for a port or the fieldbus carry the same number.
        t.number = 1;
        EXPECT_EQ(choiceList(s, t, c.row), c.expected)
            << "mode " << static_cast<int>(c.mode) << " kind " << static_cast<int>(c.kind) << " row " << c.row;
    }
}

// Asks helpText for one row of a fresh state, without a grid or a click. The result keeps two
// cases apart: nullopt means there is no text to show, and an empty string is a text of its own.
// serialNode selects the shorter set of rows that nodes on the serial port have.
std::optional<std::string> help(Mode mode, ItemKind kind, int port, int row, bool serialNode = false,
                                std::function<void(State&)> setup = {})
{
    State s = makeState(mode);
    if (setup)
        setup(s);
    CellTarget t;
    t.kind = kind;
    t.port = port;
    t.number = 1;
    t.serialNodeRows = serialNode;
    return helpText(s, t, row);
}

// Compares whole texts including line breaks and punctuation, so any edit to a help text has to be
// repeated here.
TEST(CellHelp, ExactTexts)
{
    using K = ItemKind;
    EXPECT_EQ(help(Mode::Kv610qt, K::Fieldbus, 0, 0), "连接到网关的现场总线类型");
    EXPECT_EQ(help(Mode::Kv610qt, K::Fieldbus, 0, 3),
              "当某条Modbus读命令连续两次未收到正确响应时，设置此条读命令对应的Profibus输入数据到零。\n"
              "选择\"开启\"，此功能生效；选择\"关闭\"，此功能不使用。");
    // The only nullopt in this test. Comparing it with an empty string would fail, since an
    // optional without a value never equals a text.
    EXPECT_EQ(help(Mode::Kvs600en, K::Fieldbus, 0, 3), std::nullopt);
    EXPECT_EQ(help(Mode::Kvs600en, K::Fieldbus, 0, 2), "Profibus输出字节数");
    EXPECT_EQ(help(Mode::Kvs600en, K::Port, 0, 9), "输入字节数Instance112，范围5 ~ 248字节，默认值248");
    EXPECT_EQ(help(Mode::Kvs600en, K::Port, 0, 12), "输出字节数Instance121，范围1 ~ 244字节，默认值244");
    EXPECT_EQ(help(Mode::Kv610qt, K::Port, 0, 7), "\"校验单元标识符\"选项：开启、关闭");
    EXPECT_EQ(help(Mode::Kv610qt, K::Port, 0, 11),
              "Modbus写命令（输出命令）有四种输出模式：连续输出，禁止输出，逢变输出，脉冲输出\n"
              "连续输出：与Modbus读命令输出方式相同，根据扫描比率进行扫描输出\n禁止输出：禁止输出Modbus写命令\n"
              "逢变输出：输出数据有变化时，输出写命令，并在接收到正确响应后停止输出\n脉冲输出：按照脉冲周期，输出写命令");
    EXPECT_EQ(help(Mode::Kv610qt, K::Port, 0, 12),
              "慢速扫描周期与快速扫描周期的比值，如果该值设为10，那么快速扫描命令发出10次，慢速扫描命令发出1次");
    const auto slave = [](State& s) { s.store().ports[0][Slot::Protocol] = "Modbus TCP从站"; };
    EXPECT_EQ(help(Mode::Kv610qt, K::Port, 0, 14, false, slave),
              "选项：04读取DP到以太网数据，03回读写入数据；03读取DP到以太网数据，04回读写入数据");
    EXPECT_EQ(help(Mode::Kv610qt, K::Port, 0, 16, false, slave), "范围0 - 65535");
    EXPECT_EQ(help(Mode::Kv610qt, K::Port, 0, 15), "");  // master: no register areas
    // The same row has a text on Kv610qt, with the same slave setup, a few lines above. So the
    // model decides here and not only the protocol.
    EXPECT_EQ(help(Mode::Kvs600qt, K::Port, 0, 14, false, slave), "");
    EXPECT_EQ(help(Mode::Kvs600qt, K::Port, 1, 0), "子网协议类型:Modbus主站");
    EXPECT_EQ(help(Mode::Kvs600qt, K::Port, 1, 5), "若协议类型为Modbus从站，则为该从站的地址，范围是1～255");
    EXPECT_EQ(help(Mode::Kvs600qt, K::Port, 1, 12), "通信接口，RS485或RS232");
    // The serial subnets carry the serial port's texts.
    EXPECT_EQ(help(Mode::Type1, K::Port, 0, 6), "数据符合MODBUS协议时，有两种通讯传输模式：RTU和ASCII");
    EXPECT_EQ(help(Mode::Type2, K::Port, 3, 10), "当输出命令轮循模式是脉冲输出时，输出命令的时间间隔");
    // Row 0 is the exception on the serial subnets: the serial port of Kvs600qt explains its
    // protocol there, while this one has an empty text.
    EXPECT_EQ(help(Mode::Type1, K::Port, 0, 0), "");
    // Nodes.
    const std::string s1 = "设备状态在模块内存中映射的地址范围\n0x0000 ～ 0x00F3\n用户也可以点击\"自动计算映射地址\"来让软件计算";
    // Differs from the text above only in the end of the range: 0x006F is 111, so 112 bytes,
    // against 0x00F3, which is 243, so 244 bytes.
    const std::string s2 = "设备状态在模块内存中映射的地址范围\n0x0000 ～ 0x006F\n用户也可以点击\"自动计算映射地址\"来让软件计算";
    const std::string d = "\"设备状态\"有两个选项：开启、关闭。开启时下面两个选项可用";
    EXPECT_EQ(help(Mode::Kv610qt, K::Node, 0, 0), "Modbus TCP从站地址");
    // The row is editable all the same, as the click table shows; help text and editor are decided
    // separately.
    EXPECT_EQ(help(Mode::Kv610qt, K::Node, 0, 1), "");
    EXPECT_EQ(help(Mode::Kv610qt, K::Node, 0, 2), d);
    EXPECT_EQ(help(Mode::Kv610qt, K::Node, 0, 3), s1);
    EXPECT_EQ(help(Mode::Kvs600qt, K::Node, 0, 3), s2);
    EXPECT_EQ(help(Mode::Kv610qt, K::Node, 0, 4), "设备状态在内存映射字节的第几位\n");
    EXPECT_EQ(help(Mode::Kvs600qt, K::Node, 1, 0, true), "Modbus从站地址");
    // Serial nodes lack one row that Ethernet nodes have, so from here on each text sits one row
    // higher: the status switch is row 1 instead of 2 and its address row 2 instead of 3.
    EXPECT_EQ(help(Mode::Kvs600qt, K::Node, 1, 1, true), d);
    EXPECT_EQ(help(Mode::Kvs600qt, K::Node, 1, 2, true), s2);
    EXPECT_EQ(help(Mode::Kvs600qt, K::Node, 1, 3, true), "设备状态在内存映射字节的第几位\n");
    EXPECT_EQ(help(Mode::Kvs600qt, K::Node, 1, 4, true), "");
    // Commands.
    EXPECT_EQ(help(Mode::Kv610qt, K::Command, 0, 4),
              "数据在模块内存中映射的地址范围,用户可以点击“自动计算映射地址”来让软件计算");
    EXPECT_EQ(help(Mode::Kv610qt, K::Command, 0, 6), "");
    EXPECT_EQ(help(Mode::Kv610qt, K::Command, 0, 7),
              "有三种类型：不交换，二字节交换，四字节交换\n Modbus、Profibus-DP 字节排列顺序为最高有效字节(MSB)优先\n"
              "  用户可能需要交换字节顺序才能得到正确的数值");
    EXPECT_EQ(help(Mode::Kv610qt, K::Command, 0, 9),
              "有两种扫描方式：快速扫描，慢速扫描\n适应用户对不同的命令的快速扫描或慢速扫描的要求\n慢速扫描等于快速扫描乘以扫描比率");
    // The counts in these texts are written out by hand. The same figures are tested as limits in
    // DataCountLimitsPerMode, for instance 36 and 400 or 127 and 2000, so a changed limit means
    // changing the help as well.
    EXPECT_EQ(help(Mode::Type0, K::Command, 0, 3),
              "数据个数：\n  Modbus功能码（3，4，16）：寄存器个数 1～36\n  Modbus功能码（1，2，15）：开关量或线圈个数 1 ～ 400");
    EXPECT_EQ(help(Mode::Type1, K::Command, 0, 3), "数据个数：1～56（Modbus功能码 3，4，16）；1～400（Modbus功能码 1，2，15）");
    EXPECT_EQ(help(Mode::Type2, K::Command, 0, 3), "数据个数：1～127（Modbus功能码 3，4，16）；1～2000（Modbus功能码 1，2，15）");
    EXPECT_EQ(help(Mode::Kvs600qt, K::Command, 1, 3),
              "数据个数：\n  功能码（3，4，16）：寄存器个数 1～112\n  功能码（1，2，15）：开关量或线圈个数 1 ～ 400");
    EXPECT_EQ(help(Mode::Kv610qt, K::Command, 0, 3),
              "数据个数：\n  功能码（3，4，16）：寄存器个数 1～122\n  功能码（1，2，15）：开关量或线圈个数 1 ～ 400");
    // An empty text for a row that has one in the modes above; the count limit itself does not
    // depend on it.
    EXPECT_EQ(help(Mode::Type3, K::Command, 0, 3), "");
}

// Shows what a nullopt from helpText means for the grid. The first click puts a text in the
// description, and the second lands on a row without one, so the old text has to stay instead of
// being blanked.
TEST(CellHelp, ClickShowsItAndDtFiveFieldbusKeepsTheOldText)
{
    CellHarness h(Mode::Kvs600en);
    h.selectRoot(kRootFieldbus);
    h.click(1, 0);
    EXPECT_EQ(h.description(), "Profibus输入字节数");
    h.click(3);
    EXPECT_EQ(h.description(), "Profibus输入字节数");
    // Row 3 opens no editor in this mode either, so the second click leaves no trace in the grid.
    EXPECT_EQ(h.cells().openEditor(), CellEditorKind::None);
}

}  // namespace
}  // namespace tk880::test
// clang-format on
