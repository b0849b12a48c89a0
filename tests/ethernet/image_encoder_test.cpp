#include "EthernetFixtures.h"

#include "model/ChoiceFields.h"
#include "ethernet/FrameHeader.h"
#include "ethernet/ImageEncoder.h"

#include <algorithm>
#include <tuple>

namespace tk880::test {
namespace {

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
    EXPECT_EQ(be32(image, 0), kCodeWriteConfig);
    EXPECT_EQ(be32(image, 4), 1836u);
    EXPECT_EQ(be16(image, 8), 224u);   // InputBytes
    EXPECT_EQ(be16(image, 10), 224u);  // OutputBytes
    EXPECT_EQ(be16(image, 12), 1u);    // DoubleErrorClear "开启"
    EXPECT_EQ(be32(image, 20), 0xC0A8000Au);
    EXPECT_EQ(be32(image, 48), 1000u);  // response timeout
    EXPECT_EQ(be32(image, 56), 3u);     // 逢变输出
    EXPECT_EQ(be32(image, 64), 0u);
    EXPECT_TRUE(allZero(image, 68, 1028));
    EXPECT_EQ(be32(image, 1028 + 4), 19200u);  // serial baud
    EXPECT_EQ(be32(image, 1028 + 12), 1u);     // port 1 is a Modbus master
    EXPECT_EQ(be32(image, 1072), 0u);
    EXPECT_TRUE(allZero(image, 1076, 1844));
}

TEST(ImageEncoder, EthernetCommandEntryAndItsOwningNode)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& eth = state->store().ports[0];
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
    EXPECT_EQ(entry, (std::vector<uint8_t>{192, 168, 0, 20, 1, 16, 0x9C, 0x41, 0, 10, 0x40, 0x10, 3,
                                           1, 1, 0, 1, 5, 0x00, 0xF3}));
    // No node with that address and server IP: the status bytes stay zero.
    EXPECT_EQ(be32(image, 88), 0xC0A80063u);
    EXPECT_TRUE(allZero(image, 88 + 16, 88 + 20));
}

TEST(ImageEncoder, SerialPartOfTheFixedImage)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& serial = state->store().ports[1];
    serial[Slot::MasterInterface] = "RS232";
    serial[Slot::MasterBaud] = "115200";
    serial[Slot::MasterParity] = "偶校验";
    serial[Slot::MasterOutputMode] = "连续输出";
    serial[Slot::MasterScanRatio] = "20";
    serial[Slot::Protocol] = "通用模式";  // commands are sent whatever the protocol
    addNode(serial, "-1");                 // an unset address owns nothing
    NodeEntry& node = addNode(serial, "3");
    node.statusBit = "2";
    node.statusAddress = "1";
    CommandEntry& c = addCommand(serial, 2, "1", "12", "20");
    c.nodeAddress = "3";
    c.mapBit = "4";

    const auto image = encodeImage(state->store(), ImageLayout::Fixed);
    const size_t s = 1028;
    EXPECT_EQ(be32(image, s), 1u);
    EXPECT_EQ(be32(image, s + 4), 115200u);
    EXPECT_EQ(image[s + 8], 8);
    EXPECT_EQ(image[s + 9], 2);
    EXPECT_EQ(image[s + 10], 1);
    EXPECT_EQ(be32(image, s + 12), 0u);
    EXPECT_EQ(be32(image, s + 24), 300u);
    EXPECT_EQ(be32(image, s + 32), 1u);
    EXPECT_EQ(be32(image, s + 36), 0u);  // pulse time is not sent
    EXPECT_EQ(be32(image, s + 40), 20u);
    EXPECT_EQ(be32(image, 1072), 1u);
    const std::vector<uint8_t> entry(image.begin() + 1076, image.begin() + 1092);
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
    ASSERT_EQ(image.size(), 128u);
    EXPECT_EQ(be32(image, 4), 120u);
    EXPECT_EQ(be32(image, 64), 3u);
    EXPECT_EQ(be16(image, 68 + 2 * 20 + 10), 4u);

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
    EXPECT_EQ(be32(image, 4), 1836u);
    EXPECT_EQ(be32(image, 64), 48u);
    EXPECT_EQ(be32(image, 68 + 47 * 20), 0x0A000001u);
    EXPECT_EQ(be32(image, 1028), 0u);  // RS485
    EXPECT_EQ(be32(image, 1028 + 4), 9600u);
    EXPECT_TRUE(allZero(image, 1028 + 16, 1028 + 24));
    EXPECT_EQ(be32(image, 1072), 48u);
    EXPECT_EQ(image[1076 + 47 * 16], 3);
}

