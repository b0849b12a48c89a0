/*
 * Checks how gateway configuration images turn into the settings store, mainly by hand-placing
 * big-endian fields at fixed offsets. Most tests build a state, fill a zeroed answer, decode it
 * and compare slots, nodes and commands of port 0 (Ethernet) or port 1 (serial). The local decode
 * helper picks the layout by a flag, whereas decodeUploadAnswer is given the firmware text and
 * also recomputes port 0 byte counts. Values are often planted in the store beforehand, so that an
 * untouched setting can be told from a decoded one. The parameterised test at the end closes the
 * loop by encoding a store, decoding the bytes into a fresh one and comparing both.
 */
#include "EthernetFixtures.h"

#include "ethernet/ImageDecoder.h"
#include "ethernet/ImageEncoder.h"

#include "model/CommandBytes.h"

namespace tk880::test {
namespace {

// A zeroed answer of the fixed layout's size with a read-answer header.
std::vector<uint8_t> fixedAnswer()
{
    // Zero is meaningful here: both command counts (offsets 64 and 1072) start at 0 and the role
    // byte at 43 reads as master, so a test writes only the fields it is about.
    std::vector<uint8_t> b(kFixedImageSize, 0);
    putBe32(b, 0, kCodeReadConfig);
    putBe32(b, 4, 1836);
    return b;
}

// Ethernet command entries are 20 bytes each and start right after the count at offset 64, so
// entry 2 begins at 68 + 40 = 108. The server address takes bytes 0 to 3, the unit byte 4 and the
// function code byte 5, here fixed to 3. Callers set the count at 64 themselves.
void putEthernetCommand(std::vector<uint8_t>& b, size_t k, uint32_t ip, uint8_t unit)
{
    const size_t at = 68 + 20 * k;
    putBe32(b, at, ip);
    b.at(at + 4) = unit;
    b.at(at + 5) = 3;
}

// Passes the layout in directly, so a test can decode either layout with any model and without a
// firmware version.
void decode(State& state, const std::vector<uint8_t>& b, bool compact)
{
    decodeType4Image(state, b.data(), b.size(), compact);
}

TEST(ImageDecoder, FieldbusAndMasterSettings)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    // Starts from a value other than the expected 4, which proves that the decoder writes the
    // device type itself.
    state->model.deviceType = 3;
    CONFIG& eth = state->store().ports[0];
    // The image has no source for the master's unit identifier, so this text must still be there
    // after decoding.
    eth[Slot::TcpMasterUnitId] = "9";
    auto b = fixedAnswer();
    // Byte 43 is left at 0, which selects the master role, so the address and timing fields land
    // in the TcpMaster slots. The 70000 at offset 48 does not fit in 16 bits and so shows that the
    // timeout is read at its full four-byte width.
    putFields(b, {{8, 2, 100},
                  {10, 2, 50},
                  {13, 1, 0},
                  {19, 1, 1},
                  {20, 4, 0x0A000005},
                  {24, 4, 0xFFFFFFFF},
                  {28, 4, 0xFFFFFFFF},
                  {32, 4, 0xFFFFFFFF},
                  {36, 4, 0x01020304},
                  {48, 4, 70000},
                  {52, 4, 25},
                  {56, 4, 2},
                  {60, 4, 11}});
    decode(*state, b, false);

