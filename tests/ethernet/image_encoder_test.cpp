/*
 * Pins the byte layout of the configuration images that a download sends, offset by offset. A test
 * takes a fresh configuration from downloadState, changes ports, nodes, commands or slots in its
 * store, encodes it in one of three layouts and compares big-endian fields with literal numbers.
 * The last tests go through buildDownloadImage, which also picks the layout from the firmware and
 * reports a refusal through the prompter.
 */
#include "EthernetFixtures.h"

#include "ethernet/FrameHeader.h"
#include "ethernet/ImageEncoder.h"
#include "model/ChoiceFields.h"

#include <algorithm>
#include <tuple>

namespace tk880::test {
namespace {

// The range is half-open, so 68 to 1028 covers bytes 68 through 1027. The iterators are not
// bounds-checked: both offsets must lie within the vector.
bool allZero(const std::vector<uint8_t>& b, size_t from, size_t to)
{
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from),
                       b.begin() + static_cast<std::ptrdiff_t>(to), [](uint8_t v) { return v == 0; });
}

TEST(FrameHeader, BigEndianCodeAndLength)
{
    const FrameHeader header{kCodeRestart, 8};
    const auto bytes = header.encode();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
              (std::vector<uint8_t>{0, 0, 0, 0x0A, 0, 0, 0, 8}));
    EXPECT_EQ(FrameHeader::parse(bytes.data(), bytes.size()), header);
    EXPECT_EQ(FrameHeader::parse(bytes.data(), 7), std::nullopt);
}

TEST(ChoiceFields, DeviceType4And5NumberTheIpModesDifferently)
{
    // DHCP is 2 and BOOTP 1 here, against 1 and 2 in the EtherNet/IP table. Encoding with the
    // other table would silently select the wrong mode, so the two cannot be merged.
    EXPECT_EQ(kIpModeChoice.number("DHCP"), 2u);
    EXPECT_EQ(kIpModeChoice.number("BOOTP"), 1u);
    EXPECT_EQ(kEipIpModeChoice.number("DHCP"), 1u);
    EXPECT_EQ(kEipIpModeChoice.number("BOOTP"), 2u);
    EXPECT_EQ(kEipIpModeChoice.number("dhcp"), 2u);  // exact comparison: anything else is BOOTP
    EXPECT_EQ(kOutputModeChoice.number("脉冲输出"), 3u);
    EXPECT_EQ(kOutputModeChoice.number("禁止输出"), 2u);
    EXPECT_EQ(kByteSwapChoice.number("全字"), 2u);
    EXPECT_EQ(kParityChoice.number("空格"), 4u);
    EXPECT_EQ(kSerialProtocolChoice.number("Modbus从站"), 0u);
    EXPECT_EQ(kTcpNetStatusChoice.number("无指示"), 3u);
    EXPECT_EQ(kEipNetStatusChoice.number("Profibus端监视EtherNet/IP网络状态"), 1u);
    EXPECT_EQ(kEipByteSwapChoice.number("二字节交换"), 2u);  // type 5 says 双字节交换
}

TEST(ImageEncoder, EmptyFixedImageIsStill1844Bytes)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    const auto image = encodeImage(state->store(), ImageLayout::Fixed);
    ASSERT_EQ(image.size(), kFixedImageSize);
    expectFields(image, {{0, 4, kCodeWriteConfig},
                         {4, 4, 1836u},
                         {8, 2, 224u, "InputBytes"},
                         {10, 2, 224u, "OutputBytes"},
                         {12, 2, 1u, "DoubleErrorClear \"开启\""},
                         {20, 4, 0xC0A8000Au},
                         {48, 4, 1000u, "response timeout"},
                         {56, 4, 3u, "逢变输出"},
                         {64, 4, 0u}});
    EXPECT_TRUE(allZero(image, 68, 1028));
    expectFields(image, {{1028 + 4, 4, 19200u, "serial baud"},
                         {1028 + 12, 4, 1u, "port 1 is a Modbus master"},
                         {1072, 4, 0u}});
    // Unused slots stay in the image as zeros. 48 Ethernet entries of 20 bytes fill 68 to 1028,
    // and 48 serial entries of 16 bytes fill 1076 to 1844.
    EXPECT_TRUE(allZero(image, 1076, 1844));
}

