/*
 * Checks how the model and the reported firmware pick the image layout, and what stops or
 * accompanies a download before it is sent. imageLayoutFor gives the bare choice,
 * chooseDownloadLayout adds notices and checks on the store, and buildDownloadImage goes on to the
 * bytes. A ScriptedPrompter records the texts shown, so the tests can compare exact messages and
 * their order as well as the decision.
 */
#include "EthernetFixtures.h"

#include "ethernet/ImageEncoder.h"
#include "protocol/LayoutChoice.h"

namespace tk880::test {
namespace {

// The first three texts are notices: the download goes on without the setting they name.
// kDigitsOnly is a refusal and comes with go set to false.
const std::string kNoReadFunctionCode = "该固件版本不支持Modbus TCP主站读取数据功能码功能，其他配置正常下载";
const std::string kNoReadOnlyStart = "该固件版本不支持只读寄存器首地址功能，其他配置正常下载";
const std::string kNoReadWriteStart = "该固件版本不支持读写寄存器首地址功能，其他配置正常下载";
const std::string kDigitsOnly = "请填写正确的地址!必须全为数字";

TEST(LayoutChoice, FirmwareMajorIsTheLeadingNumber)
{
    EXPECT_EQ(firmwareMajor("1.3"), 1);
    EXPECT_EQ(firmwareMajor("2.0"), 2);
    EXPECT_EQ(firmwareMajor("12.7"), 12);
    // Text without a leading digit gives 0, which counts as older than version 2: a KV-610QT with
    // unknown firmware gets the fixed image.
    EXPECT_EQ(firmwareMajor(""), 0);
    EXPECT_EQ(firmwareMajor("x2"), 0);
}

TEST(LayoutChoice, ByModelAndFirmware)
{
    struct Case {
        ModelChoice model;
        const char* firmware;
        ImageLayout layout;
    };
    const Case cases[] = {
        {ModelChoice::Kv610qt, "1.9", ImageLayout::Fixed},
        {ModelChoice::Kv610qt, "2.0", ImageLayout::Compact},
        {ModelChoice::Kv610qt, "2.1", ImageLayout::Compact},
        {ModelChoice::Kv610qt, "", ImageLayout::Fixed},
        {ModelChoice::Kvs600qt, "2.1", ImageLayout::Fixed},
        {ModelChoice::Kvs600en, "1.0", ImageLayout::EtherNetIp},
        {ModelChoice::Kvs600en, "2.1", ImageLayout::EtherNetIp},
    };
    for (const Case& c : cases) {
        ModelState model;
        model.apply(c.model);
        EXPECT_EQ(imageLayoutFor(model, c.firmware), c.layout) << modelName(c.model) << " " << c.firmware;
    }
    ModelState serial;
    // Type 3 has no image layout, so the result is empty rather than some default.
    serial.deviceType = 3;
    EXPECT_EQ(imageLayoutFor(serial, "2.0"), std::nullopt);
}

TEST(LayoutChoice, OlderKv610qtFirmwareShowsOnlyTheNoticesThatApply)
{
    auto state = downloadState(ModelChoice::Kv610qt);
    ScriptedPrompter quiet;
    EXPECT_TRUE(chooseDownloadLayout(*state, "1.9", quiet).go);
    EXPECT_TRUE(quiet.shown.empty());

    CONFIG& eth = state->store().ports[0];
    eth[Slot::ReadFunctionCode] = "03 读取DP到以太网数据，04 回读写入数据";
    eth[Slot::ReadWriteStart] = "12";
    ScriptedPrompter two;
    // Both settings apply, so both notices appear, in this order, and the download still goes on.
    // A fresh prompter for each call keeps earlier texts out of the comparison.
    const LayoutDecision decision = chooseDownloadLayout(*state, "1.9", two);
    EXPECT_TRUE(decision.go);
    EXPECT_EQ(decision.layout, ImageLayout::Fixed);
    EXPECT_EQ(two.shown, (std::vector<std::string>{kNoReadFunctionCode, kNoReadWriteStart}));

    eth[Slot::ReadOnlyStart] = "x";  // converts to 0: no notice
    eth[Slot::ReadWriteStart] = "0";
    eth[Slot::ReadFunctionCode] = std::string(text::kReadFunctionCodeDefault);
    ScriptedPrompter none;
    EXPECT_TRUE(chooseDownloadLayout(*state, "1.9", none).go);
    EXPECT_TRUE(none.shown.empty());
    eth[Slot::ReadOnlyStart] = "7";
    ScriptedPrompter one;
    EXPECT_TRUE(chooseDownloadLayout(*state, "1.9", one).go);
    EXPECT_EQ(one.shown, std::vector<std::string>{kNoReadOnlyStart});
}

TEST(LayoutChoice, NewerKv610qtFirmwareChecksRegisterStartsForDigits)
{
    struct Case {
        const char* readOnly;
        const char* readWrite;
        bool go;
    };
    // A text that converts to 0 passes without a look at its characters, which is why 0abc, an
    // empty text and -0 go through. The others must be digits throughout: 12 passes, but 12a, +5
    // and a 12 with a leading space are refused with one message.
    const Case cases[] = {
        {"0", "0", true},   {"12", "65535", true}, {" 12", "0", false}, {"0", "12a", false},
        {"0abc", "", true}, {"+5", "0", false},    {"00", "-0", true},
    };
    for (const Case& c : cases) {
        auto state = downloadState(ModelChoice::Kv610qt);
        state->store().ports[0][Slot::ReadOnlyStart] = c.readOnly;
        state->store().ports[0][Slot::ReadWriteStart] = c.readWrite;
        ScriptedPrompter prompter;
        const LayoutDecision decision = chooseDownloadLayout(*state, "2.0", prompter);
        EXPECT_EQ(decision.go, c.go) << '"' << c.readOnly << "\" \"" << c.readWrite << '"';
        EXPECT_EQ(decision.layout, ImageLayout::Compact);
        EXPECT_EQ(prompter.shown, c.go ? std::vector<std::string>{} : std::vector<std::string>{kDigitsOnly});
    }
}

// The fixed image has 48 slots per port: a port with more commands is refused, never cut.
TEST(LayoutChoice, FixedImageRefusesMoreThan48CommandsPerPort)
{
    struct Case {
        ModelChoice model;
        const char* firmware;
        int port;
        int commands;
        bool go;
        const char* portName;
    };
    const Case cases[] = {
        {ModelChoice::Kvs600qt, "2.1", 0, 48, true, ""},
        {ModelChoice::Kvs600qt, "2.1", 0, 49, false, "以太网"},
        {ModelChoice::Kvs600qt, "2.1", 1, 49, false, "串口"},
        {ModelChoice::Kvs600qt, "2.1", 1, 128, false, "串口"},
        {ModelChoice::Kv610qt, "1.9", 0, 60, false, "以太网"},
        {ModelChoice::Kv610qt, "2.0", 0, 128, true, ""},  // compact carries up to 128
    };
    for (const Case& c : cases) {
        auto state = downloadState(c.model);
        CONFIG& port = state->store().ports[static_cast<size_t>(c.port)];
        // The count alone triggers the refusal, so no command entries need to be filled in.
        port.commandCount = c.commands;
        // A notice the older firmware would show must not come before the refusal.
        state->store().ports[0][Slot::ReadOnlyStart] = "5";
        ScriptedPrompter prompter;
        const DownloadImage image = buildDownloadImage(*state, c.firmware, prompter);
        EXPECT_EQ(image.go, c.go) << modelName(c.model) << " port " << c.port << " " << c.commands;
        if (c.go) {
            EXPECT_FALSE(image.bytes.empty());
            continue;
        }
        EXPECT_TRUE(image.bytes.empty());
        const std::string expected = "该网关每个端口最多支持48条命令，" + std::string(c.portName) +
                                     "端口现有" + std::to_string(c.commands) + "条命令，请删减后重新下载!";
        // Comparing the whole list shows that the refusal is the sole text shown. For the KV-610QT
        // with firmware 1.9 the start value 5 would also bring up the read-only notice, so this
        // proves the order of the checks.
        EXPECT_EQ(prompter.shown, std::vector<std::string>{expected});
        EXPECT_EQ(image.message, expected);
    }
}

}  // namespace
}  // namespace tk880::test