    EXPECT_EQ(state->model.deviceType, 4);
    const FIELDBUS& fb = state->store().fieldbus;
    EXPECT_EQ(fb[FieldbusField::BusType], "Profibus");
    EXPECT_EQ(fb[FieldbusField::InputBytes], "100");
    EXPECT_EQ(fb[FieldbusField::OutputBytes], "50");
    EXPECT_EQ(fb[FieldbusField::DoubleErrorClear], "关闭");
    expectSlots(eth, {{Slot::Protocol, "Modbus TCP主站"},
                      {Slot::TcpMasterIpMode, "BOOTP"},
                      {Slot::TcpMasterIp, "10.0.0.5"}});
    // An address reported as 255.255.255.255 takes the default of its own field.
    expectSlots(eth, {
                         {Slot::TcpMasterMask, "255.255.255.0"},
                         {Slot::TcpMasterGateway, "192.168.0.1"},
                         {Slot::TcpMasterDns1, "0.0.0.0"},
                         {Slot::TcpMasterDns2, "1.2.3.4"},
                         {Slot::TcpMasterResponseTimeout, "70000"},
                         {Slot::TcpMasterPollDelay, "25"},
                         {Slot::TcpMasterOutputMode, "禁止输出"},
                         {Slot::TcpMasterScanRatio, "11"},
                         {Slot::TcpMasterUnitId, "9"},  // not carried back
                     });
}

TEST(ImageDecoder, ChoicesOutsideTheirListsFollowTheTables)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& eth = state->store().ports[0];
    // Both texts are planted so that the unknown codes 7 and 9 below can be seen to leave the
    // slots alone instead of resetting them.
    eth[Slot::TcpSlaveIpMode] = "DHCP";
    eth[Slot::TcpSlaveNetStatus] = "无指示";
    auto b = fixedAnswer();
    // Unknown codes are handled per field: IP mode and net status keep their old text, while
    // output mode and the double error setting fall back to a fixed choice. Byte 43 = 1 selects
    // the slave role, so offset 19 now feeds TcpSlaveIpMode.
    putFields(b, {{43, 1, 1},
                  {19, 1, 7, "unknown IP mode: unchanged"},
                  {45, 1, 9, "unknown net status: unchanged"},
                  {44, 1, 7},
                  {56, 4, 99, "any other output mode: on change"},
                  {12, 1, 0},
                  {13, 1, 5, "only 1 is on"}});
    decode(*state, b, false);
    expectSlots(eth, {{Slot::Protocol, "Modbus TCP从站"},
                      {Slot::TcpSlaveIpMode, "DHCP"},
                      {Slot::TcpSlaveNetStatus, "无指示"},
                      {Slot::TcpSlaveCheckUnitId, "开启"},
                      {Slot::TcpSlaveUnitId, "7"},
                      {Slot::TcpSlaveOutputMode, "逢变输出"}});
    EXPECT_EQ(state->store().fieldbus[FieldbusField::DoubleErrorClear], "关闭");
}

// One byte carries two settings. At offset 44, 255 means that the check is off and leaves no
// identifier to report, so the stored 42 survives; another value, such as the 7 in the test above,
// turns the check on and becomes the identifier.
TEST(ImageDecoder, UnitIdentifier255TurnsTheCheckOffAndKeepsTheIdentifier)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& eth = state->store().ports[0];
    eth[Slot::TcpSlaveCheckUnitId] = "开启";
    eth[Slot::TcpSlaveUnitId] = "42";
    auto b = fixedAnswer();
    b[43] = 1;
    b[44] = 255;
    decode(*state, b, false);
    EXPECT_EQ(eth[Slot::TcpSlaveCheckUnitId], "关闭");
    EXPECT_EQ(eth[Slot::TcpSlaveUnitId], "42");
}

TEST(ImageDecoder, UnknownRoleLeavesPort0SettingsButReadsCommands)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    // This has to be a copy, because a reference would follow the decode and the comparison below
    // would always hold.
    const CONFIG before = state->store().ports[0];
    auto b = fixedAnswer();
    putFields(b, {{43, 1, 2}, {20, 4, 0x0A000001}, {64, 4, 1}});
    putEthernetCommand(b, 0, 0x0A000002, 4);
    decode(*state, b, false);
    const CONFIG& eth = state->store().ports[0];
    // Only the slots are compared, since the command and node tables are expected to change: role
    // 2 is unknown, yet the one announced command is still read.
    EXPECT_EQ(eth.slots, before.slots);
    EXPECT_EQ(eth.commandCount, 1);
    EXPECT_EQ(eth.nodes[0].name, "节点-10.0.0.2-4");
}