TEST(ImageEncoder, EthernetCommandEntryAndItsOwningNode)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& eth = state->store().ports[0];
    // Both nodes share one IP address and differ in their number, 2 and 1. This one has its status
    // switched off, so matching nodes by IP alone would put the wrong status bytes into the entry.
    NodeEntry& other = addNode(eth, "2", "192.168.0.20");
    other.statusEnabled = "关闭";
    NodeEntry& owner = addNode(eth, "1", "192.168.0.20");
    owner.statusBit = "5";
    owner.statusAddress = "f3";
    CommandEntry& c = addCommand(eth, 2, "16", "10", "4010");
    c.registerStart = "40001";
    c.mapBit = "3";
    c.scanMode = "慢速扫描";
    c.byteSwap = "二字节交换";
    CommandEntry& orphan = addCommand(eth, 1, "3", "1", "0");
    orphan.nodeIp = "192.168.0.99";

    const auto image = encodeImage(state->store(), ImageLayout::Fixed);
    EXPECT_EQ(be32(image, 64), 2u);
    const std::vector<uint8_t> entry(image.begin() + 68, image.begin() + 88);
    // After the server IP come node number 1 and function code 16. Register 40001 is 0x9C41, the
    // count is 10 and the memory address, hexadecimal text in the store, is 0x4010. Map bit 3,
    // slow scan, byte swap and a zero byte follow. The last four bytes come from the owning node:
    // enabled, bit 5, address 0x00F3.
    EXPECT_EQ(entry, (std::vector<uint8_t>{192,  168,  0, 20, 1, 16, 0x9C, 0x41, 0,    10,
                                           0x40, 0x10, 3, 1,  1, 0,  1,    5,    0x00, 0xF3}));
    // No node with that address and server IP: the status bytes stay zero.
    EXPECT_EQ(be32(image, 88), 0xC0A80063u);
    EXPECT_TRUE(allZero(image, 88 + 16, 88 + 20));
}

TEST(ImageEncoder, SerialPartOfTheFixedImage)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& serial = state->store().ports[1];
    setSlots(serial, {
                         {Slot::MasterInterface, "RS232"},
                         {Slot::MasterBaud, "115200"},
                         {Slot::MasterParity, "偶校验"},
                         {Slot::MasterOutputMode, "连续输出"},
                         {Slot::MasterScanRatio, "20"},
                         {Slot::Protocol, "通用模式"},  // commands are sent whatever the protocol
                     });
    addNode(serial, "-1");  // an unset address owns nothing
    NodeEntry& node = addNode(serial, "3");
    node.statusBit = "2";
    node.statusAddress = "1";
    CommandEntry& c = addCommand(serial, 2, "1", "12", "20");
    c.nodeAddress = "3";
    c.mapBit = "4";

    const auto image = encodeImage(state->store(), ImageLayout::Fixed);
    const size_t s = 1028;
    // RS232 is sent as 1, where RS485 is 0. The protocol at s + 12 is 0 instead of the Modbus
    // master's 1, yet the count at 1072 is still 1.
    expectFields(image, {{s, 4, 1u},
                         {s + 4, 4, 115200u},
                         {s + 8, 1, 8},
                         {s + 9, 1, 2},
                         {s + 10, 1, 1},
                         {s + 12, 4, 0u},
                         {s + 24, 4, 300u},
                         {s + 32, 4, 1u},
                         {s + 36, 4, 0u, "pulse time is not sent"},
                         {s + 40, 4, 20u},
                         {1072, 4, 1u}});
    const std::vector<uint8_t> entry(image.begin() + 1076, image.begin() + 1092);
    // A serial entry has 16 bytes and starts with the one-byte node address 3 in place of an IP.
    // Function code 1, start 0, count 12, address 0x20 and map bit 4 follow; the last four bytes
    // are the status fields of node 3.
    EXPECT_EQ(entry, (std::vector<uint8_t>{3, 1, 0, 0, 0, 12, 0, 0x20, 4, 0, 0, 0, 1, 2, 0, 1}));
}

TEST(ImageEncoder, CompactImageLengthFollowsTheCommands)
{
    auto state = downloadState(ModelChoice::Kv610qt);
    CONFIG& eth = state->store().ports[0];
    addNode(eth, "1", "10.0.0.1");
    for (int i = 0; i < 3; ++i)
        addCommand(eth, 1, "3", "1", std::to_string(2 * i));
    const auto image = encodeImage(state->store(), ImageLayout::Compact);
    // 68 bytes come before the commands and each takes 20, so three give 68 + 60 = 128, with 128 -
    // 8 = 120 in the length field. There is no serial part and no padding.
    ASSERT_EQ(image.size(), 128u);
    expectFields(image, {{4, 4, 120u}, {64, 4, 3u}, {68 + 2 * 20 + 10, 2, 4u}});

    eth.commandCount = 128;
    EXPECT_EQ(encodeImage(state->store(), ImageLayout::Compact).size(), 68u + 20 * 128);
}

