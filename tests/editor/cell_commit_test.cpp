// Leaving the edit box: checks, stores, the PLC question, byte counts, mapping windows and the
// node identity rules.

#include "CellTestSupport.h"

#include "editor/CellCommit.h"

namespace tk880::test {
namespace {

// Drives the grid's edit box through CellHarness and checks what a commit leaves in the cell, in
// the store and in the prompter's messages. A typical test puts slots, nodes or commands straight
// into the state, calls rebuild so the tree and grid pick them up, selects an item and only then
// types. Entries within a test build on each other, since a refused value is recognised by the
// earlier value that is still shown. Port rows go mostly through runTable, while commands and
// nodes have fixtures that build a harness on request. Tests about a selection that moves split
// the commit into click, setEditText and editFocusLost.
struct TypedCase {
    int row;
    const char* typed;
    const char* shown;   // the cell afterwards
    const char* stored;  // the field afterwards
};

// The cases share one harness and run in order, so a refusal shows as the text left by the case
// before: "60001" expects "300" because "300" was stored just above it. Moving a row changes what
// the next ones must expect. slotOf is a plain function pointer, so the lambdas passed in cannot
// capture anything.
void runTable(CellHarness& h, int port, Slot (*slotOf)(int row), const std::vector<TypedCase>& cases)
{
    for (const TypedCase& c : cases) {
        EXPECT_EQ(h.type(c.row, c.typed), c.shown) << "row " << c.row << " typed '" << c.typed << "'";
        // The store is read after the commit and compared separately from the cell, so a value
        // that is only displayed, or only stored, fails on its own line.
        EXPECT_EQ(h.port(port)[slotOf(c.row)], c.stored) << "row " << c.row << " typed '" << c.typed << "'";
    }
}

TEST(EditCommit, EthernetMasterRows)
{
    CellHarness h(Mode::Kv610qt);
    h.selectRoot(kRootEthernet);
    runTable(h, 0,
             [](int row) {
                 switch (row) {
                 case 2: return Slot::TcpMasterIp;
                 case 3: return Slot::TcpMasterMask;
                 case 9: return Slot::TcpMasterResponseTimeout;
                 // Only row 10 reaches the default in this table. A case for another row needs its
                 // own label, or it would be compared with the poll delay.
                 default: return Slot::TcpMasterPollDelay;
                 }
             },
             {
                 {9, "299", "1000", "1000"},
                 {9, "300", "300", "300"},
                 {9, "60001", "300", "300"},
                 {9, "60000", "60000", "60000"},
                 {9, "500ms", "500ms", "500ms"},  // loose: stored as typed
                 {10, "2501", "0", "0"},
                 {10, "2500", "2500", "2500"},
                 {10, "-1", "2500", "2500"},
                 {2, "1.2.3.0255", "1.2.3.0255", "1.2.3.0255"},
                 {2, "256.1.1.1", "1.2.3.0255", "1.2.3.0255"},
                 {3, "1.2.3", "255.255.255.0", "255.255.255.0"},
             });
    EXPECT_TRUE(h.state().flags.modified);
    // The refused times, delays and addresses above raise no message box, unlike the EtherNet/IP
    // byte counts further down.
    EXPECT_TRUE(h.prompter.shown.empty());
}

TEST(EditCommit, EthernetSlaveRowsOfTheKv610qt)
{
    CellHarness h(Mode::Kv610qt);
    h.port(0)[Slot::Protocol] = "Modbus TCP从站";
    // With the unit check on, row 8 stays open for typing; the choice tests show it grey once the
    // check is off. Both slots are written directly, so no question about the protocol switch
    // comes up.
    h.port(0)[Slot::TcpSlaveCheckUnitId] = "开启";
    h.rebuild();
    h.selectRoot(kRootEthernet);
    runTable(
        h, 0,
        [](int row) {
            // Row 16 is the one that falls through to ReadWriteStart. The identifier takes 1 to
            // 255, the register starts 0 to 65535.
            return row == 8 ? Slot::TcpSlaveUnitId : row == 15 ? Slot::ReadOnlyStart : Slot::ReadWriteStart;
        },
        {
            {8, "0", "1", "1"},
            {8, "255", "255", "255"},
            {8, "256", "255", "255"},
            {15, "65535", "65535", "65535"},
            {15, "65536", "65535", "65535"},
            {16, "7", "7", "7"},
        });
}

TEST(EditCommit, SerialPortOfTheKvs600qt)
{
    CellHarness h(Mode::Kvs600qt);
    // The pulse row has no editor under the reset's output mode, so the mode has to be stored
    // before the grid is shown.
    h.port(1)[Slot::MasterOutputMode] = "脉冲输出";
    h.rebuild();
    h.selectRoot(kRootSerial);
    runTable(h, 1,
             [](int row) {
                 return row == 10   ? Slot::MasterPulseTime
                        : row == 11 ? Slot::MasterScanRatio
                                    : Slot::MasterPollDelay;
             },
             {
                 {10, "0", "0", "0"},  // the pulse row takes 0..2500 here
                 {10, "2501", "0", "0"},
                 {11, "0", "10", "10"},
                 {11, "255", "255", "255"},
                 {8, "2500", "2500", "2500"},
             });
}

TEST(EditCommit, EtherNetIpByteCountsShowTheirMessages)
{
    CellHarness h(Mode::Kvs600en);
    h.selectRoot(kRootEthernet);
    // "4" lies below the allowed 5, so the cell goes back to 248 and a range message appears. "2x"
    // brings up the other message, about illegal characters, and the empty entry after it is
    // dropped without one.
    EXPECT_EQ(h.type(7, "4"), "248");
    EXPECT_EQ(h.type(8, "2x"), "244");
    EXPECT_EQ(h.type(8, ""), "244");
    EXPECT_EQ(h.type(9, "5"), "5");
    EXPECT_EQ(h.type(12, "244"), "244");
    EXPECT_EQ(h.type(2, "10.0.0.1"), "10.0.0.1");
    EXPECT_EQ(h.port(0)[Slot::EipInput102], "248");
    EXPECT_EQ(h.port(0)[Slot::EipInput112], "5");
    EXPECT_EQ(h.port(0)[Slot::EipIp], "10.0.0.1");
    // The exact list also proves the silent cases: six entries are typed, and just the range error
    // of row 7 and the bad character of row 8 are reported.
    EXPECT_EQ(h.prompter.shown, (std::vector<std::string>{"\"输入字节数Instance102\"数据越界,范围5～248",
                                                          "\"输出字节数Instance101\"含有非法字符"}));
}

TEST(EditCommit, FieldbusStoresNothingAndCountsAsNoChange)
{
    CellHarness h(Mode::Kvs600en);
    h.selectRoot(kRootFieldbus);
    // Copied by value before typing, so the comparison below covers the whole structure and
    // catches a count written to any of its fields.
    const FIELDBUS before = h.store().fieldbus;
    // The byte counts are set on the fieldbus master: a typed count must not look taken.
    EXPECT_EQ(h.type(1, "200"), "通过Profibus主站的组态软件设置");
    EXPECT_EQ(h.type(2, ""), "通过Profibus主站的组态软件设置");
    EXPECT_TRUE(h.store().fieldbus == before);
    EXPECT_FALSE(h.state().flags.modified);
}

// Builds a harness holding one node with one command and leaves that command selected. setUp is
// spelled in lower case and takes arguments, so the framework does not call it: a test has to do
// so before touching h. Calling it again replaces the harness and drops the earlier state, which
// the table of function codes relies on.
class CommandCommit : public ::testing::Test {
protected:
    void setUp(Mode mode, const char* fc, int onPort = 0)
    {
        h = std::make_unique<CellHarness>(mode);
        // Outside these two gateways the reset's protocol on port 0 keeps nodes out of the tree,
        // and the command could then not be selected.
        if (onPort == 0 && mode != Mode::Kv610qt && mode != Mode::Kvs600qt)
            h->port(0)[Slot::Protocol] = "Modbus主站";
        const int node = addNode(h->state(), onPort, "节点-1", "1");
        command = addCommand(h->state(), onPort, node, fc);
        // A known byte count lets a test tell "left alone" from "derived": 4 has to survive where
        // no count can be computed. It is set before rebuild so that the grid starts with it too.
        h->port(onPort).commands[0].byteCount = "4";
        h->rebuild();
        h->selectCommand(onPort, command);
        port = onPort;
    }
    // Command numbers count from 1 and the array from 0, so command 1 is commands[0]. The
    // reference points into the current harness and must not be kept across another setUp.
    CommandEntry& cmd() { return h->port(port).commands[command - 1]; }

