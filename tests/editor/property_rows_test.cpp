/*
 * Checks what the property grid shows for fieldbus, port, node and command items, then the
 * editor's selection handling, the grid model's change reports and the form's pixel layout. The
 * row tests write slots or entries straight into the store of a State, call a row function such as
 * commandRows and compare the GridContent it returns, with no editor involved. The selection tests
 * put a ConfigEditor over the State, build the tree before selecting an item in it, and then read
 * grid, enables and flags. Ports count from 0 but node and command numbers from 1, so command 1 is
 * commands[0].
 */
#include "EditorFixtures.h"

#include "editor/ConfigEditor.h"
#include "editor/FormLayout.h"
#include "editor/PropertyRows.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

// The tables of this file are laid out by hand, one case or row a line.
// clang-format off

namespace tk880 {
namespace {

using test::addCommand;
using test::addNode;
using test::makeState;
using test::Mode;

// One expected grid row, with the caption in column 0 and the value in column 1. The grey member
// describes the value cell alone, because expectRows demands a white caption cell in each listed
// row.
struct Row {
    int row;
    std::string caption;
    std::string value;
    bool grey;
};

// The grid holds exactly these rows; every other cell is empty and white.
void expectRows(const GridContent& grid, const std::vector<Row>& rows, const std::string& context = {})
{
    // Rows collected here are skipped by the second loop. An empty list therefore asserts that the
    // whole grid is blank, which the tests use for node numbers out of range and for a protocol
    // the port cannot run.
    std::set<int> listed;
    for (const Row& r : rows) {
        listed.insert(r.row);
        EXPECT_EQ(grid.caption(r.row), r.caption) << context << " row " << r.row;
        EXPECT_EQ(grid.value(r.row), r.value) << context << " row " << r.row;
        EXPECT_EQ(grid.valueGrey(r.row), r.grey) << context << " row " << r.row;
        EXPECT_FALSE(grid.cell(r.row, 0).grey) << context << " row " << r.row;
    }
    for (int row = 0; row < kGridRows; ++row)
        if (!listed.count(row)) {
            EXPECT_EQ(grid.cell(row, 0), GridCell{}) << context << " row " << row;
            EXPECT_EQ(grid.cell(row, 1), GridCell{}) << context << " row " << row;
        }
}

// Returns the complete set of rows with a grey value cell, so that a comparison catches a row
// shaded by mistake as well as one that should be shaded and is not.
std::set<int> greyRowsOf(const GridContent& grid)
{
    std::set<int> rows;
    for (int row = 0; row < kGridRows; ++row)
        if (grid.valueGrey(row))
            rows.insert(row);
    return rows;
}

// Types 0 to 3 have the bus row alone, reading Profibus for types 1 and 3 and DeviceNet for 0 and
// 2. The larger models add two grey byte count rows, and the two qt modes a fourth row, the one
// value here that can be edited.
TEST(FieldbusRows, RowsPerDeviceType)
{
    const std::string fixed = "通过Profibus主站的组态软件设置";
    for (Mode mode : {Mode::Type0, Mode::Type1, Mode::Type2, Mode::Type3})
        expectRows(fieldbusRows(makeState(mode)),
                   {{0, "总线类型", mode == Mode::Type1 || mode == Mode::Type3 ? "Profibus" : "DeviceNet", true}});
    expectRows(fieldbusRows(makeState(Mode::Kvs600en)),
               {{0, "总线类型", "Profibus", true}, {1, "Profibus输入字节数", fixed, true},
                {2, "Profibus输出字节数", fixed, true}});
    for (Mode mode : {Mode::Kv610qt, Mode::Kvs600qt})
        expectRows(fieldbusRows(makeState(mode)),
                   {{0, "总线类型", "Profibus", true}, {1, "Profibus输入字节数", fixed, true},
                    {2, "Profibus输出字节数", fixed, true}, {3, "双误清零", "开启", false}});
}

// Uses untouched default states, so a changed default in the store fails here just as a changed
// caption or row order does.
TEST(EthernetPortRows, DefaultsOfEachModelsProtocol)
{
    // The address rows are the same for every protocol of the port.
    const std::vector<Row> address = {{1, "IP设定方式", "静态配置", false},
                                      {2, "IP地址", "192.168.0.10", false},
                                      {3, "子网掩码", "255.255.255.0", false},
                                      {4, "网关地址", "192.168.0.1", false},
                                      {5, "DNS1", "0.0.0.0", true},
                                      {6, "DNS2", "0.0.0.0", true}};
    struct Case {
        Mode mode;
        Row protocol;
        std::vector<Row> rest;
    };
    const Case cases[] = {
        {Mode::Kv610qt,
         {0, "协议类型选择", "Modbus TCP主站", false},
         {{7, "校验单元标识符", "关闭", true},
          {8, "单元标识符(1～255)", "", true},
          {9, "响应等待时间(300～60000ms)", "1000", false},
          {10, "轮询延时时间(0～2500ms)", "0", false},
          {11, "输出命令轮询方式", "逢变输出", false},
          {12, "扫描比率(1～255)", "10", true}}},
        {Mode::Kvs600en,
         {0, "协议类型选择", "EtherNet/IP从站", true},
         {{7, "输入字节数Instance102", "248", false},
          {8, "输出字节数Instance101", "244", false},
          {9, "输入字节数Instance112", "248", false},
          {10, "输出字节数Instance111", "244", false},
          {11, "输入字节数Instance122", "248", false},
          {12, "输出字节数Instance121", "244", false},
          {13, "网络状态指示", "两端网络相互监视", false},
          {14, "数据字节交换方式", "不交换", false}}},
    };
    for (const Case& c : cases) {
        State state = makeState(c.mode);
        // Joins row 0, the shared rows 1 to 6 and the protocol's own rows from 7 on. That gives 13
        // rows for Kv610qt and 15 for Kvs600en, and expectRows wants the grid blank after the last
        // one.
        std::vector<Row> rows = {c.protocol};
        rows.insert(rows.end(), address.begin(), address.end());
        rows.insert(rows.end(), c.rest.begin(), c.rest.end());
        expectRows(ethernetPortRows(state, 0), rows, c.protocol.value);
    }
    // A protocol the port cannot run shows nothing.
    State state = makeState(Mode::Kvs600en);
    // With a serial protocol on this Ethernet port even row 0 stays blank. Serial ports differ:
    // the "Unknown" case further down still shows its protocol text and the captions.
    state.store().ports[0][Slot::Protocol] = "Modbus主站";
    expectRows(ethernetPortRows(state, 0), {});
}

TEST(EthernetPortRows, AddressRowsFollowTheIpMode)
{
    struct Case {
        const char* mode;
        bool grey;
    };
    // Each protocol keeps its IP mode in a slot of its own, so the test must write the slot that
    // belongs to the protocol under test; a mode written to another protocol's slot would not show
    // whether the right one is read.
    struct Group {
        const char* protocol;
        Slot modeSlot;
    };
    for (const auto& [protocol, modeSlot] : {Group{"Modbus TCP主站", Slot::TcpMasterIpMode},
                                             Group{"Modbus TCP从站", Slot::TcpSlaveIpMode},
                                             Group{"EtherNet/IP从站", Slot::EipIpMode}}) {
        for (const Case& c : {Case{"静态配置", false}, Case{"BOOTP", true}, Case{"DHCP", true}}) {
            State state = makeState(Mode::Kvs600qt);
            state.store().ports[0][Slot::Protocol] = protocol;
            state.store().ports[0][modeSlot] = c.mode;
            const GridContent grid = ethernetPortRows(state, 0);
            // Rows 2 to 4 hold address, mask and gateway, which can be typed in with the static
            // mode alone; BOOTP and DHCP turn them grey.
            for (int row : {2, 3, 4})
                EXPECT_EQ(grid.valueGrey(row), c.grey) << protocol << " " << c.mode << " row " << row;
        }
    }
}

// The slave protocol fills rows 0 to 13 on both models. Kv610qt appends rows 14 to 16, the
// function code and the two register start addresses, which makes 17 used rows against 14.
TEST(EthernetPortRows, TcpSlaveShowsTheKv610qtRowsOnlyOnThatModel)
{
    State kv = makeState(Mode::Kv610qt);
    kv.store().ports[0][Slot::Protocol] = "Modbus TCP从站";
    const GridContent grid = ethernetPortRows(kv, 0);
    EXPECT_EQ(grid.usedRows(), 17);
    EXPECT_EQ(grid.caption(8), "单元标识符(1～255)");
    EXPECT_EQ(grid.value(8), "1");
    EXPECT_EQ(grid.caption(13), "网络状态指示");
    EXPECT_EQ(grid.value(13), "两端网络相互监视");
    EXPECT_EQ(grid.caption(14), "Modbus TCP主站读取数据功能码");
    EXPECT_EQ(grid.value(14), "04 读取DP到以太网数据，03 回读写入数据");
    EXPECT_EQ(grid.caption(15), "只读寄存器首地址（数据方向DP到以太网）");
    EXPECT_EQ(grid.value(15), "0");
    EXPECT_EQ(grid.caption(16), "读写寄存器首地址（数据方向以太网到DP）");
    // Rows 5 and 6 are the DNS entries. Row 8, the unit identifier, is grey because its check is
    // off by default, yet it still shows its stored value 1; switching the check on below makes it
    // white.
    EXPECT_EQ(greyRowsOf(grid), (std::set<int>{5, 6, 8, 9, 10, 11, 12}));

    State qt = makeState(Mode::Kvs600qt);
    qt.store().ports[0][Slot::Protocol] = "Modbus TCP从站";
    qt.store().ports[0][Slot::TcpSlaveCheckUnitId] = "开启";
    const GridContent qtGrid = ethernetPortRows(qt, 0);
    EXPECT_EQ(qtGrid.usedRows(), 14);
    EXPECT_FALSE(qtGrid.valueGrey(8)) << "unit id editable while it is checked";

    // A mixed state (DeviceType 4, ModelVariant 0, ModelFlag 0) is not a KV-610QT either.
    qt.model.modelVariant = 0;
    EXPECT_EQ(ethernetPortRows(qt, 0).usedRows(), 14);
}

// Captions of rows 0 to 12, expected for every serial protocol including an unknown one. Rows 13
// to 19 have no caption here even where a Type3 port puts values in them.
const std::vector<std::string> kSerialCaptions = {
    "协议类型选择", "Modbus通讯波特率", "数据位", "奇偶校验方式", "停止位", "从站地址", "通讯传输模式",
    "响应等待时间(300～60000ms)", "轮循延时时间(0～2500ms)", "输出命令轮循模式", "脉冲输出时间(200～2500ms)",
    "扫描比率(1～255)", "通信接口"};

// One serial protocol with its expected value column and shading. The values list may stop early:
// rows past its end are expected to be empty, and rows missing from the grey set to be white.
struct SerialCase {
    const char* name;
    Mode mode;
    std::string protocol;
    std::vector<std::string> values;  // rows 0..19
    std::set<int> grey;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SerialCase. Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.name; }

class SerialPortRowsTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialPortRowsTest, ValuesAndShadingByProtocol)
{
    const SerialCase& c = GetParam();
    State state = makeState(c.mode);
    CONFIG& port = state.store().ports[1];
    port[Slot::Protocol] = c.protocol;
    // These three values differ from what a row shows when it ignores them. Address 7 must appear
    // for a slave but not for a master, the delay of -1 must come out blank in row 8, and RS232
    // must reach row 18 on a Type3 port while the master's row 12 keeps RS485.
    port[Slot::SlaveAddress] = "7";
    port[Slot::MasterPollDelay] = "-1";
    port[Slot::GeneralInterface] = "RS232";
    const GridContent grid = serialPortRows(state, 1);
    for (int row = 0; row < kGridRows; ++row) {
        EXPECT_EQ(grid.caption(row), row < 13 ? kSerialCaptions[row] : "") << "row " << row;
        EXPECT_EQ(grid.value(row), row < static_cast<int>(c.values.size()) ? c.values[row] : "") << "row " << row;
    }
    EXPECT_EQ(greyRowsOf(grid), c.grey);
}

// The last argument builds each test's name from the case name. GoogleTest accepts only ASCII
// letters, digits and underscores there and wants the names unique, so the Chinese protocol text
// could not serve.
INSTANTIATE_TEST_SUITE_P(
    EveryProtocol, SerialPortRowsTest,
    ::testing::Values(
        SerialCase{"Master", Mode::Type2, "Modbus主站",
                   {"Modbus主站", "19200", "8", "无", "1", "", "RTU", "300", "", "逢变输出", "", "10", "RS485"},
                   {0, 5, 10}},
        SerialCase{"Slave", Mode::Type0, "Modbus从站",
                   {"Modbus从站", "19200", "8", "无", "1", "7", "RTU"},
                   {0, 7, 8, 9, 10, 11}},
        SerialCase{"SlaveType3", Mode::Type3, "Modbus从站",
                   {"Modbus从站", "19200", "8", "无", "1", "7", "RTU", "", "", "", "", "", "", "", "", "", "",
                    "", "RS232", "RS485"},
                   {0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19}},
        SerialCase{"Custom", Mode::Type1, "自定义协议", {"自定义协议", "300", "8", "无", "1"},
                   {0, 5, 6, 7, 8, 9, 10, 11}},
        SerialCase{"General", Mode::Type3, "通用模式",
                   {"通用模式", "19200", "8", "无", "1", "", "", "", "", "", "", "", "字符超时", "10", "111",
                    "关闭", "1000", "关闭", "RS232", "RS485"},
                   {0, 19}},
        SerialCase{"Unknown", Mode::Kvs600qt, "其他", {"其他"}, {0}}),
    [](const auto& test) { return std::string(test.param.name); });

// Row 10 depends on the output mode: with pulse output it shows the stored 500 and is white, with
// continuous output it is grey. pulseRowEditable has to agree with that shading in both modes.
TEST(SerialPortRows, PulseRowAndUnsetConversions)
{
    State state = makeState(Mode::Kvs600qt);
    CONFIG& port = state.store().ports[1];
    port[Slot::MasterOutputMode] = "脉冲输出";
    port[Slot::MasterPulseTime] = "500";
    // A stored -1 stands for "not set" and is shown as an empty cell, here in rows 7 and 11.
    port[Slot::MasterResponseTimeout] = "-1";
    port[Slot::MasterScanRatio] = "-1";
    GridContent grid = serialPortRows(state, 1);
    EXPECT_EQ(grid.value(10), "500");
    EXPECT_FALSE(grid.valueGrey(10));
    EXPECT_EQ(grid.value(7), "");
    EXPECT_EQ(grid.value(11), "");
    EXPECT_TRUE(pulseRowEditable(state, 1));
    port[Slot::MasterOutputMode] = "连续输出";
    EXPECT_TRUE(serialPortRows(state, 1).valueGrey(10));
    EXPECT_FALSE(pulseRowEditable(state, 1));
}

TEST(NodeRows, NetworkAndSerialNodesFollowTheStatusSwitch)
{
    State state = makeState(Mode::Kvs600qt);
    // A reference into the store, so the later edits to node reach networkNodeRows without being
    // written back.
    NodeEntry& node = state.store().ports[0].nodes[0];
    node = defaultNodeEntry();
    node.serverIp = "192.168.0.20";
    node.statusAddress = "1A";
    node.statusBit = "3";
    expectRows(networkNodeRows(state, 0, 1),
               {{0, "单元标识符(1～255)", "", false},
                {1, "要访问服务器的IP地址", "192.168.0.20", false},
                {2, "设备状态", "开启", false},
                {3, "内存映射地址(十六进制)", "1A", false},
                {4, "内存映射位偏移量(0～7)", "3", false}});
    // Switching the status off greys the map address and bit rows but keeps their text, as the
    // serial rows below show with 1A and 3 still in place.
    node.statusEnabled = "关闭";
    node.address = "5";
    EXPECT_EQ(greyRowsOf(networkNodeRows(state, 0, 1)), (std::set<int>{3, 4}));
    EXPECT_EQ(networkNodeRows(state, 0, 1).value(0), "5");

    // Assigning the entry copies it, so port 1 gets the node as it stands now, with address 5 and
    // the status off.
    state.store().ports[1].nodes[0] = node;
    expectRows(serialNodeRows(state, 1, 1),
               {{0, "从地址(1～255)", "5", false},
                {1, "设备状态", "关闭", false},
                {2, "内存映射起始地址(十六进制)", "1A", true},
                {3, "内存映射位偏移量", "3", true}});
    // Node numbers run from 1 to kMaxNodes. The values just outside, 0 and kMaxNodes + 1, must
    // give a blank grid rather than index outside the nodes.
    expectRows(networkNodeRows(state, 0, 0), {});
    expectRows(serialNodeRows(state, 1, kMaxNodes + 1), {});
}

// Expected look of a command for one function code. The type3 member picks Mode::Type3 over
// Mode::Type0, which changes the caption of row 7 and the codes whose swap is fixed.
struct CommandCase {
    const char* fc;
    bool type3;
    bool dataCountGrey;
    bool mapBitGrey;
    const char* swapShown;  // "" = the stored ByteSwap
};

TEST(CommandRows, ShadingAndFixedSwapByFunctionCode)
{
    // The bit codes 1, 2, 5 and 15 leave the map bit white and the register codes 3, 4, 6 and 16
    // grey it, while the single writes 5 and 6 grey the data count. On Type0 the bit codes have a
    // fixed swap; among the Type3 cases code 3 alone shows the stored one.
    const std::vector<CommandCase> cases = {
        {"1", false, false, false, "不交换"}, {"2", false, false, false, "不交换"},
        {"3", false, false, true, ""},        {"4", false, false, true, ""},
        {"5", false, true, false, "不交换"},  {"6", false, true, true, ""},
        {"15", false, false, false, "不交换"}, {"16", false, false, true, ""},
        {"1", true, false, false, "全字"},    {"3", true, false, true, ""},
        {"6", true, true, true, "全字"},      {"16", true, false, true, "全字"},
        {"15", true, false, false, "全字"},
    };
    for (const CommandCase& c : cases) {
        State state = makeState(c.type3 ? Mode::Type3 : Mode::Type0);
        addNode(state, 0, "节点-1", "1");
        addCommand(state, 0, 1, c.fc);
        CommandEntry& command = state.store().ports[0].commands[0];
        // Differs from both fixed texts in the table, so row 7 reveals whether it shows the stored
        // swap or a fixed one. For code 1 on Type0 the cell reads 不交换 and is grey, while the entry
        // itself must still hold 高字节.
        command.byteSwap = "高字节";
        const GridContent grid = commandRows(state, 0, 1);
        const std::string context = std::string(c.fc) + (c.type3 ? " type 3" : "");
        EXPECT_EQ(grid.caption(7), c.type3 ? "字/字节映射" : "字节交换") << context;
        EXPECT_EQ(grid.value(7), *c.swapShown ? c.swapShown : "高字节") << context;
        EXPECT_EQ(grid.valueGrey(7), *c.swapShown != '\0') << context;
        EXPECT_EQ(command.byteSwap, "高字节") << context << ": display only";
        EXPECT_EQ(grid.valueGrey(3), c.dataCountGrey) << context;
        EXPECT_EQ(grid.valueGrey(5), c.mapBitGrey) << context;
        EXPECT_EQ(grid.value(1), c.fc);
    }
}

TEST(CommandRows, CaptionsValuesAndDisplayConversions)
{
    State state = makeState(Mode::Type2);
    addNode(state, 2, "节点-1", "1");
    addCommand(state, 2, 1, "3");
    CommandEntry& command = state.store().ports[2].commands[0];
    // Covers the conversions between store and screen: -1 becomes an empty cell in rows 0, 2 and
    // 5, and the hexadecimal map address 1A gains an H suffix in row 4.
    command.nodeAddress = "-1";
    command.registerStart = "-1";
    command.dataCount = "10";
    command.mapAddress = "1A";
    command.mapBit = "-1";
    command.byteCount = "20";
    command.byteSwap = "二字节交换";
    command.checkType = "CRC";
    command.scanMode = "慢速扫描";
    expectRows(commandRows(state, 2, 1),
               {{0, "从地址(1～255)", "", true},
                {1, "功能码", "3", true},
                {2, "Modbus寄存器起始地址", "", false},
                {3, "数据个数", "10", false},
                {4, "内存映射起始地址(十六进制)", "1AH", false},
                {5, "内存映射位偏移量(0～7)", "", true},
                {6, "字节个数", "20", true},
                {7, "字节交换", "二字节交换", false},
                {8, "校验类型", "CRC", true},
                {9, "扫描方式", "慢速扫描", false}});
    EXPECT_TRUE(commandRows(state, 0, 1).valueGrey(9)) << "port 0 scans one way only";
    // Both unset forms must leave the cell empty, so the suffix may be added only when there is an
    // address; otherwise a lone H or "-1H" would appear.
    for (const char* unset : {"-1", ""}) {
        command.mapAddress = unset;
        EXPECT_EQ(commandRows(state, 2, 1).value(4), "");
    }
}

// A command stores copies of its node's address and of the check type that goes with the port's
// transfer mode. refreshCommand brings both up to date: RTU gives CRC, ASCII gives LRC, and with
// another mode the 0 stays.
TEST(CommandRefresh, NodeAddressAndCheckTypeFollowTheirSources)
{
    struct Case {
        const char* transfer;
        const char* before;
        const char* after;
    };
    for (const Case& c : {Case{"RTU", "LRC", "CRC"}, Case{"ASCII", "CRC", "LRC"}, Case{"其他", "0", "0"}}) {
        State state = makeState(Mode::Type0);
        addNode(state, 0, "节点-1", "1");
        addNode(state, 0, "节点-9", "9");
        addCommand(state, 0, 2, "3");
        CommandEntry& command = state.store().ports[0].commands[0];
        // Starts with the address of node 1 although the command belongs to node 2, so the refresh
        // has to follow the node number to arrive at 9. The document must not count as modified
        // afterwards, since the user changed nothing.
        command.nodeAddress = "1";
        command.checkType = c.before;
        state.store().ports[0][Slot::MasterTransferMode] = c.transfer;
        refreshCommand(state.store(), 0, 1);
        EXPECT_EQ(command.nodeAddress, "9");
        EXPECT_EQ(command.checkType, c.after) << c.transfer;
        EXPECT_FALSE(state.flags.modified);
    }
    // A node number naming no node leaves the address alone instead of reading past the nodes.
    State state = makeState(Mode::Type0);
    // The state has had no node added, so node number 5 matches none.
    addCommand(state, 0, 5, "3");
    state.store().ports[0].commands[0].nodeAddress = "4";
    refreshCommand(state.store(), 0, 1);
    EXPECT_EQ(state.store().ports[0].commands[0].nodeAddress, "4");
}

// The selection handler, through the editor as the form view drives it.
struct Flags {
    // The order matters, because the tables fill this struct by position: {true, true, true,
    // false} on a node means that a node can be added or deleted and a command added, but no
    // command deleted.
    bool addNode, deleteNode, addCommand, deleteCommand;
};

void expectEnables(const EditEnables& enables, Flags f, const std::string& context)
{
    EXPECT_EQ(enables.addNode, f.addNode) << context;
    EXPECT_EQ(enables.deleteNode, f.deleteNode) << context;
    EXPECT_EQ(enables.addCommand, f.addCommand) << context;
    EXPECT_EQ(enables.deleteCommand, f.deleteCommand) << context;
}

TEST(GridSelection, EnablesNumbersAndRowsForEveryKindOfItem)
{
    State state = makeState(Mode::Kvs600qt);
    addNode(state, 0, "节点-192.168.0.2-1", "1");
    addNode(state, 0, "节点-192.168.0.3-2", "2");
    addCommand(state, 0, 2, "4");
    // The two commands below both go under node 1 of port 1, so function code 3 becomes command 2,
    // stored at commands[1]. That is the one selected and checked later.
    addNode(state, 1, "节点-3", "3");
    addCommand(state, 1, 1, "6");
    addCommand(state, 1, 1, "3");
    state.store().ports[1][Slot::MasterTransferMode] = "ASCII";
    ConfigEditor editor(state);
    editor.rebuildAll();
    ConfigTree& tree = editor.tree();
    const PropertyGridModel& grid = editor.grid();
    EXPECT_TRUE(state.flags.selectionValid) << "rebuild selects the first root";
    EXPECT_EQ(grid.selection().kind, GridKind::Fieldbus);

    struct Case {
        ItemId item;
        GridKind kind;
        int port;
        Flags flags;
        int node, command;
        GridContent rows;
    };
    // The order of the cases is part of the test, because selecting an item changes only the
    // numbers that concern it. The last case returns to the fieldbus root and still expects node 1
    // and command 2 from the case before, though the port is back at 0.
    const std::vector<Case> cases = {
        {tree.fieldbusRoot(), GridKind::Fieldbus, 0, {false, false, false, false}, 0, 0, fieldbusRows(state)},
        {tree.portRoot(0), GridKind::EthernetPort, 0, {true, false, false, false}, 0, 0, ethernetPortRows(state, 0)},
        {tree.portRoot(1), GridKind::SerialPort, 1, {true, false, false, false}, 0, 0, serialPortRows(state, 1)},
        {tree.findNode(0, 2), GridKind::NetworkNode, 0, {true, true, true, false}, 2, 0, networkNodeRows(state, 0, 2)},
        {tree.findNode(1, 1), GridKind::SerialNode, 1, {true, true, true, false}, 1, 0, serialNodeRows(state, 1, 1)},
        {tree.findCommand(1, 2), GridKind::Command, 1, {false, false, false, true}, 1, 2, {}},
        {tree.fieldbusRoot(), GridKind::Fieldbus, 0, {false, false, false, false}, 1, 2, fieldbusRows(state)},
    };
    for (const Case& c : cases) {
        editor.selectItem(c.item);
        const std::string context = tree.label(c.item);
        EXPECT_EQ(grid.selection().kind, c.kind) << context;
        EXPECT_EQ(grid.selection().port, c.port) << context;
        EXPECT_EQ(grid.selection().nodeNumber, c.node) << context;
        EXPECT_EQ(grid.selection().commandNumber, c.command) << context;
        expectEnables(editor.enables(), c.flags, context);
        // The rows in the table are computed before anything is selected, whereas selecting a
        // command first refreshes its entry. Rows taken earlier would be out of date, so the
        // command is compared separately after the loop.
        if (c.kind != GridKind::Command) {
            EXPECT_EQ(grid.content(), c.rows) << context;
        }
    }
    // The command was refreshed before it was shown: its node's address and the port's ASCII mode.
    const CommandEntry& command = state.store().ports[1].commands[1];
    EXPECT_EQ(command.nodeAddress, "3");
    EXPECT_EQ(command.checkType, "LRC");
    editor.selectItem(tree.findCommand(1, 2));
    EXPECT_EQ(grid.content(), commandRows(state, 1, 2));
    EXPECT_EQ(grid.content().value(0), "3");
    EXPECT_EQ(grid.content().value(8), "LRC");
    EXPECT_FALSE(state.flags.modified);
}

TEST(GridSelection, PortEnablesFollowTheProtocol)
{
    struct Case {
        Mode mode;
        int port;
        const char* protocol;
        bool canAdd;
    };
    // Nodes can be added only under a master protocol that suits the port. "Modbus TCP主站" allows
    // it on the Ethernet port of Kv610qt, but not on port 0 of Type0, where "Modbus主站" is the one
    // that does.
    for (const Case& c : {Case{Mode::Kv610qt, 0, "Modbus TCP主站", true}, Case{Mode::Kv610qt, 0, "Modbus TCP从站", false},
                          Case{Mode::Kvs600en, 0, "EtherNet/IP从站", false}, Case{Mode::Type0, 0, "Modbus主站", true},
                          Case{Mode::Type0, 0, "Modbus TCP主站", false}, Case{Mode::Type2, 3, "Modbus主站", true},
                          Case{Mode::Type2, 2, "通用模式", false}}) {
        State state = makeState(c.mode);
        state.store().ports[c.port][Slot::Protocol] = c.protocol;
        ConfigEditor editor(state);
        // Set beforehand so that the expected false shows the selection clearing the flag, not
        // merely leaving a default alone.
        editor.enables().deleteCommand = true;
        editor.rebuildRoots();
        editor.selectItem(editor.tree().portRoot(c.port));
        expectEnables(editor.enables(), {c.canAdd, false, false, false}, c.protocol);
    }
}

TEST(GridSelection, PulseRowEditableAndItemsOfNoKind)
{
    State state = makeState(Mode::Kvs600qt);
    state.store().ports[1][Slot::MasterOutputMode] = "脉冲输出";
    ConfigEditor editor(state);
    editor.rebuildRoots();
    editor.selectItem(editor.tree().portRoot(1));
    EXPECT_TRUE(editor.grid().pulseRowEditable());
    editor.selectItem(editor.tree().fieldbusRoot());
    EXPECT_TRUE(editor.grid().pulseRowEditable()) << "kept until the next serial master is shown";

    // An unknown root: SelectionValid is set and the description emptied, the rest stays.
    editor.grid().setDescription("说明");
    const GridContent before = editor.grid().content();
    // Gives the enables a value that selecting a fieldbus root would have cleared, so a handler
    // that treats the unknown root like a known one is noticed.
    editor.enables().addNode = true;
    state.flags.selectionValid = false;
    editor.selectItem(editor.tree().insertRoot("其他"));
    EXPECT_TRUE(state.flags.selectionValid);
    EXPECT_EQ(editor.grid().description(), "");
    EXPECT_TRUE(editor.enables().addNode);
    EXPECT_EQ(editor.grid().content(), before);
    EXPECT_EQ(editor.grid().selection().kind, GridKind::Fieldbus);
}

// Records the notifications of the grid model, keeping full resets apart from changes to single
// cells, so a test can tell whether a refresh redrew more than it had to.
struct RecordingGrid : GridObserver {
    int resets = 0;
    std::vector<std::pair<int, int>> cells;
    void gridReset() override { ++resets; }
    void cellChanged(int row, int column) override { cells.emplace_back(row, column); }
};

TEST(GridModel, RefreshReportsOnlyTheCellsThatChanged)
{
    State state = makeState(Mode::Kvs600qt);
    ConfigEditor editor(state);
    editor.rebuildRoots();
    editor.selectItem(editor.tree().portRoot(0));
    RecordingGrid observer;
    // Attached after the selection, so that filling the grid for the port is not recorded along
    // with the refresh.
    editor.grid().addObserver(&observer);
    state.store().ports[0][Slot::TcpMasterIpMode] = "DHCP";
    state.store().ports[0][Slot::TcpMasterIpMode] = "DHCP";
    editor.grid().refresh(state);
    EXPECT_EQ(observer.resets, 0);
    // One changed slot touches four value cells: row 1 gets the new mode text, while rows 2 to 4
    // change their shading alone. A shading change therefore has to count as a change of the cell.
    EXPECT_EQ(observer.cells, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(editor.grid().content(), ethernetPortRows(state, 0));
    // The observer is destroyed before the editor, having been declared after it, so it is taken
    // out while its address is still valid.
    editor.grid().removeObserver(&observer);
}

TEST(FirstViewUpdate, DefaultsOnlyForAnEmptyDocument)
{
    State state = makeState(Mode::Kvs600qt);
    // Neither this bus type nor the node count of 3 matches the defaults, so the later checks can
    // tell a kept store from one filled afresh.
    state.store().fieldbus[FieldbusField::BusType] = "x";
    state.store().ports[0].nodeCount = 3;
    state.flags.uploadFilled = true;
    ConfigEditor editor(state);
    EXPECT_EQ(editor.enables(), EditEnables{}) << "all four disabled until the first selection";
    editor.enables() = {true, false, false, true};
    editor.rebuildAll();
    EXPECT_NE(editor.grid().content().usedRows(), 0);

    // With storeFilled set, the first update must leave the document alone and still empty the
    // grid and clear uploadFilled. The second run, with the flag off, replaces the document with
    // the defaults.
    state.flags.storeFilled = true;
    editor.firstViewUpdate();
    EXPECT_EQ(state.store().ports[0].nodeCount, 3) << "a loaded store is kept";
    EXPECT_EQ(editor.grid().content().usedRows(), 0);
    EXPECT_FALSE(editor.enables().addNode || editor.enables().deleteCommand || state.flags.uploadFilled);

    // A previous configuration ran port 0 as a Modbus TCP slave; the defaults do not.
    state.flags.tcpSlaveActive = true;
    state.flags.storeFilled = false;
    editor.firstViewUpdate();
    EXPECT_FALSE(state.flags.tcpSlaveActive);
    EXPECT_EQ(state.store().ports[0].nodeCount, 0);
    EXPECT_EQ(state.store().fieldbus[FieldbusField::BusType], "Profibus");
    // The default document has no nodes, so the tree consists of its three roots, and none of them
    // is selected yet.
    EXPECT_EQ(test::dumpTree(editor.tree()), "现场总线;以太网;串口");
    EXPECT_FALSE(state.flags.selectionValid);
}

TEST(FormLayoutTest, PlacesTheFiveChildrenAndSizesTheColumns)
{
    // The rectangles read left, top, right, bottom. The tree takes 230 pixels of width, and the
    // two grid columns share the rest: (1000 - 230) / 2 = 385. The description fills the lowest
    // 130 pixels, from 410 to 540.
    const FormLayout layout = computeFormLayout(1000, 540);
    EXPECT_EQ(layout.tree, (LayoutRect{0, 20, 230, 540}));
    EXPECT_EQ(layout.deviceCaption, (LayoutRect{0, 0, 230, 20}));
    EXPECT_EQ(layout.configCaption, (LayoutRect{230, 0, 1000, 20}));
    EXPECT_EQ(layout.grid, (LayoutRect{230, 20, 1000, 410}));
    EXPECT_EQ(layout.description, (LayoutRect{230, 410, 1000, 540}));
    EXPECT_EQ(layout.columnWidth, 385);
    EXPECT_EQ(layout.rowHeight, 20);
    // Only a window narrower than 231 pixels leaves the cells alone.
    EXPECT_EQ(computeFormLayout(231, 300).columnWidth, 1);
    // Width 232 leaves 2 pixels, or 1 for each column. At 231 the half of the single pixel left
    // would round down to 0, yet 1 is expected, so 0 remains the sign that the cells keep their
    // width.
    EXPECT_EQ(computeFormLayout(232, 300).columnWidth, 1);
    EXPECT_EQ(computeFormLayout(230, 300).columnWidth, 0);
    EXPECT_EQ(computeFormLayout(100, 300).columnWidth, 0);
    EXPECT_EQ(computeFormLayout(233, 300).columnWidth, 1);
}

// The sizes that follow the font: the fixed ones at the default font's 17-pixel text and below,
// larger ones for larger text, and a layout that uses them.
TEST(FormLayoutTest, SizesFollowTheTextHeight)
{
    struct Case {
        int text;
        FormMetrics expected;
    };
    // The expected sizes fit one pattern: caption and row height are the text height plus 3, the
    // description six times that plus 10, and the tree width 11.5 times that, rounded down. Text
    // of 28 gives 31, 196 and 356; text of 10 is treated like 17 and gives 20, 130 and 230.
    for (const Case& c : {Case{10, {20, 20, 130, 230}}, Case{17, {20, 20, 130, 230}},
                          Case{19, {22, 22, 142, 253}}, Case{28, {31, 31, 196, 356}}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formMetricsFor(c.text), c.expected);
    }
    const FormMetrics large = formMetricsFor(28);
    // The tree width is passed apart from the metrics, so both must come from the same set to
    // agree. Here the description starts at 600 - 196 = 404 and each column gets (1000 - 356) / 2
    // = 322.
    const FormLayout layout = computeFormLayout(1000, 600, large.treeWidth, large);
    EXPECT_EQ(layout.deviceCaption, (LayoutRect{0, 0, 356, 31}));
    EXPECT_EQ(layout.configCaption, (LayoutRect{356, 0, 1000, 31}));
    EXPECT_EQ(layout.tree, (LayoutRect{0, 31, 356, 600}));
    EXPECT_EQ(layout.grid, (LayoutRect{356, 31, 1000, 404}));
    EXPECT_EQ(layout.description, (LayoutRect{356, 404, 1000, 600}));
    EXPECT_EQ(layout.rowHeight, 31);
    EXPECT_EQ(layout.columnWidth, 322);
}

}  // namespace
}  // namespace tk880
// clang-format on