// The download refuses this earlier; the encoder itself must still never let port 0 run into the
// serial part or the image grow.
TEST(ImageEncoder, FixedImageCarriesAtMost48CommandsPerPortInPlace)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& eth = state->store().ports[0];
    addNode(eth, "1", "10.0.0.1");
    for (int k = 0; k < 60; ++k)
        addCommand(eth, 1, "3", "1", "0");
    CONFIG& serial = state->store().ports[1];
    serial[Slot::MasterBaud] = "9600";
    addNode(serial, "3");
    for (int k = 0; k < 60; ++k)
        addCommand(serial, 1, "3", "1", "0");

    const auto image = encodeImage(state->store(), ImageLayout::Fixed);
    ASSERT_EQ(image.size(), kFixedImageSize);
    // Entry 48 starts at 68 + 47 * 20 = 1008 and ends exactly at 1028. A 49th would land on the
    // serial interface and baud rate, so both are checked for their own values.
    expectFields(image, {{4, 4, 1836u},
                         {64, 4, 48u},
                         {68 + 47 * 20, 4, 0x0A000001u},
                         {1028, 4, 0u, "RS485"},
                         {1028 + 4, 4, 9600u}});
    EXPECT_TRUE(allZero(image, 1028 + 16, 1028 + 24));
    EXPECT_EQ(be32(image, 1072), 48u);
    EXPECT_EQ(image[1076 + 47 * 16], 3);
}

TEST(ImageEncoder, SlaveBlockInFixedAndCompactImages)
{
    auto state = downloadState(ModelChoice::Kv610qt);
    CONFIG& eth = state->store().ports[0];
    setSlots(eth, {
                      {Slot::Protocol, "Modbus TCP从站"},
                      {Slot::TcpSlaveIp, "10.1.2.3"},
                      {Slot::TcpSlaveNetStatus, "Modbus TCP端监视Profibus网络状态"},
                      {Slot::TcpSlaveScanRatio, "77"},
                      {Slot::ReadFunctionCode, "03 读取DP到以太网数据，04 回读写入数据"},
                      {Slot::ReadOnlyStart, "1000"},
                      {Slot::ReadWriteStart, "2000"},
                      {Slot::TcpMasterIp, "10.9.9.9"},  // the master group is not sent
                  });

    const auto fixed = encodeImage(state->store(), ImageLayout::Fixed);
    expectFields(fixed, {{20, 4, 0x0A010203u}, {40, 4, 1u}, {45, 1, 2}, {46, 1, 0}, {60, 4, 77u}});

    const auto compact = encodeImage(state->store(), ImageLayout::Compact);
    // The layouts use the same offsets differently. Here byte 46 carries the read function code
    // choice and 60 to 64 hold the two register starts; the fixed image leaves byte 46 at zero and
    // has the scan ratio at 60.
    expectFields(compact, {{46, 1, 1}, {60, 2, 1000u}, {62, 2, 2000u}});
}

TEST(ImageEncoder, EffectiveUnitIdentifierOfTheSlave)
{
    struct Case {
        const char* check;
        const char* id;
        uint8_t sent;
    };
    // With the check on, 7 and 255 are sent as they are, while 0 and 300 fall back to 1. With the
    // check off, 255 is sent whatever was entered. An empty check setting matches neither text and
    // gives 1 even for 7.
    const Case cases[] = {{"开启", "300", 1}, {"开启", "7", 7},   {"开启", "255", 255},
                          {"开启", "0", 1},   {"关闭", "7", 255}, {"", "7", 1}};
    for (const Case& c : cases) {
        auto state = downloadState(ModelChoice::Kvs600qt);
        CONFIG& eth = state->store().ports[0];
        eth[Slot::Protocol] = "Modbus TCP从站";
        eth[Slot::TcpSlaveCheckUnitId] = c.check;
        eth[Slot::TcpSlaveUnitId] = c.id;
        EXPECT_EQ(encodeImage(state->store(), ImageLayout::Fixed)[44], c.sent) << c.check << " " << c.id;
    }
}

TEST(ImageEncoder, MasterBlockSendsTheStoreAddressesWhateverTheMode)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& eth = state->store().ports[0];
    setSlots(eth, {
                      {Slot::TcpMasterIpMode, "DHCP"},
                      {Slot::TcpMasterIp, "172.16.5.4"},
                      {Slot::TcpMasterMask, "not an address"},
                      {Slot::TcpMasterCheckUnitId, "开启"},
                      {Slot::TcpMasterUnitId, "300"},  // truncated to the 2-byte field
                  });
    const auto image = encodeImage(state->store(), ImageLayout::Fixed);
    // DHCP does not blank the stored IP: 0xAC100504 is 172.16.5.4. A mask that is not an address
    // becomes all ones and does not stop the encoder. The master block has a 2-byte check flag at
    // 44 and two bytes for the identifier, so 300 goes out whole.
    expectFields(
        image,
        {{16, 4, 2u}, {20, 4, 0xAC100504u}, {24, 4, 0xFFFFFFFFu}, {40, 4, 0u}, {44, 2, 1u}, {46, 2, 300u}});
}