    std::unique_ptr<CellHarness> h;
    // Stays 0 until setUp has run; cmd() would then index before the array.
    int command = 0;
    int port = 0;
};

TEST_F(CommandCommit, RegisterStartAsksAboutPlcAddresses)
{
    setUp(Mode::Kv610qt, "3");
    EXPECT_EQ(h->type(2, "0040001"), "");  // not canonical: the old value stays, no question
    EXPECT_EQ(h->prompter.questions, 0);
    // The answer has to be queued before typing, because the question comes up during the commit.
    // OK stores the typed number less 40001, so 40001 becomes 0.
    h->prompter.answers = {true};
    EXPECT_EQ(h->type(2, "40001"), "0");
    EXPECT_EQ(cmd().registerStart, "0");
    // Cancel keeps the typed number, yet the message still names the converted one: 40010 - 40001
    // = 9.
    h->prompter.answers = {false};
    EXPECT_EQ(h->type(2, "40010"), "40010");
    EXPECT_EQ(cmd().registerStart, "40010");
    // The second line names what OK stores.
    EXPECT_EQ(h->prompter.shown, (std::vector<std::string>{
                                     "您输入的地址可能是PLC地址，将被转换为协议地址!\n将保存的协议地址：0",
                                     "您输入的地址可能是PLC地址，将被转换为协议地址!\n将保存的协议地址：9"}));
    EXPECT_EQ(h->type(2, "70000"), "40010");
    EXPECT_EQ(h->type(2, "65535"), "65535");
    // 70000 is beyond 65535 and is refused without a question, and 65535 is stored without one, so
    // the total stays at the two asked earlier.
    EXPECT_EQ(h->prompter.questions, 2);
}

TEST_F(CommandCommit, ReadCoilsAreNeverConverted)
{
    // For function code 1 even 40001, which raises the question for code 3, is stored as typed.
    setUp(Mode::Kv610qt, "1");
    EXPECT_EQ(h->type(2, "5"), "5");
    EXPECT_EQ(h->type(2, "40001"), "40001");
    EXPECT_EQ(h->prompter.questions, 0);
}

TEST_F(CommandCommit, WriteCoilAddressOneConvertsToZero)
{
    // A coil address is converted by taking off 1, not 40001: the typed 1 becomes 0. The serial
    // port follows this path as well.
    setUp(Mode::Kvs600qt, "5", 1);
    h->prompter.answers = {true};
    EXPECT_EQ(h->type(2, "1"), "0");
    EXPECT_EQ(cmd().registerStart, "0");
}

TEST_F(CommandCommit, DataCountOfMultipleCoilsSetsTheByteCount)
{
    setUp(Mode::Kv610qt, "15");
    // Nine coils do not fit in one byte, so the derived count is 2 and replaces the 4 from setUp.
    EXPECT_EQ(h->type(3, "9"), "9");
    EXPECT_EQ(cmd().byteCount, "2");
    // Row 6 was not typed into; the commit of row 3 has to refresh it together with the store.
    EXPECT_EQ(h->value(6), "2");
    EXPECT_EQ(h->type(3, "401"), "9");  // above 400 coils
    EXPECT_EQ(cmd().dataCount, "9");
    EXPECT_EQ(cmd().byteCount, "2");
}

TEST_F(CommandCommit, RejectedDataCountStillDerivesTheByteCount)
{
    // The stored count stays and the byte count follows it, as after any count the commit keeps.
    setUp(Mode::Kv610qt, "15");
    cmd().dataCount = "8";  // byte count "4" from an older rule
    // The leading zero gets the entry refused, but the commit still works from the stored 8: eight
    // coils fill exactly one byte, so 4 is corrected to 1.
    EXPECT_EQ(h->type(3, "08"), "8");
    EXPECT_EQ(cmd().dataCount, "8");
    EXPECT_EQ(cmd().byteCount, "1");
    EXPECT_EQ(h->value(6), "1");
    // "-1" in the store marks a count that is not set, and the cell shows it as empty. With no
    // count to work from, the byte count keeps the 1 of the step before.
    cmd().dataCount = "-1";  // an unset count stays unset
    EXPECT_EQ(h->type(3, "+5"), "");
    EXPECT_EQ(cmd().dataCount, "-1");
    EXPECT_EQ(cmd().byteCount, "1");
}

TEST_F(CommandCommit, DataCountOfMultipleRegisters)
{
    setUp(Mode::Kv610qt, "16");
    EXPECT_EQ(h->type(3, "10"), "10");
    // A register takes two bytes, so 10 registers give 20 and the largest accepted count, 122,
    // gives 244.
    EXPECT_EQ(cmd().byteCount, "20");
    EXPECT_EQ(h->type(3, "122"), "122");
    EXPECT_EQ(h->type(3, "123"), "122");
    EXPECT_EQ(h->type(3, "010"), "122");  // not canonical
    EXPECT_EQ(cmd().byteCount, "244");
}

TEST_F(CommandCommit, NonPositiveDataCountShowsTheStoredByteCount)
{
    setUp(Mode::Kv610qt, "3");
    // The junk is put into the grid only. Seeing 4 in row 6 afterwards proves that the commit
    // rewrote the cell from the store, even though it had nothing to calculate.
    h->grid().setCellText(6, 1, "junk");
    EXPECT_EQ(h->type(3, "0"), "0");  // the stored DataCount "0"
    EXPECT_EQ(h->value(6), "4");
    EXPECT_EQ(cmd().byteCount, "4");  // no count: the byte count is left as it is
}

// Every kind of command: the byte count follows DataCount and MapBit by the layout's rule, in the
// store and in the grid, whichever of the two was typed.
TEST_F(CommandCommit, ByteCountFollowsCountAndBitForEveryFunctionCode)
{
    struct Case {
        const char* fc;
        const char* count;  // typed DataCount, or nothing for the single writes
        const char* bit;    // typed MapBit, or nothing where the row is locked
        const char* bytes;
    };
    // Registers count two bytes each, so 11 give 22. Coils count from their bit offset and round
    // up to whole bytes: 3 coils from bit 6 end at bit 9 and need 2 bytes, 8 coils from bit 1 need
    // 2 as well, but 8 from bit 0 fit in 1.
    const Case cases[] = {
        {"3", "11", nullptr, "22"}, {"4", "1", nullptr, "2"}, {"16", "10", nullptr, "20"},
        {"1", "12", "0", "2"},      {"2", "3", "6", "2"},     {"15", "9", "0", "2"},
        {"15", "8", "1", "2"},      {"1", "8", "0", "1"},     {"5", nullptr, "7", "1"},
    };
    for (const Case& c : cases) {
        // A new harness for each code keeps the count and bit of the case before from leaking into
        // this one.
        setUp(Mode::Kv610qt, c.fc);
        if (!c.count)
            cmd().dataCount = "1";  // as the picker adds a single write
        if (c.count) {
            EXPECT_EQ(h->type(3, c.count), c.count) << c.fc;
        }
        // The bit is typed after the count, so in these cases the final byte count has to come
        // from the commit of the bit row.
        if (c.bit) {
            EXPECT_EQ(h->type(5, c.bit), c.bit) << c.fc;
        }
        EXPECT_EQ(cmd().byteCount, c.bytes) << c.fc << " " << (c.count ? c.count : "-");
        EXPECT_EQ(h->value(6), c.bytes) << c.fc;
    }
}

TEST_F(CommandCommit, ByteCountWaitsForADataCount)
{
    setUp(Mode::Kv610qt, "1");
    // Starts without a byte count to show that a bit alone does not produce one. Once 6 is typed,
    // the stored bit 3 is taken in: 3 + 6 = 9 bits, hence 2 bytes.
    cmd().byteCount.clear();
    EXPECT_EQ(h->type(5, "3"), "3");
    EXPECT_EQ(cmd().byteCount, "");
    EXPECT_EQ(h->type(3, "6"), "6");
    EXPECT_EQ(cmd().byteCount, "2");  // 6 coils from bit 3
}

TEST_F(CommandCommit, RegisterLimitOfTheOldestGateway)
{
    setUp(Mode::Type0, "3");
    // This gateway refuses 40 registers, which lies well within the 122 the KV-610QT accepts, so
    // the limit depends on the mode as well as on the function code.
    EXPECT_EQ(h->type(3, "40"), "0");
    EXPECT_EQ(h->type(3, "36"), "36");
}

TEST_F(CommandCommit, MappingAddressIsHexadecimalInItsWindow)
{
    setUp(Mode::Kv610qt, "3");
    // Both flags are raised first so that their clearing can be seen: a new mapping address makes
    // the result of an earlier conflict check out of date.
    h->state().flags.conflictChecked = true;
    h->state().flags.conflictPresent = true;
    // The store keeps bare lower-case digits and the H belongs to the display, so "1A", "1AH" and
    // "0x1A" all come down to "1a".
    EXPECT_EQ(h->type(4, "1A"), "1aH");
    EXPECT_EQ(cmd().mapAddress, "1a");
    EXPECT_FALSE(h->state().flags.conflictChecked);
    EXPECT_FALSE(h->state().flags.conflictPresent);
    EXPECT_EQ(h->type(4, "1AH"), "1aH");
    EXPECT_EQ(h->type(4, "0x1B"), "1bH");  // written as programmers write it
    EXPECT_EQ(cmd().mapAddress, "1b");
    // 200 is the first address past the input window, which ends at 1ff.
    EXPECT_EQ(h->type(4, "200"), "1bH");  // read commands stay in the input area
    EXPECT_EQ(h->type(4, "1ff"), "1ffH");
    // Typing back what the cell shows, "1ffH", has to leave the store as it was; the suffix must
    // not be stored or cause a refusal.
    h->type(4, h->value(4));  // the cell text taken over unchanged
    EXPECT_EQ(cmd().mapAddress, "1ff");
}

TEST_F(CommandCommit, WriteCommandsMayUseTheOutputArea)
{
    setUp(Mode::Kv610qt, "16");
    // Function code 16 also has the window from 4000 to 41ff. 4200 is one past its end, so 4010
    // stays.
    EXPECT_EQ(h->type(4, "4010"), "4010H");
    EXPECT_EQ(h->type(4, "4200"), "4010H");
    EXPECT_EQ(cmd().mapAddress, "4010");
}

TEST_F(CommandCommit, MapBitIsCanonicalZeroToSeven)
{
    setUp(Mode::Kv610qt, "1");
    EXPECT_EQ(h->type(5, "7"), "7");
    EXPECT_EQ(h->type(5, "8"), "7");
    EXPECT_EQ(h->type(5, "07"), "7");
    // Zero is a proper bit number and must be shown as "0", not as an empty cell.
    EXPECT_EQ(h->type(5, "0"), "0");
    EXPECT_EQ(cmd().mapBit, "0");
}

TEST(EditCommit, ACommitForAnItemNoLongerSelectedWritesNothingIntoTheGrid)
{
    CellHarness h(Mode::Kv610qt);
    h.selectRoot(kRootEthernet);
    ASSERT_EQ(h.click(9), CellEditorKind::Edit);
    h.cells().setEditText("2000");
    h.selectRoot(kRootFieldbus);
    // Taken after the selection moved, so any difference later can only come from the commit. Row
    // 9 now belongs to the fieldbus page, and writing "2000" there would put it on the wrong item.
    const GridContent before = h.grid().content();
    h.cells().editFocusLost();
    // The value still reaches the item the editor was opened on; losing the selection does not
    // lose the typed text.
    EXPECT_EQ(h.port(0)[Slot::TcpMasterResponseTimeout], "2000");
    EXPECT_TRUE(h.grid().content() == before);
    EXPECT_FALSE(h.cells().editBoxVisible());
}

TEST(EditCommit, NoPlcQuestionOnceTheSelectionMovedOn)
{
    CellHarness h(Mode::Kv610qt);
    const int node = addNode(h.state(), 0, "节点-1", "1");
    addCommand(h.state(), 0, node, "3");
    h.rebuild();
    h.selectCommand(0, 1);
    ASSERT_EQ(h.click(2), CellEditorKind::Edit);
    h.cells().setEditText("40001");
    // The same entry asks about a PLC address while its command is selected. After the move it is
    // stored unconverted, since the user no longer sees the row in question.
    h.selectRoot(kRootEthernet);
    h.cells().editFocusLost();
    EXPECT_EQ(h.prompter.questions, 0);
    EXPECT_EQ(h.port(0).commands[0].registerStart, "40001");
}

TEST(EditCommit, AnEditorLeftOpenIsCommittedForItsOwnCellBeforeTheNextClick)
{
    CellHarness h(Mode::Kv610qt);
    h.selectRoot(kRootEthernet);
    ASSERT_EQ(h.click(9), CellEditorKind::Edit);
    h.cells().setEditText("2000");
    // No focus event is sent here: the click itself has to commit row 9 first and then load the
    // box with row 10's own "0", not with the leftover "2000".
    ASSERT_EQ(h.click(10), CellEditorKind::Edit);
    EXPECT_EQ(h.port(0)[Slot::TcpMasterResponseTimeout], "2000");
    EXPECT_EQ(h.value(9), "2000");
    EXPECT_EQ(h.value(10), "0");
    EXPECT_EQ(h.cells().editText(), "0");
}

TEST(EditCommit, NothingIsStoredForAnItemThatLeftTheTree)
{
    CellHarness h(Mode::Kv610qt);
    addNode(h.state(), 0, "节点-1", "1");
    addNode(h.state(), 0, "节点-2", "2");
    h.rebuild();
    h.selectNode(0, 2);
    ASSERT_EQ(h.click(0), CellEditorKind::Edit);
    h.cells().setEditText("9");
    // Only the tree item goes; the store still holds both nodes. A commit that trusted the
    // remembered node number would write "9" into nodes[1].
    h.tree().removeItem(h.tree().findNode(0, 2));
    h.cells().editFocusLost();
    EXPECT_EQ(h.port(0).nodes[0].address, "1");
    EXPECT_EQ(h.port(0).nodes[1].address, "2");
}

// --- Nodes.

class NodeCommit : public ::testing::Test {
protected:
    void SetUp() override {}
    // Has to be the first call of each test, as h is empty until then. It adds no nodes: the test
    // does that itself and calls rebuild before selecting one.
    void make(Mode mode, int onPort)
    {
        h = std::make_unique<CellHarness>(mode);
        port = onPort;
    }
    int node(const std::string& address, const std::string& ip = {})
    {
        const int n = addNode(h->state(), port, "节点-" + address, address);
        h->port(port).nodes[n - 1].serverIp = ip;
        return n;
    }
    ItemId item(int number) { return h->tree().findNode(port, number); }

