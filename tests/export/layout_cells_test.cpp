// The cells of the three layouts, computed from the store and the mode.

#include "ExportFixtures.h"

#include "editor/PropertyRows.h"
#include "export/WorkbookFill.h"

#include <algorithm>

#include <gtest/gtest.h>

// The tables of this file are laid out by hand, one case or row a line.
// clang-format off

namespace tk880 {
namespace {

using namespace exporttest;
using Row = std::map<int, std::string>;

// Checks the list of cells the export computes from a State, before any workbook is written: which
// layout a model state picks, what the value, node and command rows hold, and the order of the
// cells. Many tests use fullState, where text slots and fields hold their own names, so an
// expected cell such as n0.Address tells where it came from. rowOf turns one sheet row into a map
// from column to text, which keeps a missing cell apart from an empty one. The last test covers
// column letters and text escapes.
TEST(ExportLayoutChoice, FollowsDeviceTypeAndVariant)
{
    struct Case {
        int type, variant, flag;
        ExportLayout layout;
        const char* file;
        size_t sheets;
    };
    const Case cases[] = {
        {5, 0, 0, ExportLayout::Kvs600en, "KVS-600EN.xlsx", 2},
        {5, 1, 0, ExportLayout::Kvs600en, "KVS-600EN.xlsx", 2},
        {4, 0, 1, ExportLayout::Kv610qt, "KV-610QT.xlsx", 3},
        {4, 0, 0, ExportLayout::Kv610qt, "KV-610QT.xlsx", 3},  // a KV-610QT project in a KVS-600QT run
        {4, 1, 0, ExportLayout::Kvs600qt, "KVS-600QT.xlsx", 5},
        {0, 0, 0, ExportLayout::Kvs600qt, "KVS-600QT.xlsx", 5},
        {2, 0, 0, ExportLayout::Kvs600qt, "KVS-600QT.xlsx", 5},
        {3, 1, 1, ExportLayout::Kvs600qt, "KVS-600QT.xlsx", 5},
        {9, 0, 0, ExportLayout::Kvs600qt, "KVS-600QT.xlsx", 5},  // a type no model has
    };
    for (const Case& c : cases) {
        const ModelState m{c.type, c.variant, c.flag};
        SCOPED_TRACE(testing::Message() << "type " << c.type << " variant " << c.variant << " flag " << c.flag);
        EXPECT_EQ(exportLayoutOf(m), c.layout);
        EXPECT_EQ(templateFileName(c.layout), c.file);
        EXPECT_EQ(layoutSheets(c.layout).size(), c.sheets);
    }
    EXPECT_EQ(layoutSheets(ExportLayout::Kvs600qt),
              (std::vector<std::string_view>{"现场总线", "以太网", "以太网命令列表", "串口", "串口命令列表"}));
}

// Row 2 of the Ethernet and fieldbus sheets for each mode, with every slot holding its name.
TEST(ExportCells, ValueRowsOfEachMode)
{
    // Fieldbus cells for settings made in the Profibus master's software hold this sentence and
    // not a value from the store.
    const std::string fixed = "通过Profibus主站的组态软件设置";
    struct Case {
        const char* name;
        State state;
        std::string_view sheet;
        Row expected;
    };
    State kv610qt0 = fullState(ModelChoice::Kvs600qt, "Modbus TCP从站", 0, 0);
    // Only the variant is changed. The rest of the model state stays that of a KVS-600QT run,
    // which is the case with type 4, variant 0 and flag 0 in the layout test above.
    kv610qt0.model.modelVariant = 0;  // a KV-610QT project opened in a KVS-600QT run
    State kv610qt0Master = fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 0, 0);
    kv610qt0Master.model.modelVariant = 0;
    State type2 = fullState(ModelChoice::Kvs600qt, "Modbus主站", 0, 0);
    // The slots were filled for a KVS-600QT. Replacing the whole model state afterwards changes
    // how they are exported, not what they hold.
    type2.model = ModelState{2, 0, 0};

