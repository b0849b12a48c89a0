// Choices from the drop-down list: the selection and focus commits, dependent shading, and the
// protocol switch of the Ethernet port.

#include "CellTestSupport.h"

namespace tk880::test {
namespace {

// Drives the grid's drop-down list through its two commits: choiceSelected takes a pick, and
// choiceFocusLost closes the list without one. Each test checks the stored value, the cell and
// often the rows that the choice greys or opens. Most picks go through the harness's choose, while
// tests about Escape, Cancel or a moved selection call the steps one by one. The later tests
// change port protocols, where a pick can also rebuild the tree, delete nodes after a question and
// swap the rows on show. State is written directly before an item is selected, so that the grid
// shows it from the start.
TEST(ChoiceCommit, TheListOpensOnTheStoredValueAndEscapeStoresNothing)
{
    struct Case {
        const char* stored;
        int opensAt;  // a text in no entry opens the list on its first one
    };
    // "其他" is the telling case: the list opens with "开启" highlighted although the store holds
    // another text. Closing it must not put the highlighted entry in its place.
    for (const Case& c : {Case{"关闭", 1}, Case{"开启", 0}, Case{"其他", 0}}) {
        CellHarness h(Mode::Kv610qt);
        // Written past the editor, so the modified flag can only be raised by the list itself.
        h.store().fieldbus[FieldbusField::DoubleErrorClear] = c.stored;
        h.rebuild();  // the grid shows the stored text
        h.selectRoot(kRootFieldbus);
        ASSERT_EQ(h.click(3), CellEditorKind::Choice);
        EXPECT_EQ(h.cells().choiceIndex(), c.opensAt) << c.stored;
        h.cells().choiceFocusLost();  // the list closed without a pick
        EXPECT_EQ(h.store().fieldbus[FieldbusField::DoubleErrorClear], c.stored);
        EXPECT_EQ(h.value(3), c.stored);
        EXPECT_FALSE(h.state().flags.modified) << c.stored;
        EXPECT_FALSE(h.cells().choiceBoxVisible());
    }
}

TEST(ChoiceCommit, MovingInTheListWithoutAPickStoresNothing)
{
    CellHarness h(Mode::Kvs600qt);
    h.port(1)[Slot::MasterBaud] = "19200";
    h.selectRoot(kRootSerial);
    ASSERT_EQ(h.click(1), CellEditorKind::Choice);
    EXPECT_EQ(h.cells().choices()[static_cast<size_t>(h.cells().choiceIndex())], "19200");
    // Only the highlight moves here; choiceSelected is not called, so the focus commit has no pick
    // to store.
    h.cells().setChoiceIndex(0);  // "1200" highlighted, then the box loses the focus
    h.cells().choiceFocusLost();
    EXPECT_EQ(h.port(1)[Slot::MasterBaud], "19200");
    EXPECT_EQ(h.value(1), "19200");
    EXPECT_FALSE(h.state().flags.modified);
}

TEST(ChoiceCommit, APickIsStoredInTheSlotOfItsRowAndShownInTheCell)
{
    struct Case {
        Mode mode;
        const char* protocol;  // of the port, before the grid is shown; null keeps the reset's
        std::string_view root;
        int port;
        int row;
        const char* choice;
        Slot slot;
    };
    // Rows and slots are paired by gateway, port and protocol: row 1 is a baud rate on a serial
    // port or subnet but the IP mode on EtherNet/IP.
    const Case cases[] = {
        {Mode::Kvs600qt, nullptr, kRootSerial, 1, 1, "115200", Slot::MasterBaud},
        {Mode::Kvs600qt, nullptr, kRootSerial, 1, 3, "偶校验", Slot::MasterParity},
        {Mode::Kvs600qt, nullptr, kRootSerial, 1, 12, "RS232", Slot::MasterInterface},
        // A row that only the focus commit handles stores on a pick too.
        {Mode::Kvs600en, nullptr, kRootEthernet, 0, 13, "无指示", Slot::EipNetStatus},
        {Mode::Kv610qt, "Modbus TCP从站", kRootEthernet, 0, 14, "03 读取DP到以太网数据，04 回读写入数据",
         Slot::ReadFunctionCode},
        {Mode::Kvs600en, nullptr, kRootEthernet, 0, 14, "四字节交换", Slot::EipByteSwap},
        {Mode::Kvs600en, nullptr, kRootEthernet, 0, 1, "BOOTP", Slot::EipIpMode},
        // A subnet master's values go into the master group.
        {Mode::Type1, "Modbus主站", kRootSubnet, 0, 1, "230400", Slot::MasterBaud},
        {Mode::Type1, "Modbus主站", kRootSubnet, 0, 2, "7", Slot::MasterDataBits},
        {Mode::Type1, "Modbus主站", kRootSubnet, 0, 6, "ASCII", Slot::MasterTransferMode},
        {Mode::Type1, "Modbus主站", kRootSubnet, 0, 12, "RS232", Slot::MasterInterface},
    };
    for (const Case& c : cases) {
        CellHarness h(c.mode);
        // The protocol decides which rows exist, so it has to be in place before a row is used:
        // row 14 of the KV-610QT carries the function code only while the port is a slave.
        if (c.protocol)
            h.showPort(c.port, c.protocol, c.root);
        else
            h.selectRoot(c.root);
        h.choose(c.row, c.choice);
        // Store and cell are compared separately, because a pick written to the wrong slot could
        // still look right on screen.
        EXPECT_EQ(h.port(c.port)[c.slot], c.choice) << c.choice;
        EXPECT_EQ(h.value(c.row), c.choice) << c.choice;
        EXPECT_TRUE(h.state().flags.modified) << c.choice;
    }
}

TEST(ChoiceCommit, FocusCommitStoresNothingOnceTheSelectionMovedOn)
{
    CellHarness h(Mode::Kvs600qt);
    h.port(1)[Slot::MasterBaud] = "9600";
    h.selectRoot(kRootSerial);
    ASSERT_EQ(h.click(1), CellEditorKind::Choice);
    // The list is left open while the page changes. Row 1 now belongs to the fieldbus, and unlike
    // the edit box, which still stores its text for the old item, closing the list stores nothing.
    h.selectRoot(kRootFieldbus);
    const GridContent before = h.grid().content();
    h.cells().choiceFocusLost();
    EXPECT_EQ(h.port(1)[Slot::MasterBaud], "9600");
    EXPECT_TRUE(h.grid().content() == before);
    EXPECT_FALSE(h.cells().choiceBoxVisible());
}

TEST(ChoiceCommit, SelectionCommitForAnotherSelectionStoresButLeavesTheGrid)
{
    CellHarness h(Mode::Kvs600qt);
    const int a = addNode(h.state(), 1, "节点-1", "1");
    addNode(h.state(), 1, "节点-2", "2");
    h.rebuild();
    h.selectNode(1, a);
    ASSERT_EQ(h.click(1), CellEditorKind::Choice);
    // The list was opened on the first node and the grid now shows the second. A real pick is
    // still stored, but for the node it was opened on.
    h.selectNode(1, 2);
    // Taken after the move, so it holds the second node's rows; these must not show the pick made
    // for the first one.
    const GridContent before = h.grid().content();
    h.cells().choiceSelected(1);                          // "关闭"
    EXPECT_EQ(h.port(1).nodes[0].statusEnabled, "关闭");  // the clicked node, not the selected one
    EXPECT_EQ(h.port(1).nodes[1].statusEnabled, "开启");
    EXPECT_TRUE(h.grid().content() == before);
}

TEST(ChoiceCommit, ARowTheFocusCommitDoesNotStoreKeepsItsCell)
{
    CellHarness h(Mode::Kv610qt);
    h.selectRoot(kRootEthernet);
    ASSERT_EQ(h.click(11), CellEditorKind::Choice);
    // Closing the list must neither store nor blank the cell. The pick that follows shows that the
    // same row does store when something is chosen.
    h.cells().choiceFocusLost();
    EXPECT_EQ(h.port(0)[Slot::TcpMasterOutputMode], "逢变输出");
    EXPECT_EQ(h.value(11), "逢变输出");
    h.choose(11, "禁止输出");
    EXPECT_EQ(h.port(0)[Slot::TcpMasterOutputMode], "禁止输出");
}

TEST(ChoiceCommit, AChoiceShadesTheRowsItMakesMeaninglessAndTheOtherOpensThemAgain)
{
    struct Case {
        const char* what;
        Mode mode;
        bool node;  // the rows of a port-0 node, else the Ethernet port's
        int row;
        const char* shading;
        const char* opening;
        // The first of these rows is also clicked below, so put one here that can normally be
        // edited.
        std::vector<int> shaded;
    };
    const Case cases[] = {
        {"IP mode", Mode::Kv610qt, false, 1, "DHCP", "静态配置", {2, 3, 4}},
        {"node status", Mode::Kv610qt, true, 2, "关闭", "开启", {3, 4}},
    };
    for (const Case& c : cases) {
        CellHarness h(c.mode);
        if (c.node) {
            const int n = addNode(h.state(), 0, "节点-1", "1");
            // The node has to be in the tree before it can be selected, hence the rebuild.
            h.rebuild();
            h.selectNode(0, n);
        } else {
            h.selectRoot(kRootEthernet);
        }
        h.choose(c.row, c.shading);
        EXPECT_EQ(h.value(c.row), c.shading) << c.what;
        for (int row : c.shaded)
            EXPECT_TRUE(h.grey(row)) << c.what << " row " << row;
        // Grey is more than a colour: a click on such a row must not open an editor.
        EXPECT_EQ(h.click(c.shaded.front()), CellEditorKind::None) << c.what;
        // Going back matters as much as shading; a row that was grey from the start would pass the
        // first half alone.
        h.choose(c.row, c.opening);
        for (int row : c.shaded)
            EXPECT_FALSE(h.grey(row)) << c.what << " row " << row;
    }
    // Each choice is stored where its row belongs.
    CellHarness h(Mode::Kv610qt);
    const int n = addNode(h.state(), 0, "节点-1", "1");
    h.rebuild();
    h.selectRoot(kRootEthernet);
    h.choose(1, "DHCP");
    EXPECT_EQ(h.port(0)[Slot::TcpMasterIpMode], "DHCP");
    h.selectNode(0, n);
    h.choose(2, "关闭");
    EXPECT_EQ(h.port(0).nodes[0].statusEnabled, "关闭");
}

TEST(ChoiceCommit, UnitIdCheckOfTheTcpSlave)
{
    CellHarness h(Mode::Kvs600qt);
    h.port(0)[Slot::TcpSlaveCheckUnitId] = "开启";
    // An identifier other than 1 keeps the stored value distinct from the "1" shown while the
    // check is off.
    h.port(0)[Slot::TcpSlaveUnitId] = "7";
    h.showPort(0, "Modbus TCP从站", kRootEthernet);
    EXPECT_EQ(h.value(8), "7");
    h.choose(7, "关闭");
    EXPECT_EQ(h.port(0)[Slot::TcpSlaveCheckUnitId], "关闭");
    // With the check off the cell shows a fixed "1", while the store keeps 7. Writing the
    // displayed value back would lose the identifier that has to return when the check is switched
    // on again.
    EXPECT_EQ(h.value(8), "1");
    EXPECT_TRUE(h.grey(8));
    EXPECT_EQ(h.port(0)[Slot::TcpSlaveUnitId], "7");
    h.choose(7, "开启");
    EXPECT_EQ(h.value(8), "7");  // the stored identifier again, ready to edit
    EXPECT_FALSE(h.grey(8));
    EXPECT_EQ(h.type(8, "9"), "9");
}

TEST(ChoiceCommit, PulseOutputOpensThePulseRow)
{
    CellHarness h(Mode::Kvs600qt);
    h.selectRoot(kRootSerial);
    // Under the reset's output mode the pulse time has no use, so its row is locked.
    ASSERT_EQ(h.click(10), CellEditorKind::None);
    h.port(1)[Slot::MasterOutputMode] = "脉冲输出";  // stored by an older file; the list has no pulse mode
    // The slot was changed behind the grid's back; leaving the page and coming back makes the rows
    // follow the stored mode.
    h.selectRoot(kRootFieldbus);
    h.selectRoot(kRootSerial);
    EXPECT_FALSE(h.grey(10));
    EXPECT_EQ(h.type(10, "100"), "100");
    h.choose(9, "连续输出");
    EXPECT_TRUE(h.grey(10));
    // The grid's own pulse flag, the grey state and the click have to agree, or a locked row could
    // still open an editor.
    EXPECT_FALSE(h.grid().pulseRowEditable());
    EXPECT_EQ(h.click(10), CellEditorKind::None);
}

TEST(ChoiceCommit, CommandSwapAndScanMode)
{
    CellHarness h(Mode::Kvs600qt);
    const int n = addNode(h.state(), 1, "节点-1", "1");
    addCommand(h.state(), 1, n, "3");
    h.rebuild();
    h.selectCommand(1, 1);
    // These values belong to the single command, not to the port, so they are looked for in its
    // entry.
    h.choose(7, "四字节交换");
    h.choose(9, "慢速扫描");
    EXPECT_EQ(h.port(1).commands[0].byteSwap, "四字节交换");
    EXPECT_EQ(h.port(1).commands[0].scanMode, "慢速扫描");
}

TEST(ChoiceCommit, EtherNetIpNetStatusStaysInItsOwnGroup)
{
    CellHarness h(Mode::Kvs600en);
    h.selectRoot(kRootEthernet);
    h.choose(13, "无指示");
    // Both protocols have a network status choice. The EtherNet/IP pick must leave the Modbus TCP
    // slave's slot at its reset value.
    EXPECT_EQ(h.port(0)[Slot::TcpSlaveNetStatus], "两端网络相互监视");
    h.choose(1, "BOOTP");
    // With BOOTP the address comes from a server, so the typed IP address in row 2 is closed.
    EXPECT_TRUE(h.grey(2));
}

// --- The protocol switch.

class ProtocolSwitch : public ::testing::Test {
protected:
    // Gives port 0 a node and a command, and on the KVS-600QT the serial port as well, so that a
    // switch to slave has something to delete on both. The Ethernet root is selected last, ready
    // for the protocol row.
    void make(Mode mode)
    {
        h = std::make_unique<CellHarness>(mode);
        const int n = addNode(h->state(), 0, "节点-1", "1");
        addCommand(h->state(), 0, n, "3");
        if (mode == Mode::Kvs600qt) {
            const int s = addNode(h->state(), 1, "节点-2", "2");
            addCommand(h->state(), 1, s, "16");
        }
        h->rebuild();
        h->selectRoot(kRootEthernet);
    }
    std::unique_ptr<CellHarness> h;
};

TEST_F(ProtocolSwitch, SlaveOnTheKvs600qtRemovesEveryNodeAndTheSerialRoot)
{
    make(Mode::Kvs600qt);
    // The question comes up during the pick, so its answer has to be queued beforehand.
    h->prompter.answers = {true};
    h->choose(0, "Modbus TCP从站");
    EXPECT_EQ(h->prompter.shown, (std::vector<std::string>{
                                     "确定选择Modbus TCP从站吗？点击确定后会删除Modbus TCP主站及串口信息!"}));
    EXPECT_EQ(dumpTree(h->tree()), "现场总线;以太网");
    // Each port is checked, not just the Ethernet one, because this switch also removes the serial
    // side.
    for (int p = 0; p < kPortCount; ++p) {
        EXPECT_EQ(h->port(p).nodeCount, 0);
        EXPECT_EQ(h->port(p).commandCount, 0);
        // A count of 0 is not enough: the first entries must be back at their defaults, or old
        // data would turn up again when the next node is added.
        EXPECT_TRUE(h->port(p).nodes[0] == defaultNodeEntry());
        EXPECT_TRUE(h->port(p).commands[0] == defaultCommandEntry());
    }
    EXPECT_EQ(h->port(0)[Slot::Protocol], "Modbus TCP从站");
    EXPECT_TRUE(h->state().flags.tcpSlaveActive);
    EXPECT_FALSE(h->editor().enables().addNode);
    EXPECT_EQ(h->grid().content().caption(13), "网络状态指示");
    EXPECT_EQ(h->value(13), "两端网络相互监视");
    // Row 13 gains the network status on both gateways, but the register rows from 14 on appear
    // only on the KV-610QT.
    EXPECT_EQ(h->grid().content().caption(14), "");
    // Row 9 has no use for a slave and is closed, while row 7, the unit check, is open.
    EXPECT_TRUE(h->grey(9));
    EXPECT_FALSE(h->grey(7));

    // Back to the master: an empty serial root returns; the nodes do not.
    h->choose(0, "Modbus TCP主站");
    EXPECT_EQ(dumpTree(h->tree()), "现场总线;以太网;串口");
    // The label in the tree is not enough; the new root has to be registered for port 1 again so
    // that nodes can be added below it.
    EXPECT_NE(h->tree().portRoot(1), kNoItem);
    EXPECT_FALSE(h->state().flags.tcpSlaveActive);
    EXPECT_TRUE(h->editor().enables().addNode);
    EXPECT_EQ(h->grid().content().caption(13), "");
    EXPECT_EQ(h->value(13), "");
    // The master uses row 9 again, so it must show the stored response timeout and nothing left
    // over from the slave's page.
    EXPECT_EQ(h->value(9), h->port(0)[Slot::TcpMasterResponseTimeout]);
    // Only the way to the slave deletes anything, so only that switch asks; returning to the
    // master does not.
    EXPECT_EQ(h->prompter.questions, 1);
}

TEST_F(ProtocolSwitch, SlaveOnTheKv610qtShowsTheRegisterRows)
{
    make(Mode::Kv610qt);
    h->prompter.answers = {true};
    h->choose(0, "Modbus TCP从站");
    // This gateway has no serial root to lose, so its question speaks of the master's information
    // alone.
    EXPECT_EQ(h->prompter.shown,
              (std::vector<std::string>{"确定选择Modbus TCP从站吗？点击确定后会删除Modbus TCP主站信息!"}));
    // OK deletes the master's nodes: Cancel is the default.
    EXPECT_EQ(h->prompter.defaultNo, h->prompter.shown);
    EXPECT_EQ(dumpTree(h->tree()), "现场总线;以太网");
    EXPECT_EQ(h->grid().content().caption(14), "Modbus TCP主站读取数据功能码");
    EXPECT_EQ(h->grid().content().caption(16), "读写寄存器首地址（数据方向以太网到DP）");
    h->choose(0, "Modbus TCP主站");
    EXPECT_EQ(dumpTree(h->tree()), "现场总线;以太网");
    // The register rows belong to the slave and have to be blanked on the way back.
    EXPECT_EQ(h->grid().content().caption(14), "");
}

TEST_F(ProtocolSwitch, CancelKeepsTheMasterAndItsNodes)
{
    make(Mode::Kvs600qt);
    const std::string tree = dumpTree(h->tree());
    h->prompter.answers = {false};
    ASSERT_EQ(h->click(0), CellEditorKind::Choice);
    // Index 1 is the slave. After Cancel the list must already be back on index 0 before the focus
    // leaves, otherwise the box would show a protocol that was not taken.
    h->cells().choiceSelected(1);
    EXPECT_EQ(h->cells().choiceIndex(), 0);
    h->cells().choiceFocusLost();
    EXPECT_EQ(h->port(0)[Slot::Protocol], "Modbus TCP主站");
    EXPECT_EQ(h->value(0), "Modbus TCP主站");
    EXPECT_EQ(dumpTree(h->tree()), tree);
    EXPECT_EQ(h->port(0).nodeCount, 1);
    EXPECT_EQ(h->port(1).commandCount, 1);
    EXPECT_FALSE(h->state().flags.tcpSlaveActive);
    EXPECT_TRUE(h->editor().enables().addNode);
    // An empty row 13 shows that the slave's rows were not laid out before the answer came.
    EXPECT_EQ(h->value(13), "");
}

TEST_F(ProtocolSwitch, CancelOnASlaveLeavesItASlave)
{
    make(Mode::Kv610qt);
    // One answer per question: the first pick is confirmed, the second cancelled.
    h->prompter.answers = {true, false};
    h->choose(0, "Modbus TCP从站");
    // Picking the slave on a slave asks again. Cancel must return to the protocol stored now, not
    // to the master.
    h->choose(0, "Modbus TCP从站");
    EXPECT_EQ(h->port(0)[Slot::Protocol], "Modbus TCP从站");
    EXPECT_TRUE(h->state().flags.tcpSlaveActive);
    EXPECT_FALSE(h->editor().enables().addNode);
    EXPECT_EQ(h->value(0), "Modbus TCP从站");
}

TEST_F(ProtocolSwitch, MasterAgainKeepsTheTreeAsItIs)
{
    make(Mode::Kvs600qt);
    const std::string tree = dumpTree(h->tree());
    // The protocol does not change, so there is no question and the nodes of both ports survive.
    h->choose(0, "Modbus TCP主站");
    EXPECT_EQ(dumpTree(h->tree()), tree);
    EXPECT_EQ(h->prompter.questions, 0);
    EXPECT_EQ(h->port(1).nodeCount, 1);
}

TEST_F(ProtocolSwitch, EscapeOnTheProtocolListSwitchesNothing)
{
    make(Mode::Kvs600qt);
    // Stores the slave protocol directly, without the switch and its question, so the count of 0
    // below speaks for Escape alone.
    h->showPort(0, "Modbus TCP从站", kRootEthernet);
    ASSERT_EQ(h->click(0), CellEditorKind::Choice);
    h->cells().choiceFocusLost();
    EXPECT_EQ(h->port(0)[Slot::Protocol], "Modbus TCP从站");
    EXPECT_EQ(h->value(0), "Modbus TCP从站");
    EXPECT_EQ(h->prompter.questions, 0);
}

// --- Ports of the serially configured gateways.

TEST(SubnetPorts, ProtocolChoiceShowsOrHidesTheNodes)
{
    CellHarness h(Mode::Type1);
    const int n = addNode(h.state(), 0, "节点-1", "1");
    addCommand(h.state(), 0, n, "3");
    h.rebuild();
    // The node and its command are in the store, but under this protocol the tree shows the subnet
    // without them.
    EXPECT_EQ(dumpTree(h.tree()), "现场总线;子网");  // "Modbus TCP主站" from the reset
    h.selectRoot(kRootSubnet);
    h.choose(0, "Modbus主站");
    EXPECT_EQ(h.port(0)[Slot::Protocol], "Modbus主站");
    EXPECT_EQ(dumpTree(h.tree()), "现场总线;子网[节点-1(1)[读保持寄存器(1)]]");
    EXPECT_TRUE(h.editor().enables().addNode);
    EXPECT_EQ(h.value(1), "19200");
    EXPECT_EQ(h.value(9), "逢变输出");
    // Leaving the master only hides the nodes here. Nothing is deleted, which is why no question
    // comes up, in contrast to the Ethernet port's switch to slave.
    h.choose(0, "通用模式");
    EXPECT_EQ(dumpTree(h.tree()), "现场总线;子网");
    EXPECT_EQ(h.port(0).nodeCount, 1);  // kept in the store
    EXPECT_FALSE(h.editor().enables().addNode);
    // The same rows get another meaning: row 12 now tells how a frame ends, and row 9 is empty.
    EXPECT_EQ(h.value(12), "字符超时");
    EXPECT_EQ(h.value(9), "");
    EXPECT_EQ(h.prompter.questions, 0);
}

TEST(SubnetPorts, ATypedValueOutsideItsRowsRangeKeepsTheStoredOne)
{
    struct Case {
        Mode mode;
        int port;
        const char* protocol;
        std::string_view root;
        int row;
        const char* typed;
        const char* shown;  // the typed text when taken, else the stored one
        Slot slot;
    };
    // Most limits are tried from both sides: 299 is refused and 60000 taken, 2501 refused and 2500
    // taken. A new case with a refused value has to name the reset's text in shown, as each one
    // starts from a new harness.
    const Case cases[] = {
        {Mode::Type1, 0, "Modbus主站", kRootSubnet, 7, "299", "300", Slot::MasterResponseTimeout},
        {Mode::Type1, 0, "Modbus主站", kRootSubnet, 7, "60000", "60000", Slot::MasterResponseTimeout},
        {Mode::Type1, 0, "Modbus主站", kRootSubnet, 8, "2501", "0", Slot::MasterPollDelay},
        {Mode::Type1, 0, "Modbus主站", kRootSubnet, 8, "2500", "2500", Slot::MasterPollDelay},
        {Mode::Type1, 0, "Modbus主站", kRootSubnet, 11, "0", "10", Slot::MasterScanRatio},
        {Mode::Type1, 0, "Modbus主站", kRootSubnet, 11, "255", "255", Slot::MasterScanRatio},
        {Mode::Type0, 0, "Modbus从站", kRootSubnet, 5, "0", "", Slot::SlaveAddress},
        {Mode::Type0, 0, "Modbus从站", kRootSubnet, 5, "256", "", Slot::SlaveAddress},
        {Mode::Type0, 0, "Modbus从站", kRootSubnet, 5, "255", "255", Slot::SlaveAddress},
        {Mode::Type2, 2, "通用模式", kRootSubnet3, 13, "65536", "10", Slot::GeneralFrameTimeout},
        {Mode::Type2, 2, "通用模式", kRootSubnet3, 13, "65535", "65535", Slot::GeneralFrameTimeout},
    };
    for (const Case& c : cases) {
        CellHarness h(c.mode);
        h.showPort(c.port, c.protocol, c.root);
        const std::string context = std::string(c.protocol) + " row " + std::to_string(c.row) + " " + c.typed;
        // Read before typing, because shown cannot stand in for the stored text: an address that
        // is not set looks empty in the cell whatever marks it in the store.
        const std::string before = h.port(c.port)[c.slot];
        EXPECT_EQ(h.type(c.row, c.typed), c.shown) << context;
        // A case counts as accepted when the cell shows just what was typed. A refused text equal
        // to the stored one would be misread, so the table must not hold one.
        const bool taken = std::string(c.shown) == c.typed;
        EXPECT_EQ(h.port(c.port)[c.slot], taken ? std::string(c.typed) : before) << context;
    }
}

TEST(SubnetPorts, PulseOutputOfTheMasterOpensItsTimeRow)
{
    CellHarness h(Mode::Type1);
    h.showPort(0, "Modbus主站", kRootSubnet);
    // Here the list does offer pulse output, unlike the serial port of the KVS-600QT, where the
    // test had to store it by hand.
    h.choose(9, "脉冲输出");
    EXPECT_EQ(h.port(0)[Slot::MasterOutputMode], "脉冲输出");
    EXPECT_FALSE(h.grey(10));
    // A subnet's pulse time runs from 200 to 2500, while the KVS-600QT's serial port also takes 0.
    // Refused values leave the cell empty because nothing has been set yet.
    EXPECT_EQ(h.type(10, "199"), "");  // "-1", not set
    EXPECT_EQ(h.type(10, "2501"), "");
    EXPECT_EQ(h.type(10, "200"), "200");
    EXPECT_EQ(h.port(0)[Slot::MasterPulseTime], "200");
    // Rows 5 and 13 serve the slave address and the general mode's frame timeout, so under the
    // master they have no editor.
    EXPECT_EQ(h.click(5), CellEditorKind::None);
    EXPECT_EQ(h.click(13), CellEditorKind::None);
}

TEST(SubnetPorts, SlaveAddressAndLineOfTheSlave)
{
    CellHarness h(Mode::Type0);
    h.showPort(0, "Modbus从站", kRootSubnet);
    h.choose(1, "600");
    h.choose(3, "标记");
    EXPECT_EQ(h.port(0)[Slot::SlaveBaud], "600");
    EXPECT_EQ(h.port(0)[Slot::SlaveParity], "标记");
    // Slave and master keep separate line settings; picking the slave's baud rate must not change
    // the master's.
    EXPECT_EQ(h.port(0)[Slot::MasterBaud], "19200");
}

TEST(SubnetPorts, TypeThreeUsesTheGeneralInterfaceForEveryProtocol)
{
    CellHarness h(Mode::Type3);
    // Differs from the master's own slot, which holds "RS485", so the cell reveals which of the
    // two it reads.
    h.port(0)[Slot::GeneralInterface] = "RS232";
    h.showPort(0, "Modbus主站", kRootSubnet);
    EXPECT_EQ(h.value(12), "RS232");
    h.choose(12, "RS485");
    EXPECT_EQ(h.port(0)[Slot::GeneralInterface], "RS485");
    EXPECT_EQ(h.port(0)[Slot::MasterInterface], "RS485");  // the reset value, untouched
    // Now the two slots differ the other way round: row 18 has to show the general "RS485", not
    // this value.
    h.port(0)[Slot::MasterInterface] = "RS232";
    h.choose(0, "Modbus从站");
    EXPECT_EQ(h.value(18), "RS485");
    h.choose(18, "RS232");
    EXPECT_EQ(h.port(0)[Slot::GeneralInterface], "RS232");
    EXPECT_EQ(h.value(19), "RS485");
    EXPECT_EQ(h.port(0)[Slot::MasterInterface], "RS232");
}

TEST(SubnetPorts, GeneralModeOfAFourSubnetPort)
{
    CellHarness h(Mode::Type2);
    h.showPort(2, "通用模式", kRootSubnet3);
    EXPECT_EQ(h.type(13, "65535"), "65535");
    // Frames end by timeout at first, so the length in row 14 is locked until "字符个数" is chosen.
    EXPECT_EQ(h.click(14), CellEditorKind::None);
    h.choose(12, "字符个数");
    EXPECT_EQ(h.port(2)[Slot::GeneralFrameEnd], "字符个数");
    // 256 is one above the limit, so the 111 already stored stays in the cell.
    EXPECT_EQ(h.type(14, "256"), "111");
    EXPECT_EQ(h.type(14, "255"), "255");
    // Row 16 holds the value of the option in row 15 and opens only once that is switched on.
    EXPECT_EQ(h.click(16), CellEditorKind::None);
    h.choose(15, "开启");
    EXPECT_EQ(h.type(16, "65535"), "65535");
    h.choose(17, "开启");
    h.choose(18, "RS232");
    h.choose(2, "7");
    EXPECT_EQ(h.port(2)[Slot::GeneralFrameTimeout], "65535");
    EXPECT_EQ(h.port(2)[Slot::GeneralFrameLength], "255");
    EXPECT_EQ(h.port(2)[Slot::GeneralOption1], "开启");
    EXPECT_EQ(h.port(2)[Slot::GeneralOption1Value], "65535");
    EXPECT_EQ(h.port(2)[Slot::GeneralOption2], "开启");
    EXPECT_EQ(h.port(2)[Slot::GeneralInterface], "RS232");
    EXPECT_EQ(h.port(2)[Slot::GeneralDataBits], "7");
    // The other ports are untouched.
    EXPECT_EQ(h.port(0)[Slot::GeneralFrameTimeout], "10");
}

TEST(SubnetPorts, CustomProtocolOfTheSecondSubnet)
{
    CellHarness h(Mode::Type2);
    // The second subnet is port 1, as ports count from 0.
    h.selectRoot(kRootSubnet2);
    h.choose(0, "自定义协议");
    EXPECT_EQ(h.port(1)[Slot::Protocol], "自定义协议");
    h.choose(1, "2400");
    h.choose(4, "2");
    // The custom protocol has its own group of line settings, so the picks must land there and not
    // in the master's or general mode's slots.
    EXPECT_EQ(h.port(1)[Slot::CustomBaud], "2400");
    EXPECT_EQ(h.port(1)[Slot::CustomStopBits], "2");
    EXPECT_EQ(h.click(6), CellEditorKind::None);
}

}  // namespace
}  // namespace tk880::test