TEST(ImageEncoder, EtherNetIpImageWithDhcpSendsFactoryAddresses)
{
    auto state = downloadState(ModelChoice::Kvs600en);
    CONFIG& eth = state->store().ports[0];
    setSlots(eth, {{Slot::EipIp, "10.0.0.5"},
                   {Slot::EipMask, "255.0.0.0"},
                   {Slot::EipGateway, "10.0.0.1"},
                   {Slot::EipDns1, "8.8.8.8"},
                   {Slot::EipInput112, "100"},
                   {Slot::EipByteSwap, "双字节交换"}});

    eth[Slot::EipIpMode] = "静态配置";
    const auto fixedAddresses = encodeImage(state->store(), ImageLayout::EtherNetIp);
    EXPECT_EQ(be32(fixedAddresses, 20), 0x0A000005u);
    EXPECT_EQ(be32(fixedAddresses, 24), 0xFF000000u);

    eth[Slot::EipIpMode] = "DHCP";
    const auto image = encodeImage(state->store(), ImageLayout::EtherNetIp);
    ASSERT_EQ(image.size(), kEtherNetIpImageSize);
    EXPECT_EQ(be32(image, 0), 6u);
    EXPECT_EQ(be32(image, 4), 80u);
    EXPECT_TRUE(allZero(image, 8, 16));
    expectFields(image, {{16, 4, 1u},
                         {20, 4, 0xC0A8000Au},
                         {24, 4, 0xFFFFFF00u},
                         {28, 4, 0xC0A80001u},
                         {32, 4, 0x08080808u},
                         {40, 4, 3u},
                         {44, 4, 248u},
                         {48, 4, 244u},
                         {56, 4, 100u},
                         {84, 4, 1u}});
    EXPECT_TRUE(allZero(image, 52, 56));
    EXPECT_TRUE(allZero(image, 76, 80));
}

TEST(ImageEncoder, DownloadImageForKv610qtFirmware20Is128BytesFor3Commands)
{
    auto state = downloadState(ModelChoice::Kv610qt);
    CONFIG& eth = state->store().ports[0];
    addNode(eth, "1", "10.0.0.1");
    for (int i = 0; i < 3; ++i)
        addCommand(eth, 1, "3", "1", "0");
    ScriptedPrompter prompter;
    const DownloadImage older = buildDownloadImage(*state, "1.9", prompter);
    EXPECT_EQ(older.layout, ImageLayout::Fixed);
    EXPECT_EQ(older.bytes.size(), 1844u);
    const DownloadImage newer = buildDownloadImage(*state, "2.0", prompter);
    EXPECT_EQ(newer.layout, ImageLayout::Compact);
    EXPECT_EQ(newer.bytes.size(), 128u);
    EXPECT_EQ(be32(newer.bytes, 4), 120u);
}

// A command value its entry cannot carry stops the download, naming the place, and the encoder
// gives no image rather than the value's low-order bits.
TEST(ImageEncoder, RefusesACommandThatDoesNotFitItsEntry)
{
    // Both fields are 2 bytes wide and end at 65535. Cut to size, 70000 would become 4464 and
    // 0x1001A would become 0x001A. The second value belongs to the node, yet the message names the
    // command whose entry would carry it.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // data count, owning node's status address, message
        {"70000", "0", "串口命令1的数据个数“70000”超出配置报文能携带的范围，未下载配置"},
        {"1", "1001a", "串口命令1的内存映射起始地址(十六进制)“1001a”超出配置报文能携带的范围，未下载配置"},
    };
    for (const auto& [count, statusAddress, message] : cases) {
        auto state = downloadState(ModelChoice::Kvs600qt);
        CONFIG& serial = state->store().ports[1];
        addNode(serial, "3").statusAddress = statusAddress;
        addCommand(serial, 1, "3", count, "0");
        ScriptedPrompter prompter;
        const DownloadImage image = buildDownloadImage(*state, "2.0", prompter);
        EXPECT_FALSE(image.go) << message;
        EXPECT_EQ(image.message, message);
        EXPECT_EQ(prompter.shown, std::vector<std::string>{image.message});
        // Called directly, the encoder signals the refusal with an empty vector, so a caller must
        // test for that before sending.
        EXPECT_TRUE(encodeImage(state->store(), ImageLayout::Fixed).empty()) << message;
    }
}

}  // namespace
}  // namespace tk880::test