    std::vector<Case> cases;
    // Column 9 reads 关闭 although every slot but the protocol holds its own name, so this cell is
    // derived and not a plain copy of a slot. A master row ends at column 13 here.
    cases.push_back({"KVS-600QT master", fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 0, 0), kSheetEthernet,
                     {{1, "Modbus TCP主站"}, {2, "TcpMasterIpMode"}, {3, "TcpMasterIp"}, {4, "TcpMasterMask"},
                      {5, "TcpMasterGateway"}, {6, "TcpMasterDns1"}, {7, "TcpMasterDns2"},
                      {8, "TcpMasterUnitId"}, {9, "关闭"}, {10, "TcpMasterResponseTimeout"},
                      {11, "TcpMasterPollDelay"}, {12, "TcpMasterOutputMode"}, {13, "TcpMasterScanRatio"}}});
    // The slave row marks the three columns of response timeout, poll delay and output mode as 忽略
    // and adds the network status in column 14.
    cases.push_back({"KVS-600QT slave", fullState(ModelChoice::Kvs600qt, "Modbus TCP从站", 0, 0), kSheetEthernet,
                     {{1, "Modbus TCP从站"}, {2, "TcpSlaveIpMode"}, {3, "TcpSlaveIp"}, {4, "TcpSlaveMask"},
                      {5, "TcpSlaveGateway"}, {6, "TcpSlaveDns1"}, {7, "TcpSlaveDns2"},
                      {8, "TcpSlaveCheckUnitId"}, {9, "TcpSlaveUnitId"}, {10, "忽略"}, {11, "忽略"},
                      {12, "忽略"}, {13, "TcpSlaveScanRatio"}, {14, "TcpSlaveNetStatus"}}});
    // The protocol in column 1 is a serial one, yet the address columns come from the slave slots.
    // Columns 10 to 12 and 14 get no cell at all, where the KVS-600QT slave above writes 忽略 or a
    // status.
    cases.push_back({"DeviceType 2, serial protocol on port 0", std::move(type2), kSheetEthernet,
                     {{1, "Modbus主站"}, {2, "TcpSlaveIpMode"}, {3, "TcpSlaveIp"}, {4, "TcpSlaveMask"},
                      {5, "TcpSlaveGateway"}, {6, "TcpSlaveDns1"}, {7, "TcpSlaveDns2"},
                      {8, "TcpSlaveCheckUnitId"}, {9, "TcpSlaveUnitId"}, {13, "TcpSlaveScanRatio"}}});
    // On this model the slave's columns 10 to 12 carry real values, and columns 15 to 17 follow
    // with the function code and the two start addresses.
    cases.push_back({"KV-610QT slave", fullState(ModelChoice::Kv610qt, "Modbus TCP从站", 0, 0), kSheetEthernet,
                     {{1, "Modbus TCP从站"}, {2, "TcpSlaveIpMode"}, {3, "TcpSlaveIp"}, {4, "TcpSlaveMask"},
                      {5, "TcpSlaveGateway"}, {6, "TcpSlaveDns1"}, {7, "TcpSlaveDns2"},
                      {8, "TcpSlaveCheckUnitId"}, {9, "TcpSlaveUnitId"}, {10, "TcpSlaveResponseTimeout"},
                      {11, "TcpSlavePollDelay"}, {12, "TcpSlaveOutputMode"}, {13, "TcpSlaveScanRatio"},
                      {14, "TcpSlaveNetStatus"}, {15, "ReadFunctionCode"}, {16, "ReadOnlyStart"},
                      {17, "ReadWriteStart"}}});
    // Columns 8 and 9 are the other way round than in the KVS-600QT master row: the derived 关闭
    // comes first, then the unit id. The four columns that apply to a slave only are filled with
    // 忽略.
    cases.push_back({"KV-610QT master", fullState(ModelChoice::Kv610qt, "Modbus TCP主站", 0, 0), kSheetEthernet,
                     {{1, "Modbus TCP主站"}, {2, "TcpMasterIpMode"}, {3, "TcpMasterIp"}, {4, "TcpMasterMask"},
                      {5, "TcpMasterGateway"}, {6, "TcpMasterDns1"}, {7, "TcpMasterDns2"}, {8, "关闭"},
                      {9, "TcpMasterUnitId"}, {10, "TcpMasterResponseTimeout"}, {11, "TcpMasterPollDelay"},
                      {12, "TcpMasterOutputMode"}, {13, "TcpMasterScanRatio"}, {14, "忽略"}, {15, "忽略"},
                      {16, "忽略"}, {17, "忽略"}}});
    // This row draws on both sets of slots: columns 2 to 7 and 14 come from the slave slots,
    // columns 8 to 13 from the master slots.
    cases.push_back({"KV-610QT project, ModelFlag 0, slave", std::move(kv610qt0), kSheetEthernet,
                     {{1, "Modbus TCP从站"}, {2, "TcpSlaveIpMode"}, {3, "TcpSlaveIp"}, {4, "TcpSlaveMask"},
                      {5, "TcpSlaveGateway"}, {6, "TcpSlaveDns1"}, {7, "TcpSlaveDns2"}, {8, "TcpMasterUnitId"},
                      {9, "关闭"}, {10, "TcpMasterResponseTimeout"}, {11, "TcpMasterPollDelay"},
                      {12, "TcpMasterOutputMode"}, {13, "TcpMasterScanRatio"}, {14, "TcpSlaveNetStatus"}}});
    // Columns 8 to 13 equal those of the slave case above. The protocol changes the address slots
    // and turns column 14 into 忽略.
    cases.push_back({"KV-610QT project, ModelFlag 0, master", std::move(kv610qt0Master), kSheetEthernet,
                     {{1, "Modbus TCP主站"}, {2, "TcpMasterIpMode"}, {3, "TcpMasterIp"}, {4, "TcpMasterMask"},
                      {5, "TcpMasterGateway"}, {6, "TcpMasterDns1"}, {7, "TcpMasterDns2"},
                      {8, "TcpMasterUnitId"}, {9, "关闭"}, {10, "TcpMasterResponseTimeout"},
                      {11, "TcpMasterPollDelay"}, {12, "TcpMasterOutputMode"}, {13, "TcpMasterScanRatio"},
                      {14, "忽略"}}});
    // Columns 8 to 13 alternate between input and output, so two swapped neighbours would show up
    // here.
    cases.push_back({"KVS-600EN", fullState(ModelChoice::Kvs600en, "EtherNet/IP从站", 0, 0), kSheetEthernet,
                     {{1, "EtherNet/IP从站"}, {2, "EipIpMode"}, {3, "EipIp"}, {4, "EipMask"}, {5, "EipGateway"},
                      {6, "EipDns1"}, {7, "EipDns2"}, {8, "EipInput102"}, {9, "EipOutput101"},
                      {10, "EipInput112"}, {11, "EipOutput111"}, {12, "EipInput122"}, {13, "EipOutput121"},
                      {14, "EipNetStatus"}, {15, "EipByteSwap"}}});
    cases.push_back({"KVS-600EN fieldbus", fullState(ModelChoice::Kvs600en, "EtherNet/IP从站", 0, 0),
                     kSheetFieldbus, {{1, "Profibus"}, {2, fixed}, {3, fixed}}});
    // Column 2 gets no cell. Column 6 is the one taken from the fieldbus store, which fullState
    // filled with the field's name.
    cases.push_back({"KVS-600QT fieldbus", fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 0, 0),
                     kSheetFieldbus,
                     {{1, "Profibus"}, {3, "自适应"}, {4, fixed}, {5, fixed}, {6, "DoubleErrorClear"}}});
    // The protocol is the one freshState gave port 1: fullState saves it, names the slots and puts
    // it back. Columns 6 and 11 get no cell.
    cases.push_back({"KVS-600QT serial port", fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 0, 0), kSheetSerial,
                     {{1, "Modbus主站"}, {2, "MasterBaud"}, {3, "MasterDataBits"}, {4, "MasterParity"},
                      {5, "MasterStopBits"}, {7, "MasterTransferMode"}, {8, "MasterResponseTimeout"},
                      {9, "MasterPollDelay"}, {10, "MasterOutputMode"}, {12, "MasterScanRatio"},
                      {13, "MasterInterface"}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole maps are compared, so an extra column fails the case just as a missing or wrong
        // one does.
        EXPECT_EQ(rowOf(exportCells(c.state), c.sheet, kValueRow), c.expected);
    }
}