    std::unique_ptr<CellHarness> h;
    int port = 0;
};

TEST_F(NodeCommit, EthernetIdentityIsAddressAndServer)
{
    make(Mode::Kv610qt, 0);
    node("1", "192.168.0.20");
    const int second = node("2", "192.168.0.20");
    node("3", "192.168.0.30");
    h->rebuild();
    h->selectNode(0, second);
    // Address 1 would repeat the first node's pair of 1 and 192.168.0.20. The 3 typed next is
    // shared with a node on another server, so that pair is still unique.
    EXPECT_EQ(h->type(0, "1"), "2");
    EXPECT_EQ(h->prompter.shown, (std::vector<std::string>{"节点地址与IP地址的组合不能有重复!"}));
    EXPECT_EQ(h->type(0, "3"), "3");  // same address as node 3, another server
    EXPECT_EQ(h->port(0).nodes[second - 1].name, "节点-192.168.0.20-3");
    EXPECT_EQ(h->tree().label(item(second)), "节点-192.168.0.20-3");
}

TEST_F(NodeCommit, SerialPortRefusesAnyRepeatedAddress)
{
    make(Mode::Kvs600qt, 1);
    node("1");
    const int second = node("2");
    h->rebuild();
    h->selectNode(1, second);
    // A serial node has no server address to tell it apart, so the address alone must be unique,
    // and the new label holds just the address.
    EXPECT_EQ(h->type(0, "1"), "2");
    EXPECT_EQ(h->prompter.shown, (std::vector<std::string>{"节点名不能有重复!"}));
    EXPECT_EQ(h->type(0, "3"), "3");
    EXPECT_EQ(h->tree().label(item(second)), "节点-3");
}

TEST_F(NodeCommit, AddressFollowsIntoTheNodesCommands)
{
    make(Mode::Kv610qt, 0);
    const int n = node("1", "192.168.0.20");
    addCommand(h->state(), 0, n, "3");
    addCommand(h->state(), 0, n, "16");
    h->rebuild();
    h->selectNode(0, n);
    EXPECT_EQ(h->type(0, "3"), "3");
    // Commands carry their own copy of the node's address, so the commit has to update each of the
    // node's commands or they would keep pointing at 1.
    EXPECT_EQ(h->port(0).commands[0].nodeAddress, "3");
    EXPECT_EQ(h->port(0).commands[1].nodeAddress, "3");
    EXPECT_EQ(h->tree().label(item(n)), "节点-192.168.0.20-3");
}

TEST_F(NodeCommit, OutOfRangeKeepsTheAddressAndALeadingZeroClearsIt)
{
    make(Mode::Kv610qt, 0);
    const int a = node("5", "192.168.0.20");
    const int b = node("5", "192.168.0.21");
    addCommand(h->state(), 0, a, "3");
    addCommand(h->state(), 0, b, "3");
    // Both commands get the same address on purpose: an update that matched by address alone would
    // change the second node's command too.
    h->port(0).commands[0].nodeAddress = "5";
    h->port(0).commands[1].nodeAddress = "5";
    h->rebuild();
    h->selectNode(0, a);
    EXPECT_EQ(h->type(0, "0"), "5");
    EXPECT_EQ(h->type(0, "256"), "5");
    EXPECT_EQ(h->type(0, ""), "5");
    EXPECT_EQ(h->port(0).nodes[a - 1].address, "5");
    // Unlike 0, 256 and an empty entry, which keep the 5, "05" unsets the address: the store gets
    // "-1", the cell goes empty and the node's own command follows.
    EXPECT_EQ(h->type(0, "05"), "");
    EXPECT_EQ(h->port(0).nodes[a - 1].address, "-1");
    EXPECT_EQ(h->port(0).commands[0].nodeAddress, "-1");
    // The other node with the same address keeps its commands.
    EXPECT_EQ(h->port(0).commands[1].nodeAddress, "5");
}

TEST_F(NodeCommit, LeavingANewNodesAddressKeepsItUnset)
{
    make(Mode::Kv610qt, 0);
    const int n = addNode(h->state(), 0, "新节点");
    h->rebuild();
    h->selectNode(0, n);
    // A node added without an address holds "-1". Leaving the box empty must neither turn that
    // into another value nor rename the node.
    EXPECT_EQ(h->type(0, ""), "");
    EXPECT_EQ(h->port(0).nodes[n - 1].address, "-1");
    EXPECT_EQ(h->tree().label(item(n)), "新节点");
}

TEST_F(NodeCommit, ServerIpNeedsAnAddressAndAUniqueCombination)
{
    make(Mode::Kv610qt, 0);
    const int fresh = addNode(h->state(), 0, "新节点");
    node("1", "192.168.0.20");
    const int other = node("1", "192.168.0.21");
    addCommand(h->state(), 0, other, "3");
    h->rebuild();
    h->selectNode(0, fresh);
    // The server is refused while the node has no address, because the pair that identifies it
    // would be incomplete.
    EXPECT_EQ(h->type(1, "192.168.0.20"), "");
    h->selectNode(0, other);
    EXPECT_EQ(h->type(1, "192.168.0.20"), "192.168.0.21");
    // A malformed address is dropped without a message, which is why two prompts are expected at
    // the end for three refusals.
    EXPECT_EQ(h->type(1, "1.2.3"), "192.168.0.21");
    EXPECT_EQ(h->type(1, "192.168.0.22"), "192.168.0.22");
    EXPECT_EQ(h->port(0).nodes[other - 1].name, "节点-192.168.0.22-1");
    EXPECT_EQ(h->tree().label(item(other)), "节点-192.168.0.22-1");
    // The commands also hold a copy of the server address, which has to move with the node's name
    // and tree label.
    EXPECT_EQ(h->port(0).commands[0].nodeIp, "192.168.0.22");
    EXPECT_EQ(h->prompter.shown,
              (std::vector<std::string>{"请先设置节点地址!", "节点地址与IP地址的组合不能有重复!"}));
}

TEST_F(NodeCommit, StatusAddressWindowsAndConflictFlags)
{
    make(Mode::Kv610qt, 0);
    const int n = node("1", "192.168.0.20");
    h->rebuild();
    h->selectNode(0, n);
    h->state().flags.conflictChecked = true;
    h->state().flags.conflictPresent = true;
    EXPECT_EQ(h->type(3, "F4"), "");
    // A refused entry changes no address, so the earlier conflict check still holds; the accepted
    // f3 then clears both flags.
    EXPECT_TRUE(h->state().flags.conflictChecked);
    EXPECT_EQ(h->type(3, "F3"), "f3");
    EXPECT_EQ(h->port(0).nodes[n - 1].statusAddress, "f3");
    EXPECT_FALSE(h->state().flags.conflictChecked);
    EXPECT_FALSE(h->state().flags.conflictPresent);
    EXPECT_EQ(h->type(3, "zz"), "f3");  // not hexadecimal: stays, and is not read as 0
    EXPECT_EQ(h->port(0).nodes[n - 1].statusAddress, "f3");
    EXPECT_EQ(h->type(4, "8"), "");
    EXPECT_EQ(h->type(4, "7"), "7");
}

TEST_F(NodeCommit, SerialNodeStatusRowsOfTheKvs600qt)
{
    make(Mode::Kvs600qt, 1);
    const int n = node("1");
    h->rebuild();
    h->selectNode(1, n);
    h->state().flags.conflictChecked = true;
    // On this serial port the status address and bit sit in rows 2 and 3, not 3 and 4, and the
    // address ends at 6f. A typed H is dropped and, unlike a command's mapping address, the cell
    // does not add one.
    EXPECT_EQ(h->type(2, "70"), "");
    EXPECT_EQ(h->type(2, "6fH"), "6f");
    EXPECT_TRUE(h->state().flags.conflictChecked);  // only the KV-610QT's Ethernet nodes clear it
    EXPECT_EQ(h->type(3, "3"), "3");
    EXPECT_EQ(h->port(1).nodes[n - 1].statusBit, "3");
}

TEST_F(NodeCommit, EthernetStatusLimitOfTheKvs600qt)
{
    make(Mode::Kvs600qt, 0);
    const int n = node("1", "192.168.0.20");
    h->rebuild();
    h->selectNode(0, n);
    // The Ethernet nodes here use rows 3 and 4 like the KV-610QT's, but with the lower limit of 6f
    // instead of f3.
    EXPECT_EQ(h->type(3, "70"), "");
    EXPECT_EQ(h->type(3, "6F"), "6f");
}

TEST_F(NodeCommit, SubnetNodesOfTheFourSubnetGateway)
{
    make(Mode::Type2, 2);
    node("1");
    const int n = node("2");
    h->rebuild();
    h->selectNode(2, n);
    // Only the address counts on a subnet, so the repeated 1 is refused. Row 1 stays in the layout
    // without an editor, which keeps the status address and bit in rows 3 and 4.
    EXPECT_EQ(h->type(0, "1"), "2");
    EXPECT_EQ(h->prompter.shown, (std::vector<std::string>{"节点名不能有重复!"}));
    EXPECT_EQ(h->type(0, "4"), "4");
    EXPECT_EQ(h->tree().label(item(n)), "节点-4");
    EXPECT_EQ(h->click(1), CellEditorKind::None);  // a serial subnet keeps no server address
    EXPECT_EQ(h->type(3, "6f"), "6f");
    EXPECT_EQ(h->type(4, "2"), "2");
    EXPECT_EQ(h->port(2).nodes[n - 1].statusAddress, "6f");
    EXPECT_EQ(h->port(2).nodes[n - 1].statusBit, "2");
}

}  // namespace
}  // namespace tk880::test