// The announced count comes from the device and is cut to the table size of the layout, 48 entries
// for fixed and 128 for compact. 0xFFFFFFFF checks that the value is limited as an unsigned
// number; taken as a signed int it would be -1 and slip under an upper limit. The 48 case pins the
// limit itself as allowed.
TEST(ImageDecoder, CountsAreCutToTheLayoutLimit)
{
    struct Case {
        bool compact;
        uint32_t announced;
        int expected;
    };
    for (const Case& c :
         {Case{false, 60, 48}, Case{true, 200, 128}, Case{true, 0xFFFFFFFF, 128}, Case{false, 48, 48}}) {
        auto state = downloadState(ModelChoice::Kv610qt);
        // Only the header and the count arrive: every entry reads as zeros.
        std::vector<uint8_t> b(68, 0);
        putBe32(b, 64, c.announced);
        decode(*state, b, c.compact);
        const CONFIG& eth = state->store().ports[0];
        EXPECT_EQ(eth.commandCount, c.expected) << c.announced;
        EXPECT_EQ(eth.nodeCount, 1);
        EXPECT_EQ(eth.nodes[0].name, "节点-0.0.0.0-0");
        EXPECT_EQ(eth.commands[static_cast<size_t>(c.expected - 1)].nodeNumber, 1);
    }
    auto state = downloadState(ModelChoice::Kvs600qt);
    auto b = fixedAnswer();
    // The serial count at 1072 has its own cut: 1000 announced commands become 48 on port 1.
    putBe32(b, 1072, 1000);
    decode(*state, b, false);
    EXPECT_EQ(state->store().ports[1].commandCount, 48);
}

// The image carries no node table, so nodes are derived from the commands: each new pair of server
// address and unit gets the next number in order of first use. Entries 0 and 2 share a pair and
// both refer to node 1. Entry 3 repeats unit 1 on another server and therefore becomes node 3.
TEST(ImageDecoder, NodesRebuiltFromRepeatedUnitAndServerPairs)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    auto b = fixedAnswer();
    putBe32(b, 64, 4);
    const uint32_t ip = 0xC0A80014;  // 192.168.0.20
    putEthernetCommand(b, 0, ip, 1);
    putEthernetCommand(b, 1, ip, 2);
    putEthernetCommand(b, 2, ip, 1);
    putEthernetCommand(b, 3, 0xC0A80015, 1);
    // Status of node 1: first entry says on at 0.3, the third off at f3.7; the last one wins.
    putFields(b, {{68 + 16, 1, 1},
                  {68 + 17, 1, 3},
                  {68 + 40 + 16, 1, 0},
                  {68 + 40 + 17, 1, 7},
                  {68 + 40 + 18, 2, 0x00F3},
                  {68 + 20 + 10, 2, 0x4010}});
    decode(*state, b, false);

    const CONFIG& eth = state->store().ports[0];
    ASSERT_EQ(eth.nodeCount, 3);
    EXPECT_EQ(eth.nodes[0].name, "节点-192.168.0.20-1");
    EXPECT_EQ(eth.nodes[1].name, "节点-192.168.0.20-2");
    EXPECT_EQ(eth.nodes[2].name, "节点-192.168.0.21-1");
    EXPECT_EQ(eth.nodes[0].address, "1");
    EXPECT_EQ(eth.nodes[0].serverIp, "192.168.0.20");
    // Node 1 takes its status from entry 2, the last command that names it: off, bit 7 and address
    // 0x00F3, written in lower-case hex without leading zeros as f3.
    EXPECT_EQ(eth.nodes[0].statusEnabled, "关闭");
    EXPECT_EQ(eth.nodes[0].statusBit, "7");
    EXPECT_EQ(eth.nodes[0].statusAddress, "f3");
    EXPECT_EQ(eth.nodes[1].statusAddress, "0");
    // Node numbers in commands count from 1, so node n is found at nodes[n - 1].
    const int numbers[] = {1, 2, 1, 3};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(eth.commands[k].nodeNumber, numbers[k]) << k;
    EXPECT_EQ(eth.commands[1].mapAddress, "4010");
    EXPECT_EQ(eth.commands[0].nodeIp, "192.168.0.20");
    EXPECT_EQ(eth.commands[0].functionCode, "3");
}