TEST(ImageEncoder, SlaveBlockInFixedAndCompactImages)
{
    auto state = downloadState(ModelChoice::Kv610qt);
    CONFIG& eth = state->store().ports[0];
    eth[Slot::Protocol] = "Modbus TCP从站";
    eth[Slot::TcpSlaveIp] = "10.1.2.3";
    eth[Slot::TcpSlaveNetStatus] = "Modbus TCP端监视Profibus网络状态";
    eth[Slot::TcpSlaveScanRatio] = "77";
    eth[Slot::ReadFunctionCode] = "03 读取DP到以太网数据，04 回读写入数据";
    eth[Slot::ReadOnlyStart] = "1000";
    eth[Slot::ReadWriteStart] = "2000";
    eth[Slot::TcpMasterIp] = "10.9.9.9";  // the master group is not sent

    const auto fixed = encodeImage(state->store(), ImageLayout::Fixed);
    EXPECT_EQ(be32(fixed, 20), 0x0A010203u);
    EXPECT_EQ(be32(fixed, 40), 1u);
    EXPECT_EQ(fixed[45], 2);
    EXPECT_EQ(fixed[46], 0);
    EXPECT_EQ(be32(fixed, 60), 77u);

    const auto compact = encodeImage(state->store(), ImageLayout::Compact);
    EXPECT_EQ(compact[46], 1);
    EXPECT_EQ(be16(compact, 60), 1000u);
    EXPECT_EQ(be16(compact, 62), 2000u);
}

TEST(ImageEncoder, EffectiveUnitIdentifierOfTheSlave)
{
    struct Case {
        const char* check;
        const char* id;
        uint8_t sent;
    };
    const Case cases[] = {{"开启", "300", 1}, {"开启", "7", 7},   {"开启", "255", 255},
                          {"开启", "0", 1},   {"关闭", "7", 255}, {"", "7", 1}};
    for (const Case& c : cases) {
        auto state = downloadState(ModelChoice::Kvs600qt);
        CONFIG& eth = state->store().ports[0];
        eth[Slot::Protocol] = "Modbus TCP从站";
        eth[Slot::TcpSlaveCheckUnitId] = c.check;
        eth[Slot::TcpSlaveUnitId] = c.id;
        EXPECT_EQ(encodeImage(state->store(), ImageLayout::Fixed)[44], c.sent)
            << c.check << " " << c.id;
    }
}

TEST(ImageEncoder, MasterBlockSendsTheStoreAddressesWhateverTheMode)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& eth = state->store().ports[0];
    eth[Slot::TcpMasterIpMode] = "DHCP";
    eth[Slot::TcpMasterIp] = "172.16.5.4";
    eth[Slot::TcpMasterMask] = "not an address";
    eth[Slot::TcpMasterCheckUnitId] = "开启";
    eth[Slot::TcpMasterUnitId] = "300";  // truncated to the 2-byte field
    const auto image = encodeImage(state->store(), ImageLayout::Fixed);
    EXPECT_EQ(be32(image, 16), 2u);
    EXPECT_EQ(be32(image, 20), 0xAC100504u);
    EXPECT_EQ(be32(image, 24), 0xFFFFFFFFu);
    EXPECT_EQ(be32(image, 40), 0u);
    EXPECT_EQ(be16(image, 44), 1u);
    EXPECT_EQ(be16(image, 46), 300u);
}

TEST(ImageEncoder, EtherNetIpImageWithDhcpSendsFactoryAddresses)
{
    auto state = downloadState(ModelChoice::Kvs600en);
    CONFIG& eth = state->store().ports[0];
    eth[Slot::EipIp] = "10.0.0.5";
    eth[Slot::EipMask] = "255.0.0.0";
    eth[Slot::EipGateway] = "10.0.0.1";
    eth[Slot::EipDns1] = "8.8.8.8";
    eth[Slot::EipInput112] = "100";
    eth[Slot::EipByteSwap] = "双字节交换";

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
    EXPECT_EQ(be32(image, 16), 1u);
    EXPECT_EQ(be32(image, 20), 0xC0A8000Au);
    EXPECT_EQ(be32(image, 24), 0xFFFFFF00u);
    EXPECT_EQ(be32(image, 28), 0xC0A80001u);
    EXPECT_EQ(be32(image, 32), 0x08080808u);
    EXPECT_EQ(be32(image, 40), 3u);
    EXPECT_EQ(be32(image, 44), 248u);
    EXPECT_EQ(be32(image, 48), 244u);
    EXPECT_EQ(be32(image, 56), 100u);
    EXPECT_EQ(be32(image, 84), 1u);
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
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // data count, owning node's status address, message
        {"70000", "0", "串口命令1的DataCount“70000”超出配置报文能携带的范围，未下载配置"},
        {"1", "1001a", "串口命令1的StatusAddress“1001a”超出配置报文能携带的范围，未下载配置"},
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
        EXPECT_TRUE(encodeImage(state->store(), ImageLayout::Fixed).empty()) << message;
    }
}

}  // namespace
}  // namespace tk880::test