namespace tk880::test {
namespace {

// A refused value names its row and the rule it broke; an accepted one (even rewritten to its
// canonical form) reports nothing.
TEST(EditCommit, RefusalsNameTheRule)
{
    struct Case {
        Mode mode;
        const char* fc;    // a command of port 0 with this code; nullptr: the item below
        // data() drops the length of the root constant, so this relies on its text being
        // null-terminated.
        const char* root;  // root selected when fc is null
        int row;
        const char* typed;
        const char* line;  // nullptr: accepted, nothing reported
    };
    // The quoted range follows the command and the gateway: code 3 is told of the input window,
    // code 16 of both windows. "0x1A" is rewritten to "1a" but counts as accepted, so it reports
    // nothing.
    const Case cases[] = {
        {Mode::Kv610qt, "3", nullptr, 4, "200",
         "“内存映射起始地址(十六进制)”未接受：十六进制地址 0000H～01FFH"},
        {Mode::Kv610qt, "16", nullptr, 4, "g",
         "“内存映射起始地址(十六进制)”未接受：十六进制地址 0000H～01FFH 或 4000H～41FFH"},
        {Mode::Kv610qt, "3", nullptr, 4, "0x1A", nullptr},
        {Mode::Kv610qt, "3", nullptr, 3, "123", "“数据个数”未接受：范围 1～122"},
        {Mode::Type0, "1", nullptr, 3, "0", "“数据个数”未接受：范围 1～400"},
        {Mode::Kv610qt, "3", nullptr, 2, "007", "“Modbus寄存器起始地址”未接受：范围 0～65535"},
        {Mode::Kv610qt, "1", nullptr, 5, "8", "“内存映射位偏移量(0～7)”未接受：范围 0～7"},
        {Mode::Kv610qt, "1", nullptr, 5, "7", nullptr},
        {Mode::Kv610qt, nullptr, kRootEthernet.data(), 9, "200",
         "“响应等待时间(300～60000ms)”未接受：范围 300～60000"},
        {Mode::Kv610qt, nullptr, kRootEthernet.data(), 2, "1.2.3",
         "“IP地址”未接受：IP地址：四段0～255的数字，以点分隔"},
        {Mode::Kvs600qt, nullptr, kRootSerial.data(), 11, "0", "“扫描比率(1～255)”未接受：范围 1～255"},
    };
    for (const Case& c : cases) {
        CellHarness h(c.mode);
        if (c.fc) {
            if (c.mode != Mode::Kv610qt && c.mode != Mode::Kvs600qt)
                h.port(0)[Slot::Protocol] = "Modbus主站";
            // The inner addNode finishes before addCommand starts, so the command gets the number
            // of a node that already exists.
            addCommand(h.state(), 0, addNode(h.state(), 0, "节点-1", "1"), c.fc);
            h.rebuild();
            h.selectCommand(0, 1);
        } else {
            h.selectRoot(c.root);
        }
        std::vector<std::string> lines;
        // The callback has to be in place before typing, since the refusal is reported during the
        // commit.
        h.cells().setRefused([&](const std::string& line) { lines.push_back(line); });
        h.type(c.row, c.typed);
        if (c.line) {
            // Comparing the whole vector also fails when the same refusal is reported twice.
            EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.typed;
        } else {
            EXPECT_TRUE(lines.empty()) << c.typed;
        }
    }
}

}  // namespace
}  // namespace tk880::test