TEST(ImageDecoder, SerialPartOfTheFixedImage)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& serial = state->store().ports[1];
    // Neither text is what the image should produce, so the expected Modbus master and RTU
    // settings can only come from the decoder.
    serial[Slot::Protocol] = "通用模式";
    serial[Slot::MasterTransferMode] = "ASCII";
    auto b = fixedAnswer();
    // The serial settings start at 1028. Their command count follows at 1072 and the entries at
    // 1076, 16 bytes each because a serial command has no server address.
    const size_t s = 1028;
    putFields(b, {{s, 4, 2},
                  {s + 4, 4, 9600},
                  {s + 8, 1, 7},
                  {s + 9, 1, 9},
                  {s + 10, 1, 2},
                  {s + 36, 4, 400},
                  {1072, 4, 3}});
    for (size_t k = 0; k < 3; ++k) {
        // The units run 3, 5, 3, so command 2 goes back to node 1 and two nodes result. Serial
        // nodes are told apart by unit alone, which is why their names hold no address.
        b[1076 + 16 * k] = k == 1 ? 5 : 3;
        putFields(b, {{1076 + 16 * k + 1, 1, 15},
                      {1076 + 16 * k + 9, 1, 4, "any other scan mode: slow"},
                      {1076 + 16 * k + 10, 1, 1}});
    }
    putBe16(b, 1076 + 6, 0x40AB);
    decode(*state, b, false);

    expectSlots(serial, {{Slot::MasterInterface, "RS232"},
                         {Slot::MasterBaud, "9600"},
                         {Slot::MasterDataBits, "7"},
                         {Slot::MasterParity, "空格"},
                         {Slot::MasterStopBits, "2"},
                         {Slot::Protocol, "Modbus主站"},
                         {Slot::MasterTransferMode, "RTU"},
                         {Slot::MasterPulseTime, "400"}});
    ASSERT_EQ(serial.commandCount, 3);
    ASSERT_EQ(serial.nodeCount, 2);
    EXPECT_EQ(serial.nodes[0].name, "节点-3");
    EXPECT_EQ(serial.nodes[1].name, "节点-5");
    EXPECT_EQ(serial.commands[2].nodeNumber, 1);
    EXPECT_EQ(serial.commands[0].mapAddress, "40ab");
    EXPECT_EQ(serial.commands[0].scanMode, "慢速扫描");
    EXPECT_EQ(serial.commands[0].byteSwap, "二字节交换");
}

TEST(ImageDecoder, CompactUploadLeavesTheSerialPortAsItWas)
{
    auto state = downloadState(ModelChoice::Kv610qt);
    CONFIG& serial = state->store().ports[1];
    // Gives the serial port a node, a command and a baud rate of its own, so that both clearing
    // and overwriting would show up in the comparison.
    addNode(serial, "3");
    addCommand(serial, 1, "3", "2", "10");
    serial[Slot::MasterBaud] = "4800";
    const CONFIG before = serial;
    auto b = fixedAnswer();  // a serial part the compact layout does not have
    // The 5 at offset 1072 would announce serial commands in the fixed layout. In the compact
    // layout offsets 60 and 62 are two separate 16-bit start addresses, where the fixed layout has
    // one four-byte scan ratio. The scan ratio is therefore expected to be 10 and not a number
    // built from 1234 and 65535.
    putFields(b, {{1072, 4, 5}, {43, 1, 1}, {46, 1, 1}, {60, 2, 1234}, {62, 2, 65535}, {64, 4, 0}});
    decodeUploadAnswer(*state, "2.1", b.data(), b.size());
    EXPECT_EQ(state->store().ports[1], before);
    const CONFIG& eth = state->store().ports[0];
    expectSlots(eth, {{Slot::ReadFunctionCode, "03 读取DP到以太网数据，04 回读写入数据"},
                      {Slot::ReadOnlyStart, "1234"},
                      {Slot::ReadWriteStart, "65535"},
                      {Slot::TcpSlaveScanRatio, "10"}});
}