TEST(ExportCells, UnitIdIgnoredWhenItsCheckIsOff)
{
    State master = fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 0, 0);
    // Only the text 关闭 counts as off. With the slot holding its own name, as in the mode table
    // above, column 8 shows TcpMasterUnitId, and now it must show 忽略.
    master.store().ports[0][Slot::TcpMasterCheckUnitId] = "关闭";
    Row row = rowOf(exportCells(master), kSheetEthernet, kValueRow);
    EXPECT_EQ(row[8], "忽略");
    EXPECT_EQ(row[9], "关闭");

    State slave = fullState(ModelChoice::Kvs600qt, "Modbus TCP从站", 0, 0);
    slave.store().ports[0][Slot::TcpSlaveCheckUnitId] = "关闭";
    row = rowOf(exportCells(slave), kSheetEthernet, kValueRow);
    // The slave row has the check in column 8 and the unit id in column 9, so here 忽略 lands in
    // column 9.
    EXPECT_EQ(row[8], "关闭");
    EXPECT_EQ(row[9], "忽略");
}

TEST(ExportCells, NodeAndCommandRows)
{
    const State s = fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 2, 2);
    const std::vector<ExportCell> cells = exportCells(s);
    // Node 1 has its status bit on, node 2 off: the status columns are left out.
    EXPECT_EQ(rowOf(cells, kSheetEthernet, 7), (Row{{1, "1"}, {2, "n0.Address"}, {3, "n0.ServerIp"}, {4, "开启"},
                                                    {5, "n0.StatusAddress"}, {6, "n0.StatusBit"}}));
    EXPECT_EQ(rowOf(cells, kSheetEthernet, 8), (Row{{1, "2"}, {2, "n1.Address"}, {3, "n1.ServerIp"}, {4, "关闭"}}));
    // The serial sheet has no IP column, so the status columns sit one place further left than on
    // the Ethernet sheet.
    EXPECT_EQ(rowOf(cells, kSheetSerial, 7),
              (Row{{1, "1"}, {2, "n0.Address"}, {3, "开启"}, {4, "n0.StatusAddress"}, {5, "n0.StatusBit"}}));
    EXPECT_EQ(rowOf(cells, kSheetSerial, 8), (Row{{1, "2"}, {2, "n1.Address"}, {3, "关闭"}}));
    // Two nodes fill rows 7 and 8, and the row after them must have no cells.
    EXPECT_TRUE(rowOf(cells, kSheetEthernet, 9).empty());

    // Row 3 is the second command. Its node address is the command's own text c1.NodeAddress, not
    // the n0.Address of the node it belongs to.
    EXPECT_EQ(rowOf(cells, kSheetEthernetCommands, 3),
              (Row{{1, "2"}, {2, "c1.NodeAddress"}, {3, "c1.NodeIp"}, {4, "c1.FunctionCode"},
                   {5, "c1.RegisterStart"}, {6, "c1.DataCount"}, {7, "c1.ByteCount"}, {8, "c1.MapAddress"},
                   {9, "c1.MapBit"}, {10, "c1.ByteSwap"}, {11, "c1.ScanMode"}}));
    // Without the IP column the fields move one place to the left, and the check type takes column
    // 10, so the scan mode is in column 11 on both command sheets.
    EXPECT_EQ(rowOf(cells, kSheetSerialCommands, 2),
              (Row{{1, "1"}, {2, "c0.NodeAddress"}, {3, "c0.FunctionCode"}, {4, "c0.RegisterStart"},
                   {5, "c0.DataCount"}, {6, "c0.ByteCount"}, {7, "c0.MapAddress"}, {8, "c0.MapBit"},
                   {9, "c0.ByteSwap"}, {10, "c0.CheckType"}, {11, "c0.ScanMode"}}));
    EXPECT_TRUE(rowOf(cells, kSheetSerialCommands, 4).empty());
}

