// The serial upload: which requests it makes, the message of every failing step, and how the
// tables decode into the store.

#include "SerialLinkTest.h"

#include "serial/SerialFrame.h"
#include "serial/SerialUpload.h"

#include <map>

namespace tk880::serial {
namespace {

// A gateway answering from literal frames: by request code, a reply built from the request.
struct Scripted {
    // The first data byte of the device information reply, by which the upload tells the kind of
    // gateway. The runs below complete with 1 to 4; 0 and 5 end in an error.
    int d0 = 1;
    // The command count each port reports. It travels in two bytes, high byte first.
    std::array<uint16_t, kPortCount> counts{};
    // The protocol code of each port, sent as the second data byte of its Modbus block. Only code
    // 0, the master, makes the upload go on to ask for a command count.
    std::array<uint8_t, kPortCount> protocols{};
    // Chooses Modbus blocks of 23 data bytes instead of 14. The upload refuses the long form while
    // DeviceType 0 is in force and the short one while it is 3, so this has to fit the type under
    // test.
    bool longBlocks = false;
    std::map<int, Bytes> replace;  // request code -> reply (empty: none)

    std::vector<Arrival> operator()(const Bytes& q) const
    {
        // The replacements are looked up before the regular replies, so a test can spoil or
        // silence one step while the others still answer. An empty entry gives no arrival at all,
        // which the upload sees as a timeout.
        const auto r = replace.find(q[0]);
        if (r != replace.end())
            return r->second.empty() ? std::vector<Arrival>{} : std::vector<Arrival>{{20ms, r->second}};
        // A request without data is three bytes long, as in 01 00 01, and its third byte is then
        // the checksum. Only a longer one, such as 04 01 02 07, has a port there, in this case 2.
        const uint8_t port = q.size() > 3 ? q[2] : 0;
        switch (q[0]) {
        case kReadDeviceInfo:
            return {{20ms, makeFrame(q[0], {static_cast<uint8_t>(d0), 0, 0, 0, 0, 0, 0, 0})}};
        // The literal replies carry their own checksum, the low byte of the sum of the bytes
        // before it: 22 + 04 + 05 + 01 + 02 + 05 = 33 in hex. Changing a data byte means changing
        // the last one too.
        case kReadDeviceNetParams: return {{20ms, hex("22 04 05 01 02 05 33")}};
        case kReadProfibusParams: return {{20ms, hex("31 02 01 02 36")}};
        case kReadModbusParams: {
            Bytes data(longBlocks ? 23 : 14, 0);
            data[0] = port;
            data[1] = protocols[port];
            return {{20ms, makeFrame(q[0], data)}};
        }
        case kReadCommandCount:
            // A count of 500 goes out as 01 f4.
            return {{20ms, makeFrame(q[0], {port, static_cast<uint8_t>(counts[port] >> 8),
                                            static_cast<uint8_t>(counts[port] & 0xFF)})}};
        // The reply holds the port and no command records. That is enough for tests that look at
        // the requests; decoding is tested on tables filled by hand.
        case kReadCommandPacket: return {{20ms, makeFrame(q[0], {port})}};
        default: return {};
        }
    }
};

// What is left of one run. The members are values, so they outlive the session, line and clock
// that upload() creates and drops.
struct UploadRun {
    SerialOutcome outcome;
    UploadTables tables;
    std::vector<std::string> frames;
    std::vector<std::string> events;
};

// `fast`: replies read as soon as they are whole.
UploadRun upload(int typeInForce, const Scripted& gateway, bool fast = false)
{
    // The line and the session get the same clock, so the 20 ms delays of the replies and the
    // waiting of the session are counted on one time.
    FakeClock clock;
    FakeSerialLine line(clock, gateway);
    test::RecordingProgress progress;
    SerialUpload session(typeInForce, line, clock, progress);
    session.setPace({fast, kLineBaud});
    UploadRun r;
    r.outcome = session.run();
    r.tables = session.tables();
    // Requests are kept as hex text in the order they were written, so a failed comparison prints
    // readable frames.
    for (const Bytes& w : line.written)
        r.frames.push_back(hexText(w));
    r.events = progress.events;
    return r;
}

// Picks the command packet requests, code 16 in hex, out of a run and keeps their order. Searching
// backwards from position 0 can match only at the start of the text, so a 16 further inside a
// frame does not count.
std::vector<std::string> packetRequests(const UploadRun& r)
{
    std::vector<std::string> packets;
    for (const std::string& f : r.frames)
        if (f.rfind("16 ", 0) == 0)
            packets.push_back(f);
    return packets;
}

// Seven commands at six per packet need two packets, numbered 0 and 1 in the fourth byte of the
// request. Both ways of reading must give the same requests and the same progress events.
TEST(SerialUpload, OneSubnetGatewayAsksEveryRequestInOrder)
{
    Scripted gateway;
    gateway.counts[0] = 7;
    for (bool fast : {false, true}) {
        const UploadRun r = upload(0, gateway, fast);
        ASSERT_TRUE(r.outcome.done()) << r.outcome.message;
        EXPECT_EQ(r.frames, (std::vector<std::string>{"01 00 01", "22 00 22", "04 01 00 05", "15 01 00 16",
                                                      "16 02 00 00 18", "16 02 00 01 19"}));
        EXPECT_EQ(r.events, (std::vector<std::string>{
                                "status 正在上载配置信息|请等待...", "hide marks",
                                "steps 上载DeviceNet参数配置 上载Modbus参数配置 上载Modbus命令配置", "done 0",
                                "done 1", "done 2"}));
    }
}

// One row: the DeviceType in force before the upload, the gateway's first information byte, the
// port that is a master with its count, and the number of packet requests expected.
struct PacketCase {
    const char* what;
    int typeInForce;
    int d0;
    int port;
    uint16_t count;
    size_t packets;
};

class UploadPackets : public ::testing::TestWithParam<PacketCase> {};

// Makes one port a master and the others slaves. Slaves are not asked for commands, so every
// packet request in the run belongs to the port under test and the numbers must run from 0 without
// a gap.
TEST_P(UploadPackets, AreAskedForTheCount)
{
    const PacketCase& c = GetParam();
    Scripted gateway;
    gateway.d0 = c.d0;
    gateway.longBlocks = c.typeInForce == 3;
    gateway.protocols = {1, 1, 1, 1};  // slaves: parameters only
    // Must follow the line that makes all ports slaves, or the port under test would never be
    // asked for its count.
    gateway.protocols[static_cast<size_t>(c.port)] = 0;
    gateway.counts[static_cast<size_t>(c.port)] = c.count;
    const UploadRun r = upload(c.typeInForce, gateway);
    ASSERT_TRUE(r.outcome.done()) << r.outcome.message;
    const auto packets = packetRequests(r);
    // Stops the test on a wrong number, so the loop below compares exactly the expected packets.
    ASSERT_EQ(packets.size(), c.packets) << c.what;
    for (size_t k = 0; k < packets.size(); ++k)
        EXPECT_EQ(packets[k], hexText(readCommandPacketRequest(c.port, static_cast<int>(k))));
}

// The expected number is the count divided by the packet size, rounded up: 7 / 6 gives 2 and 21 /
// 20 gives 2. Above 128 the limit is divided instead: 128 / 6 gives 22 and 128 / 20 gives 7. In
// these rows packets hold 20 commands when DeviceType 2 is in force or the first information byte
// is 3, and 6 otherwise.
INSTANTIATE_TEST_SUITE_P(
    Counts, UploadPackets,
    ::testing::Values(PacketCase{"7 commands, 6 per packet", 0, 1, 0, 7, 2},
                      PacketCase{"6 commands, 6 per packet", 0, 1, 0, 6, 1},
                      PacketCase{"no commands", 1, 2, 0, 0, 0},
                      PacketCase{"DeviceType 2 in force: 20 per packet", 2, 2, 0, 21, 2},
                      PacketCase{"21 commands on subnet 3", 2, 3, 2, 21, 2},
                      PacketCase{"the four-subnet gateway always counts 20", 0, 3, 1, 40, 2},
                      // A count above 128 asks only for packets that hold indexes 0..127.
                      PacketCase{"a faulty count of 500", 0, 1, 0, 500, 22},
                      PacketCase{"a faulty count on the four-subnet gateway", 2, 3, 3, 65535, 7}));

// Ports with protocol 1, 2 or 3 get the parameter request alone; port 1, the only master, is also
// asked for its count, which is 0, so no packet follows. No fieldbus request (22 or 31) is made
// for this gateway.
TEST(SerialUpload, FourSubnetSlavesAreAskedForTheirParametersOnly)
{
    Scripted gateway;
    gateway.d0 = 3;
    gateway.protocols = {1, 0, 2, 3};
    gateway.counts = {0, 0, 0, 0};
    const UploadRun r = upload(2, gateway);
    ASSERT_TRUE(r.outcome.done());
    EXPECT_EQ(r.frames, (std::vector<std::string>{"01 00 01", "04 01 00 05", "04 01 01 06", "15 01 01 17",
                                                  "04 01 02 07", "04 01 03 08"}));
}

// One row: the request code whose reply is replaced, with -1 leaving the regular replies alone,
// the replacement as hex text with "" for silence, and the message and last progress event
// expected.
struct UploadFailureCase {
    const char* what;
    int typeInForce;
    int d0;
    int code;
    const char* reply;
    const char* message;
    const char* lastEvent;
};

class UploadFailures : public ::testing::TestWithParam<UploadFailureCase> {};

// Each row breaks one step and lets those before it succeed, so the message and the last event
// show where the upload stopped.
TEST_P(UploadFailures, ShowTheStepsMessage)
{
    const UploadFailureCase& c = GetParam();
    Scripted gateway;
    gateway.d0 = c.d0;
    // Protocols stay 0, so every port is a master, and the count is not zero. Otherwise the count
    // and packet rows would never reach the step they break.
    gateway.counts = {3, 3, 3, 3};
    gateway.longBlocks = c.d0 == 4;
    if (c.code >= 0)
        gateway.replace[c.code] = hex(c.reply);
    // Truncated replies among them: the fast reading judges them as the polling grid does.
    for (bool fast : {false, true}) {
        const UploadRun r = upload(c.typeInForce, gateway, fast);
        EXPECT_EQ(r.outcome.kind, SerialOutcome::Kind::Failed) << c.what << (fast ? ", fast" : "");
        EXPECT_EQ(test::stepMessage(r.outcome.message), c.message) << c.what << (fast ? ", fast" : "");
        EXPECT_EQ(r.events.back(), c.lastEvent) << c.what << (fast ? ", fast" : "");
    }
}

// Shown when the device information reply did arrive but is an error reply, or when its first byte
// is outside 1 to 4. Silence at that step has its own message.
const char* const kUploadError = "上载出错。请检查串口选择和配置、设备是否上电、是否处于配置模式等";

// Refusals come in several forms. Some frames have a wrong checksum (16 01 00 18 sums to 17), some
// are cut short (04 0e 00 announces 14 data bytes and has one), some are error replies with 80
// added to the code (95 for 15). Others are well formed but have the wrong length for the
// DeviceType in force. Once the steps are shown, a refused reply hides them or the subnets, while
// silence leaves the last event as it was.
INSTANTIATE_TEST_SUITE_P(
    Steps, UploadFailures,
    ::testing::Values(
        UploadFailureCase{"no device information", 0, 1, 0x01, "", "读网关设备类型超时，请检查串口设置等",
                          "hide marks"},
        UploadFailureCase{"error reply to ReadDeviceInfo", 0, 1, 0x01, "81 02 00 00 83", kUploadError,
                          "hide marks"},
        UploadFailureCase{"D0 = 0", 0, 0, -1, "", kUploadError, "hide marks"},
        UploadFailureCase{"D0 = 5", 0, 5, -1, "", kUploadError, "hide marks"},
        UploadFailureCase{"fieldbus silent", 0, 1, 0x22, "", "读DeviceNet/Profibus配置超时",
                          "steps 上载DeviceNet参数配置 上载Modbus参数配置 上载Modbus命令配置"},
        UploadFailureCase{"fieldbus refused", 0, 1, 0x22, "22 04 05 01 02 05 34",
                          "读DeviceNet/Profibus配置出错", "hide steps"},
        UploadFailureCase{"a DeviceType 3 gateway while DeviceType 0", 0, 4, 0x31, "31 03 01 02 01 38",
                          "读DeviceNet/Profibus配置出错", "hide steps"},
        UploadFailureCase{"long block while DeviceType 0", 0, 2, 0x04,
                          "04 17 00 03 05 00 00 00 00 00 00 00 00 00 00 00 01 00 c8 10 01 00 05 01 01 04",
                          "读Modbus配置出错", "hide steps"},
        UploadFailureCase{"short block while DeviceType 3", 3, 4, 0x04,
                          "04 0e 00 00 05 00 00 00 00 00 03 e8 0a 01 00 03 10", "读Modbus配置出错",
                          "hide steps"},
        UploadFailureCase{"count refused", 0, 1, 0x15, "95 02 00 00 97", "读Modbus命令数出错", "hide steps"},
        UploadFailureCase{"count silent", 0, 1, 0x15, "", "读Modbus命令数超时", "done 1"},
        UploadFailureCase{"packet silent", 0, 1, 0x16, "", "读Modbus命令列表超时", "done 1"},
        UploadFailureCase{"packet refused", 0, 1, 0x16, "16 01 00 18", "读Modbus命令列表包0出错",
                          "hide steps"},
        UploadFailureCase{"subnet block refused", 2, 3, 0x04, "04 0e 00", "读子网1Modbus配置出错",
                          "hide subnets"},
        UploadFailureCase{"subnet count refused", 2, 3, 0x15, "15 03 00", "读子网1Modbus命令数出错",
                          "hide subnets"},
        UploadFailureCase{"subnet packet refused", 2, 3, 0x16, "16 01 00 18", "读子网1Modbus命令列表包0出错",
                          "hide subnets"}));

// The same reply is refused in the failure table while DeviceType 0 is in force. It has three data
// bytes, where the gateway's regular answer has two, and the third one must reach the tables.
TEST(SerialUpload, DeviceType3ReplyIsTakenInDeviceType3Mode)
{
    Scripted gateway;
    gateway.d0 = 4;
    gateway.longBlocks = true;
    gateway.replace[kReadProfibusParams] = hex("31 03 01 02 01 38");
    const UploadRun r = upload(3, gateway);
    ASSERT_TRUE(r.outcome.done()) << r.outcome.message;
    EXPECT_EQ(r.tables.profibus[2], 1);
}

// --- Decoding.

Record record(const char* bytes)
{
    // Starts from zeros, so bytes left out of the text read as 0. The copy does not check the
    // length: the text must not hold more bytes than a Record.
    Record r{};
    const Bytes b = hex(bytes);
    std::copy(b.begin(), b.end(), r.begin());
    return r;
}

// The record bytes in order: slave address, function code, then register start, data count and map
// address in two bytes each, high byte first, then map bit, scan mode and swap code. 00 0a becomes
// "10", but the map address stays hexadecimal, so 00 1a becomes "1a". Slaves 5, 5 and 7 make two
// nodes.
TEST(DecodeUpload, NodesComeFromSlaveAddressesInOrderOfFirstAppearance)
{
    UploadTables t;
    t.deviceInfo[0] = 1;
    t.commandCounts[0] = 3;
    t.records[0][0] = record("05 03 00 0a 00 02 00 1a 03 00 01");
    t.records[0][1] = record("05 10 01 00 00 01 40 00 00 01 02");
    t.records[0][2] = record("07 01 00 00 00 10 00 00 07 00 00");
    State state;
    test::resetTo(state, 1);
    decodeUpload(t, state);

    const CONFIG& c = state.store().ports[0];
    ASSERT_EQ(c.nodeCount, 2);
    EXPECT_EQ(c.nodes[0].address, "5");
    EXPECT_EQ(c.nodes[0].name, "节点-5");
    EXPECT_EQ(c.nodes[1].name, "节点-7");
    ASSERT_EQ(c.commandCount, 3);
    // Node numbers count from 1, so number 1 refers to nodes[0].
    EXPECT_EQ(c.commands[0].nodeNumber, 1);
    EXPECT_EQ(c.commands[1].nodeNumber, 1);
    EXPECT_EQ(c.commands[2].nodeNumber, 2);
    const CommandEntry& first = c.commands[0];
    EXPECT_EQ(first.functionCode, "3");
    EXPECT_EQ(first.registerStart, "10");
    EXPECT_EQ(first.dataCount, "2");
    EXPECT_EQ(first.mapAddress, "1a");
    EXPECT_EQ(first.mapBit, "3");
    EXPECT_EQ(first.scanMode, "快速扫描");
    EXPECT_EQ(first.byteSwap, "二字节交换");
    EXPECT_EQ(c.commands[1].mapAddress, "4000");
    EXPECT_EQ(c.commands[1].scanMode, "慢速扫描");
    EXPECT_EQ(c.commands[1].byteSwap, "四字节交换");
    EXPECT_EQ(c.commands[2].mapAddress, "0");
    EXPECT_EQ(state.model.deviceType, 0) << "a DeviceNet gateway switches a DeviceType 1 run to 0";
    EXPECT_EQ(state.store().fieldbus[FieldbusField::BusType], "DeviceNet");
}

// The swap code is read through a different table here: 01 is a two-byte swap on a DeviceNet
// gateway, but the high byte on this one.
TEST(DecodeUpload, DeviceType3NamesTheSwapCodesAsWordParts)
{
    UploadTables t;
    t.deviceInfo[0] = 4;
    t.commandCounts[0] = 2;
    t.records[0][0] = record("01 03 00 00 00 01 00 00 00 00 01");
    t.records[0][1] = record("01 03 00 00 00 01 00 00 00 00 09");
    // Input code, output code and extra option: 7 gives 112 bytes, 2 gives 48, and 1 turns the
    // option on.
    t.profibus = {7, 2, 1};
    State state;
    test::resetTo(state, 0);
    decodeUpload(t, state);
    EXPECT_EQ(state.model.deviceType, 3);
    EXPECT_EQ(state.store().ports[0].commands[0].byteSwap, "高字节");
    EXPECT_EQ(state.store().ports[0].commands[1].byteSwap, defaultCommandEntry().byteSwap)
        << "a code outside the table keeps the reset's text";
    EXPECT_EQ(state.store().fieldbus[FieldbusField::InputBytes], "112") << "codes above 3 read as 112";
    EXPECT_EQ(state.store().fieldbus[FieldbusField::OutputBytes], "48");
    EXPECT_EQ(state.store().ports[0][Slot::FieldbusExtraOption], "开启");
}

// Decoding has to limit the count by itself, since the tables keep the 500 the gateway reported.
TEST(DecodeUpload, CountsAbove128DecodeTheTableOnly)
{
    UploadTables t;
    t.deviceInfo[0] = 2;
    t.commandCounts[0] = 500;
    // The same slave address in every record, so 128 commands must share one node.
    for (Record& r : t.records[0])
        r = record("09 03 00 00 00 01 00 00 00 00 00");
    State state;
    test::resetTo(state, 1);
    decodeUpload(t, state);
    EXPECT_EQ(state.store().ports[0].commandCount, 128);
    EXPECT_EQ(state.store().ports[0].nodeCount, 1);
}

// One row: the start of a Modbus block as hex text and the slots to check. Slots that are not
// listed are not looked at.
struct BlockCase {
    const char* what;
    const char* block;  // t0..t21
    std::vector<std::pair<Slot, const char*>> fields;
};

class DecodeBlock : public ::testing::TestWithParam<BlockCase> {};

// Writes to the second port of a four-subnet gateway, which also shows that a block lands in the
// store of its own port.
TEST_P(DecodeBlock, WritesTheProtocolsFields)
{
    const BlockCase& c = GetParam();
    UploadTables t;
    t.deviceInfo[0] = 3;
    const Bytes block = hex(c.block);
    std::copy(block.begin(), block.end(), t.modbusBlocks[1].begin());
    State state;
    test::resetTo(state, 2);
    decodeUpload(t, state);
    for (const auto& [slot, text] : c.fields)
        EXPECT_EQ(state.store().ports[1][slot], text)
            << c.what << " slot " << slotName(static_cast<int>(slot));
}

// Two-byte values have the high byte first: 03 e8 is 1000 and 01 f4 is 500. Poll delay and pulse
// time are sent in tens, so 0a gives 100 and 05 gives 50. The pulse time is taken with output code
// 04 but stays -1 with 03, though the byte is 05 in both rows. The last byte selects RS232 for the
// master and general rows; the custom row has 01 there too and still shows RS485. Codes without an
// entry fall back: slave baud 09 to 19200, custom parity 07 to none.
INSTANTIATE_TEST_SUITE_P(
    Protocols, DecodeBlock,
    ::testing::Values(BlockCase{"master",
                                "00 09 01 02 01 00 01 03 e8 0a 04 05 03 00 00 00 00 00 00 00 00 01",
                                {{Slot::Protocol, "Modbus主站"},
                                 {Slot::MasterBaud, "230400"},
                                 {Slot::MasterDataBits, "7"},
                                 {Slot::MasterParity, "偶校验"},
                                 {Slot::MasterStopBits, "2"},
                                 {Slot::MasterTransferMode, "ASCII"},
                                 {Slot::MasterResponseTimeout, "1000"},
                                 {Slot::MasterPollDelay, "100"},
                                 {Slot::MasterOutputMode, "脉冲输出"},
                                 {Slot::MasterPulseTime, "50"},
                                 {Slot::MasterScanRatio, "3"},
                                 {Slot::GeneralInterface, "RS232"},
                                 {Slot::GeneralInterfaceOther, "RS485"}}},
                      BlockCase{"master on change keeps the pulse time",
                                "00 04 00 00 00 00 00 00 64 01 03 05 01",
                                {{Slot::MasterOutputMode, "逢变输出"},
                                 {Slot::MasterPulseTime, "-1"},
                                 {Slot::MasterBaud, "9600"},
                                 {Slot::MasterResponseTimeout, "100"},
                                 {Slot::GeneralInterface, "RS485"},
                                 {Slot::GeneralInterfaceOther, "RS232"}}},
                      BlockCase{"slave: code 9 is no slave baud",
                                "01 09 00 04 00 11 00",
                                {{Slot::Protocol, "Modbus从站"},
                                 {Slot::SlaveBaud, "19200"},
                                 {Slot::SlaveParity, "空格"},
                                 {Slot::SlaveAddress, "17"},
                                 {Slot::SlaveTransferMode, "RTU"}}},
                      BlockCase{"custom",
                                "02 08 01 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01",
                                {{Slot::Protocol, "自定义协议"},
                                 {Slot::CustomBaud, "115200"},
                                 {Slot::CustomDataBits, "7"},
                                 {Slot::CustomParity, "无"},
                                 {Slot::GeneralInterface, "RS485"}}},
                      BlockCase{"general",
                                "03 05 00 01 00 00 00 00 00 00 00 00 00 01 01 f4 14 01 01 02 00 01",
                                {{Slot::Protocol, "通用模式"},
                                 {Slot::GeneralBaud, "19200"},
                                 {Slot::GeneralParity, "奇校验"},
                                 {Slot::GeneralFrameEnd, "字符个数"},
                                 {Slot::GeneralFrameTimeout, "500"},
                                 {Slot::GeneralFrameLength, "20"},
                                 {Slot::GeneralOption1, "开启"},
                                 {Slot::GeneralOption1Value, "258"},
                                 {Slot::GeneralOption2, "关闭"},
                                 {Slot::GeneralInterface, "RS232"}}}));

}  // namespace
}  // namespace tk880::serial