TEST(ImageDecoder, UploadRecomputesPort0ByteCountsWithTheMappingRule)
{
    struct Case {
        uint8_t functionCode;
        uint16_t dataCount;
        uint8_t mapBit;
        const char* bytes;
    };
    // Bit functions count the bytes touched from the map bit on: 3 bits from bit 6 end at bit 8
    // and need 2 bytes, and 9 bits from bit 0 also need 2. Register functions take 2 bytes per
    // register, so 10 registers give 20. Function 5 with count 0 still gives 1 byte, while the
    // unlisted function 9 and an empty read give 0.
    const Case cases[] = {{1, 8, 0, "1"},  {1, 3, 6, "2"}, {2, 16, 0, "2"}, {15, 9, 0, "2"}, {3, 10, 0, "20"},
                          {16, 4, 0, "8"}, {6, 1, 0, "2"}, {5, 0, 7, "1"},  {9, 10, 0, "0"}, {1, 0, 0, "0"}};
    auto state = downloadState(ModelChoice::Kvs600qt);
    // A marker text that no calculation could yield. One serial command is announced below, so
    // that entry is decoded, yet its byte count must stay as it was.
    state->store().ports[1].commands[0].byteCount = "kept";
    auto b = fixedAnswer();
    putBe32(b, 64, static_cast<uint32_t>(std::size(cases)));
    putBe32(b, 1072, 1);
    // Within an entry the function code is at +5, the 16-bit data count at +8 and the map bit at
    // +12. Addresses and units stay zero, as they play no part in the byte count.
    for (size_t k = 0; k < std::size(cases); ++k) {
        b[68 + 20 * k + 5] = cases[k].functionCode;
        putBe16(b, 68 + 20 * k + 8, cases[k].dataCount);
        b[68 + 20 * k + 12] = cases[k].mapBit;
    }
    decodeUploadAnswer(*state, "2.1", b.data(), b.size());
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(state->store().ports[0].commands[k].byteCount, cases[k].bytes) << k;
    EXPECT_EQ(state->store().ports[1].commands[0].byteCount, "kept");
}

TEST(ImageDecoder, EtherNetIpAnswerTouchesOnlyItsFields)
{
    auto state = downloadState(ModelChoice::Kvs600en);
    // A full copy of the store, needed to show afterwards that the fieldbus settings, the port 0
    // protocol and the serial port were left alone.
    const ConfigStore before = state->store();
    std::vector<uint8_t> b(88, 0);
    putFields(b, {{16, 4, 5, "any other mode: BOOTP"},
                  {20, 4, 0xFFFFFFFF, "no default substitution here"},
                  {24, 4, 0xFFFF0000},
                  {44, 4, 100},
                  {48, 4, 1},
                  {60, 4, 200},
                  {72, 4, 7},
                  {80, 4, 2},
                  {84, 4, 1},
                  {64, 4, 55, "not read"}});
    decodeUploadAnswer(*state, "2.0", b.data(), b.size());
    const CONFIG& eth = state->store().ports[0];
    EXPECT_EQ(state->model.deviceType, 5);
    expectSlots(eth, {{Slot::EipIpMode, "BOOTP"},
                      {Slot::EipIp, "255.255.255.255"},
                      {Slot::EipMask, "255.255.0.0"},
                      {Slot::EipGateway, "0.0.0.0"},
                      {Slot::EipInput102, "100"},
                      {Slot::EipOutput101, "1"},
                      {Slot::EipInput112, "0"},
                      {Slot::EipOutput111, "200"},
                      {Slot::EipOutput121, "7"},
                      {Slot::EipNetStatus, "EtherNet/IP端监视Profibus网络状态"},
                      {Slot::EipByteSwap, "双字节交换"}});
    EXPECT_EQ(state->store().fieldbus, before.fieldbus);
    EXPECT_EQ(eth[Slot::Protocol], before.ports[0][Slot::Protocol]);
    // Offset 64 holds 55, which the Modbus layouts would take as a command count; for this device
    // type it must not create commands.
    EXPECT_EQ(eth.commandCount, 0);
    EXPECT_EQ(state->store().ports[1], before.ports[1]);

    // A short answer decodes as zeros.
    decodeType5Image(state->store(), b.data(), 16);
    // The buffer still holds 5 at offset 16, but a length of 16 ends just before it. The mode
    // therefore reads as 0, which is static, and shows that the given length decides and not the
    // bytes behind it.
    expectSlots(eth,
                {{Slot::EipIpMode, "静态配置"}, {Slot::EipIp, "0.0.0.0"}, {Slot::EipByteSwap, "不交换"}});
}