TEST(ExportCells, MapAddressCarriesHOnTheKv610qtOnly)
{
    for (ModelChoice model : {ModelChoice::Kv610qt, ModelChoice::Kvs600qt}) {
        State s = test::freshState(model);
        test::putNode(s, 0, "1", "10.0.0.2");
        test::putCommand(s, 0, 1, "3", "4", "1A");
        const std::string expected = model == ModelChoice::Kv610qt ? "1AH" : "1A";
        // Indexing the map gives an empty text for a missing column, so a cell that was not
        // written fails the comparison too.
        EXPECT_EQ(rowOf(exportCells(s), kSheetEthernetCommands, 2)[8], expected);
    }
    // The same mapping address on port 1, to show that the serial command sheet leaves out the H
    // as well. The address is in column 7 there.
    State s = test::freshState(ModelChoice::Kvs600qt);
    test::putNode(s, 1, "7");
    test::putCommand(s, 1, 1, "3", "4", "1A");
    EXPECT_EQ(rowOf(exportCells(s), kSheetSerialCommands, 2)[7], "1A");
}

TEST(ExportCells, EmptyConfigurationWritesOnlyTheValueRows)
{
    for (ModelChoice model : {ModelChoice::Kv610qt, ModelChoice::Kvs600en, ModelChoice::Kvs600qt}) {
        const State s = test::freshState(model);
        const std::vector<ExportCell> cells = exportCells(s);
        // The loop below would pass on an empty list, so the list must have cells first.
        ASSERT_FALSE(cells.empty());
        for (const ExportCell& c : cells)
            EXPECT_EQ(c.row, kValueRow) << c.sheet << " " << c.column;
    }
    // The KVS-600EN writes no node or command rows even when the store holds some.
    const State en = fullState(ModelChoice::Kvs600en, "EtherNet/IP从站");
    for (const ExportCell& c : exportCells(en))
        EXPECT_EQ(c.row, kValueRow) << c.sheet << " " << c.column;
}

TEST(ExportCells, CountsBeyondTheTablesAreClamped)
{
    State s = fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 2, 2);
    // Only two node entries were filled, but the count alone decides how many rows are written.
    s.store().ports[0].nodeCount = 100000;  // only a damaged store holds these
    s.store().ports[0].commandCount = -3;
    const std::vector<ExportCell> cells = exportCells(s);
    // Node k stands on row kFirstNodeRow + k - 1 with k in column 1. The last row the table allows
    // must therefore show kMaxNodes, and the row below it must be empty.
    EXPECT_EQ(rowOf(cells, kSheetEthernet, kFirstNodeRow + kMaxNodes - 1)[1], std::to_string(kMaxNodes));
    EXPECT_TRUE(rowOf(cells, kSheetEthernet, kFirstNodeRow + kMaxNodes).empty());
    // A negative count acts as zero, although two commands are filled in the store.
    EXPECT_TRUE(rowOf(cells, kSheetEthernetCommands, kFirstCommandRow).empty());
}

// Sheet by sheet in layout order; within a sheet the value row, then nodes, then commands.
TEST(ExportCells, WritingOrder)
{
    const State s = fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 3, 3);
    const std::vector<ExportCell> cells = exportCells(s);
    const std::vector<std::string_view> sheets = layoutSheets(ExportLayout::Kvs600qt);
    // The index only moves forward and by one sheet at a time. A sheet that is skipped, or that
    // comes back after another one, fails the name check that follows.
    size_t sheet = 0;
    int row = 0;
    int column = 0;
    for (const ExportCell& c : cells) {
        if (c.sheet != sheets[sheet]) {
            ASSERT_LT(++sheet, sheets.size());
            ASSERT_EQ(c.sheet, sheets[sheet]) << "sheets out of order";
            // Rows and columns start again on each sheet, so the position of the previous sheet
            // must not be carried over.
            row = 0;
            column = 0;
        }
        ASSERT_GE(c.row, row) << c.sheet;
        if (c.row == row) {
            // Within a row the columns must strictly rise, which also rules out writing the same
            // cell twice.
            ASSERT_GT(c.column, column) << c.sheet << " row " << c.row;
        }
        row = c.row;
        column = c.column;
    }
    // Reaching the last index proves that each of the five sheets received at least one cell.
    EXPECT_EQ(sheet, sheets.size() - 1);
}