// store -> image -> store. The source holds only what the layout carries, in the text forms
// the decoder writes, so the decoded store must equal it field for field.
struct RoundTripCase {
    const char* name;
    ModelChoice model;
    // Together with the model this selects the layout, both when encoding and when decoding.
    const char* firmware;
    // Has no effect for the EtherNet/IP model, whose branch is tested first.
    bool slave;
    int commands;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTripCase. Failures then show the case name instead of a raw byte dump.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, StoreImageStore)
{
    const RoundTripCase& c = GetParam();
    auto source = downloadState(c.model);
    // A reference into source, so the edits below are what buildDownloadImage later encodes.
    ConfigStore& store = source->store();
    store.fieldbus[FieldbusField::InputBytes] = "200";
    store.fieldbus[FieldbusField::OutputBytes] = "100";
    store.fieldbus[FieldbusField::DoubleErrorClear] = "关闭";
    CONFIG& eth = store.ports[0];
    if (c.model == ModelChoice::Kvs600en) {
        setSlots(eth, {
                          {Slot::EipIpMode, "BOOTP"},
                          {Slot::EipIp, "192.168.0.10"},  // what a non-static mode sends
                          {Slot::EipDns1, "10.0.0.53"},
                          {Slot::EipInput102, "5"},
                          {Slot::EipOutput121, "1"},
                          {Slot::EipNetStatus, "无指示"},
                          {Slot::EipByteSwap, "四字节交换"},
                      });
    } else if (c.slave) {
        setSlots(eth, {{Slot::Protocol, "Modbus TCP从站"},
                       {Slot::TcpSlaveIpMode, "DHCP"},
                       {Slot::TcpSlaveIp, "10.1.1.1"},
                       {Slot::TcpSlaveCheckUnitId, "开启"},
                       {Slot::TcpSlaveUnitId, "17"},
                       {Slot::TcpSlaveNetStatus, "Profibus端监视Modbus TCP网络状态"},
                       {Slot::TcpSlavePollDelay, "50"},
                       {Slot::TcpSlaveOutputMode, "连续输出"}});
        // Only settings that this layout transports may be changed, or the decoded store could not
        // match: compact images carry the read function and start addresses, fixed ones the scan
        // ratio.
        if (imageLayoutFor(source->model, c.firmware) == ImageLayout::Compact) {
            setSlots(eth, {{Slot::ReadFunctionCode, "03 读取DP到以太网数据，04 回读写入数据"},
                           {Slot::ReadOnlyStart, "100"},
                           {Slot::ReadWriteStart, "200"}});
        } else {
            eth[Slot::TcpSlaveScanRatio] = "4";
        }
    } else {
        setSlots(eth, {{Slot::TcpMasterIpMode, "BOOTP"},
                       {Slot::TcpMasterGateway, "10.0.0.254"},
                       {Slot::TcpMasterResponseTimeout, "2500"},
                       {Slot::TcpMasterOutputMode, "禁止输出"},
                       {Slot::TcpMasterScanRatio, "3"}});
    }
    for (int k = 0; k < c.commands; ++k) {
        const std::string ip = "192.168.1." + std::to_string(10 + k % 3);
        const std::string unit = std::to_string(1 + k % 2);
        int number = 0;
        for (int n = 0; n < eth.nodeCount && !number; ++n)
            if (eth.nodes[static_cast<size_t>(n)].serverIp == ip &&
                eth.nodes[static_cast<size_t>(n)].address == unit)
                number = n + 1;
        // Nodes are added at their first use because the decoder numbers them in that order;
        // another order would give different node numbers after the round trip. 0 serves as not
        // found, since numbers start at 1.
        if (!number) {
            NodeEntry& node = addNode(eth, unit, ip);
            node.name = "节点-" + ip + "-" + unit;
            node.statusEnabled = eth.nodeCount % 2 ? "开启" : "关闭";
            node.statusBit = std::to_string(eth.nodeCount % 8);
            node.statusAddress = "1f";
            number = eth.nodeCount;
        }
        CommandEntry& command =
            addCommand(eth, number, k % 2 ? "16" : "1", std::to_string(k + 1), k % 2 ? "40a0" : "c");
        command.registerStart = std::to_string(100 * k);
        command.mapBit = std::to_string(k % 8);
        command.scanMode = k % 3 ? "快速扫描" : "慢速扫描";
        command.byteSwap = k % 2 ? "二字节交换" : "不交换";
        // Decoding an upload recomputes this field for port 0, so the source must hold the result
        // of the same rule. Command 5, for example, uses function 16 with 6 registers and gets 12.
        command.byteCount =
            std::to_string(commandByteCount(command.functionCode, command.dataCount, command.mapBit));
    }
    // For the other models the serial port stays at its defaults, and the final comparison then
    // checks that decoding does not disturb it.
    if (c.model == ModelChoice::Kvs600qt) {
        CONFIG& serial = store.ports[1];
        setSlots(serial, {{Slot::MasterInterface, "RS232"},
                          {Slot::MasterBaud, "38400"},
                          {Slot::MasterParity, "奇校验"},
                          {Slot::MasterStopBits, "2"}});
        for (int n = 0; n < 2; ++n) {
            NodeEntry& node = addNode(serial, std::to_string(7 + n));
            node.name = "节点-" + node.address;
            node.statusBit = "0";
            node.statusAddress = std::to_string(n);
        }
        // The commands alternate between nodes 1 and 2, so the units first appear as 7 and then 8,
        // matching the order in which the nodes were added.
        for (int k = 0; k < 5; ++k) {
            CommandEntry& command = addCommand(serial, 1 + k % 2, "3", "2", std::to_string(10 * k));
            command.registerStart = "0";
            command.mapBit = "0";
        }
    }

    ScriptedPrompter prompter;
    const DownloadImage image = buildDownloadImage(*source, c.firmware, prompter);
    // Stops here if the encoder declined, as there would be no usable image to decode; the message
    // tells why.
    ASSERT_TRUE(image.go) << image.message;
    ASSERT_LE(image.bytes.size(), kImageBufferSize);

    // A fresh state of the same model, so each setting changed in the source can only reach the
    // target through the image bytes.
    auto target = downloadState(c.model);
    decodeUploadAnswer(*target, c.firmware, image.bytes.data(), image.bytes.size());
    // An EtherNet/IP answer leaves the fieldbus settings alone, so that case expects the defaults
    // of a new state and not the 200 and 100 set in the source.
    EXPECT_EQ(target->store().fieldbus,
              c.model == ModelChoice::Kvs600en ? downloadState(c.model)->store().fieldbus : store.fieldbus);
    // Slots and node count are compared ahead of the whole port, so a failure points to the part
    // that differs.
    EXPECT_EQ(target->store().ports[0].slots, eth.slots);
    EXPECT_EQ(target->store().ports[0].nodeCount, eth.nodeCount);
    EXPECT_EQ(target->store().ports[0], eth);
    EXPECT_EQ(target->store().ports[1], store.ports[1]);
}

// The 48 and 128 commands fill the fixed and compact tables completely. The lambda turns each case
// name into the test name suffix, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RoundTrip,
    ::testing::Values(RoundTripCase{"FixedMaster", ModelChoice::Kvs600qt, "2.1", false, 48},
                      RoundTripCase{"FixedOlderKv610qt", ModelChoice::Kv610qt, "1.3", false, 7},
                      RoundTripCase{"FixedSlave", ModelChoice::Kvs600qt, "1.0", true, 2},
                      RoundTripCase{"CompactMaster", ModelChoice::Kv610qt, "2.0", false, 128},
                      RoundTripCase{"CompactSlave", ModelChoice::Kv610qt, "2.1", true, 3},
                      RoundTripCase{"EtherNetIp", ModelChoice::Kvs600en, "1.0", false, 0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tk880::test