// Where the workbook shows what the grid shows, the caption the template puts over a column and
// the cell the export writes under it are the caption and value of one grid row.
TEST(ExportCells, ColumnsAgreeWithTheGridRows)
{
    // The grid value under a caption, over the rows of one grid.
    const auto gridValue = [](const GridContent& grid, std::string_view caption) {
        for (int row = 0; row < kGridRows; ++row)
            if (grid.caption(row) == caption)
                return grid.value(row);
        // A marker in place of a value. The caller knows by its beginning that this grid lacks the
        // caption, and a failed comparison then names it.
        return std::string("<no row " + std::string(caption) + ">");
    };
    // Caption i belongs to column firstColumn + i. Skipped columns keep their place in the count:
    // with firstColumn 1 and column 6 skipped, caption 6 still belongs to column 7.
    const auto expectAgree = [&](const std::vector<GridContent>& grids, const std::vector<std::string_view>& captions,
                                 const Row& cells, int firstColumn, std::initializer_list<int> skipped = {}) {
        // Without captions the loop would compare nothing and pass.
        ASSERT_FALSE(captions.empty());
        for (size_t i = 0; i < captions.size(); ++i) {
            const int column = firstColumn + static_cast<int>(i);
            if (std::find(skipped.begin(), skipped.end(), column) != skipped.end())
                continue;
            SCOPED_TRACE(testing::Message() << "column " << column << " " << captions[i]);
            // Starting from the marker lets the first grid be asked. A later grid is asked only
            // while no earlier one had the caption, so the order of the grids decides which value
            // wins.
            std::string expected = "<no row>";
            for (const GridContent& g : grids)
                if (expected.rfind("<no row", 0) == 0)
                    expected = gridValue(g, captions[i]);
            // at() throws on a missing column, so its presence is checked first. A failed ASSERT
            // leaves only this lambda, and the test goes on with the next sheet.
            ASSERT_TRUE(cells.count(column));
            EXPECT_EQ(cells.at(column), expected);
        }
    };

    State kv = fullState(ModelChoice::Kv610qt, "Modbus TCP从站", 0, 0);
    // The tables start with no nodes and no commands, so these two calls fill the first node row
    // and the first command row.
    const int node = test::putNode(kv, 0, "5", "10.0.0.5", true, "2A", "3");
    test::putCommand(kv, 0, node, "3", "4", "1A", "2", "二字节交换");
    std::vector<ExportCell> cells = exportCells(kv);
    expectAgree({ethernetPortRows(kv, 0)}, ethernetColumnCaptions(ExportLayout::Kv610qt),
                rowOf(cells, kSheetEthernet, kValueRow), 1);
    // Node captions begin at column 2, since column 1 is the running number, which has no row in
    // the grid.
    expectAgree({networkNodeRows(kv, 0, node)}, nodeColumnCaptions(false), rowOf(cells, kSheetEthernet, kFirstNodeRow),
                2);
    // Captions that the command grid does not have are looked up in the grid of the node the
    // command belongs to.
    expectAgree({commandRows(kv, 0, 1), networkNodeRows(kv, 0, node)}, commandColumnCaptions(false),
                rowOf(cells, kSheetEthernetCommands, kFirstCommandRow), 2);

    const State en = fullState(ModelChoice::Kvs600en, "EtherNet/IP从站", 0, 0);
    expectAgree({ethernetPortRows(en, 0)}, ethernetColumnCaptions(ExportLayout::Kvs600en),
                rowOf(exportCells(en), kSheetEthernet, kValueRow), 1);

    // The serial sheet leaves out the slave address and the pulse time.
    State qt = fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 0, 0);
    const int serialNode = test::putNode(qt, 1, "7", {}, true, "1C", "5");
    test::putCommand(qt, 1, serialNode, "16", "2", "1C");
    cells = exportCells(qt);
    // Columns 6 and 11 have captions but no cells. They are skipped here and checked to be absent
    // right after.
    expectAgree({serialPortRows(qt, 1)}, serialColumnCaptions(), rowOf(cells, kSheetSerial, kValueRow), 1, {6, 11});
    EXPECT_FALSE(rowOf(cells, kSheetSerial, kValueRow).count(6));
    EXPECT_FALSE(rowOf(cells, kSheetSerial, kValueRow).count(11));
    expectAgree({serialNodeRows(qt, 1, serialNode)}, nodeColumnCaptions(true), rowOf(cells, kSheetSerial, kFirstNodeRow),
                2);
    // The KVS-600QT writes the mapping address without the H the grid shows.
    expectAgree({commandRows(qt, 1, 1)}, commandColumnCaptions(true),
                rowOf(cells, kSheetSerialCommands, kFirstCommandRow), 2, {7});
    // Column 7 was skipped above because grid and workbook differ there, so its text is checked on
    // its own.
    EXPECT_EQ(rowOf(cells, kSheetSerialCommands, kFirstCommandRow)[7], "1C");
}

TEST(WorkbookText, ColumnLettersAndEscapes)
{
    // The letters count in base 26 without a zero: 27 is 26 + 1, so AA; 52 is 26 + 26, so AZ; 703
    // is 676 + 26 + 1, so AAA. 16384 is the last column an xlsx sheet can have.
    const std::pair<int, const char*> columns[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {703, "AAA"},
                                                   {16384, "XFD"}};
    for (const auto& [n, letters] : columns)
        EXPECT_EQ(columnLetters(n), letters);

    // Characters that XML 1.0 does not allow, such as U+0001 and U+FFFF, become _xHHHH_, while tab
    // and line feed stay. Text that already looks like such an escape gets its first underscore
    // escaped. _x00G1_ is left alone because G is not a hex digit. The literal with \x01 is split
    // so that the b after it is not read as another hex digit.
    const std::pair<std::string, std::string> texts[] = {
        {"节点-1", "节点-1"},
        {std::string("a\x01" "b", 3), "a_x0001_b"},
        {"tab\tline\nend", "tab\tline\nend"},
        {"_x0041_", "_x005F_x0041_"},  // would otherwise read back as "A"
        {"_x00G1_", "_x00G1_"},
        {"\xEF\xBF\xBF", "_xFFFF_"},
    };
    for (const auto& [in, out] : texts)
        EXPECT_EQ(workbookText(in), out);
}

}  // namespace
}  // namespace tk880
// clang-format on
