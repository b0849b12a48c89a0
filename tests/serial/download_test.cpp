// The serial download: the frames of every DeviceType byte for byte, the message of every
// failing step, and the checks before it.

#include "SerialLinkTest.h"

#include "serial/SerialDownload.h"

#include "rules/DownloadChecks.h"
#include "serial/SerialFrame.h"

#include <functional>

using tk880::test::deviceType0;
using tk880::test::deviceType1;
using tk880::test::deviceType2;
using tk880::test::deviceType3;
using tk880::test::makeSlave;

namespace tk880::serial {
namespace {

// A gateway of type `d0 - 1` that acknowledges every write. `override` may replace the reply to
// one request code (empty: no reply at all).
struct Gateway {
    // First payload byte of the device information reply. The tests pass the DeviceType plus one,
    // so the default 1 matches type 0 and type 2 needs 3.
    int d0 = 1;
    // The request code whose reply is replaced. A request byte lies in 0..255, so -1 matches none
    // and every request gets its normal reply.
    int faultCode = -1;
    Bytes faultReply;

    std::vector<Arrival> operator()(const Bytes& q) const
    {
        // Tested before the normal replies so that the device information request can be made to
        // fail too. An empty faultReply gives an empty arrival list, which is silence and drives
        // the session into its timeout path.
        if (q[0] == faultCode)
            return faultReply.empty() ? std::vector<Arrival>{} : std::vector<Arrival>{{20ms, faultReply}};
        // This request needs real data back instead of an acknowledgement: eight payload bytes, of
        // which the session's type check gets a nonzero one only in the first.
        if (q[0] == kReadDeviceInfo) {
            Bytes info = makeFrame(kReadDeviceInfo, {static_cast<uint8_t>(d0), 0, 0, 0, 0, 0, 0, 0});
            return {{20ms, info}};
        }
        // An acknowledgement is the request code, a zero status and the sum of both, which is the
        // code again: a write of 0x14 is answered with 14 00 14.
        return {{20ms, {q[0], 0, q[0]}}};
    }
};

// What one session leaves behind, copied out as text so that a failed comparison prints readable
// frames and events after the fakes are gone.
struct DownloadRun {
    SerialOutcome outcome;
    std::vector<std::string> frames;
    std::vector<std::string> events;
};

// `fast`: replies read as soon as they are whole; every table below holds for both readings.
DownloadRun download(const State& state, const Gateway& gateway, bool fast = false)
{
    FakeClock clock;
    FakeSerialLine line(clock, gateway);
    test::RecordingProgress progress;
    SerialDownload session(state.snapshot(), line, clock, progress);
    session.setPace({fast, kLineBaud});
    DownloadRun r;
    r.outcome = session.run();
    for (const Bytes& w : line.written)
        r.frames.push_back(hexText(w));
    r.events = progress.events;
    return r;
}

// One expected download: build fills a fresh State, frames lists every request in order as hex
// text, and events lists the progress calls in the notation of RecordingProgress.
struct FramesCase {
    const char* what;
    int type;
    std::function<void(State&)> build;
    std::vector<std::string> frames;
    std::vector<std::string> events;
};

class DownloadFrames : public ::testing::TestWithParam<FramesCase> {};

TEST_P(DownloadFrames, AreWrittenByteForByteInOrder)
{
    const FramesCase& c = GetParam();
    State state;
    c.build(state);
    for (bool fast : {false, true}) {
        const DownloadRun r = download(state, Gateway{c.type + 1, -1, {}}, fast);
        EXPECT_TRUE(r.outcome.done()) << r.outcome.message;
        EXPECT_EQ(r.frames, c.frames) << (fast ? "fast" : "default");
        EXPECT_EQ(r.events, c.events) << (fast ? "fast" : "default");
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryDeviceType, DownloadFrames,
    ::testing::Values(
        FramesCase{"DeviceNet master with two commands",
                   0,
                   deviceType0,
                   {"01 00 01", "21 04 05 01 03 05 33", "03 0e 00 00 04 00 02 00 00 00 03 e8 0a 01 00 03 10",
                    "14 03 00 55 aa 16", "10 0d 00 00 05 03 00 64 00 0a 00 1a 00 00 00 ad",
                    "10 0d 00 01 07 10 01 2c 00 02 40 00 03 01 01 a9"},
                   {"status 正在下载配置信息|请等待...", "hide marks",
                    "steps 下载DeviceNet参数配置 下载Modbus参数配置 下载Modbus命令配置", "done 0", "done 1",
                    "done 2", "status |下载完成!"}},
        FramesCase{"Profibus slave: parameters only",
                   1,
                   deviceType1,
                   {"01 00 01", "30 02 02 02 36", "03 0e 00 01 05 01 01 01 11 01 00 00 00 00 00 00 2c"},
                   {"status 正在下载配置信息|请等待...", "hide marks",
                    "steps 下载Profibus参数配置 下载Modbus参数配置 下载Modbus命令配置", "done 0", "done 1",
                    "done 2", "status |下载完成!"}},
        FramesCase{"long parameter block in general mode",
                   3,
                   deviceType3,
                   {"01 00 01", "30 03 03 03 01 3a",
                    "03 17 00 03 08 00 00 00 00 00 00 00 00 00 00 00 01 01 f4 14 01 01 02 00 01 34"},
                   {"status 正在下载配置信息|请等待...", "hide marks",
                    "steps 下载Profibus参数配置 下载子网参数配置 下载子网命令配置", "done 0", "done 1",
                    "done 2", "status |下载完成!"}},
        FramesCase{"four subnets of every protocol",
                   2,
                   deviceType2,
                   {"01 00 01", "03 0e 00 00 04 00 02 00 00 00 03 e8 0a 01 00 03 10", "14 03 00 55 aa 16",
                    "10 0d 00 00 05 03 00 64 00 0a 00 1a 00 00 00 ad",
                    "03 0e 01 01 05 01 01 01 11 01 00 00 00 00 00 00 2d",
                    "03 0e 02 02 06 00 03 00 00 00 00 00 00 00 00 00 1e",
                    "03 0e 03 00 04 00 02 00 00 00 03 e8 0a 01 00 03 13", "14 03 03 55 aa 19"},
                   {"status 正在下载配置信息|请等待...", "hide marks",
                    "subnets 下载子网1Modbus配置及命令列表 下载子网2Modbus配置及命令列表 "
                    "下载子网3Modbus配置及命令列表 下载子网4Modbus配置及命令列表",
                    "done 0", "done 1", "done 2", "done 3", "status |下载完成!"}}));

// One broken exchange: the gateway reports d0 and answers faultCode with faultReply. A d0 other
// than type + 1 tests the mismatch, and there faultCode stays -1.
struct FailureCase {
    const char* what;
    int type;
    int d0;
    int faultCode;
    const char* faultReply;  // "" for no reply
    SerialOutcome::Kind kind;
    const char* message;
    // Includes the request that failed. For type 0 the order is device information, fieldbus,
    // parameters, clear, first command, so a refused clear gives 4; type 2 has no fieldbus step,
    // so its clear gives 3.
    size_t frames;  // written before the sequence ended
};

class DownloadFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DownloadFailures, EndTheSequenceWithTheStepsMessage)
{
    const FailureCase& c = GetParam();
    State state;
    if (c.type == 2)
        deviceType2(state);
    else
        deviceType0(state);
    for (bool fast : {false, true}) {
        const DownloadRun r = download(state, Gateway{c.d0, c.faultCode, hex(c.faultReply)}, fast);
        EXPECT_EQ(r.outcome.kind, c.kind) << c.what << (fast ? ", fast" : "");
        EXPECT_EQ(test::stepMessage(r.outcome.message), c.message) << c.what << (fast ? ", fast" : "");
        EXPECT_EQ(r.frames.size(), c.frames) << c.what << (fast ? ", fast" : "");
    }
}

using K = SerialOutcome::Kind;
INSTANTIATE_TEST_SUITE_P(
    Steps, DownloadFailures,
    ::testing::Values(
        FailureCase{"no device information", 0, 1, 0x01, "", K::Failed,
                    "读网关设备类型超时，请检查串口设置等", 1},
        FailureCase{"broken device information", 0, 1, 0x01, "01 08 01", K::Failed,
                    "下载出错。请检查串口选择和配置、设备是否上电、是否处于配置模式等", 1},
        FailureCase{"a Profibus gateway in DeviceNet mode", 0, 2, -1, "", K::Mismatch, "设备类型不匹配", 1},
        FailureCase{"a type no mode knows", 0, 7, -1, "", K::Mismatch, "设备类型不匹配", 1},
        FailureCase{"fieldbus silent", 0, 1, 0x21, "", K::Failed, "DeviceNet或Profibus配置参数超时", 2},
        FailureCase{"fieldbus refused", 0, 1, 0x21, "a1 02 01 00 a4", K::Failed,
                    "DeviceNet或Profibus参数配置下载出错", 2},
        FailureCase{"parameters silent", 0, 1, 0x03, "", K::Failed, "Modbus配置参数超时", 3},
        FailureCase{"parameters refused", 0, 1, 0x03, "03 01 03", K::Failed, "子网1Modbus参数配置下载出错",
                    3},
        FailureCase{"clear silent", 0, 1, 0x14, "", K::Failed, "读网关设备类型超时，请检查串口设置等", 4},
        FailureCase{"clear refused", 0, 1, 0x14, "14 00 15", K::Failed, "清除命令出错", 4},
        FailureCase{"command silent", 0, 1, 0x10, "", K::Failed, "添加Modbus命令超时", 5},
        FailureCase{"one slave only", 0, 1, 0x10, "90 02 03 00 95", K::Failed, "不支持配置超过一个Modbus从站",
                    5},
        FailureCase{"command refused", 0, 1, 0x10, "90 02 01 00 93", K::Failed,
                    "子网1Modbus命令配置0下载出错", 5},
        FailureCase{"subnet parameters refused", 2, 3, 0x03, "83 02 01 00 86", K::Failed,
                    "子网1Modbus参数配置下载出错", 2},
        FailureCase{"subnet clear refused", 2, 3, 0x14, "94 02 01 00 97", K::Failed, "清除子网1命令出错", 3},
        FailureCase{"subnet command refused", 2, 3, 0x10, "90 02 01 00 93", K::Failed,
                    "子网1Modbus参数配置0下载出错", 4}));

TEST(SerialDownload, SubnetCommandMessageNamesSubnetAndIndex)
{
    State state;
    deviceType2(state);
    CONFIG& second = state.store().ports[1];
    test::makeMaster(second);
    for (int i = 0; i < 4; ++i)
        test::addCommand(second, "4", "3", "0", "1", "0");
    // Port 1's fourth command is refused.
    FakeClock clock;
    FakeSerialLine line(clock, [](const Bytes& q) {
        if (q[0] == kWriteCommand && q[2] == 1 && q[3] == 3)
            return std::vector<Arrival>{{20ms, hex("90 02 01 00 93")}};
        return Gateway{3, -1, {}}(q);
    });
    test::RecordingProgress progress;
    const SerialOutcome o = SerialDownload(state.snapshot(), line, clock, progress).run();
    // The error reply's codes follow on a line of their own.
    EXPECT_EQ(o.message, "子网2Modbus参数配置3下载出错\n网关返回错误应答：错误代码 E1=01H E2=00H");
    EXPECT_EQ(progress.events.back(), "done 0") << "subnet 1 was done, subnet 2 not";
}

// A value its record cannot carry stops the download before the first frame, naming the place,
// instead of sending its low-order bits.
TEST(SerialDownload, RefusesACommandThatDoesNotFitBeforeAnyFrame)
{
    State state;
    deviceType2(state);
    state.store().ports[0].commands[0].mapAddress = "1001a";
    const DownloadRun r = download(state, Gateway{3, -1, {}});
    EXPECT_EQ(r.outcome.message,
              "子网1命令1的内存映射起始地址(十六进制)“1001a”超出配置报文能携带的范围，未下载配置");
    EXPECT_TRUE(r.frames.empty());
}

TEST(SerialDownload, StopsBetweenExchangesWhenAsked)
{
    State state;
    deviceType0(state);
    FakeClock clock;
    std::atomic<bool> stop{false};
    FakeSerialLine line(clock, [&](const Bytes& q) {
        if (q[0] == kWriteModbusParams)
            stop = true;
        return Gateway{1, -1, {}}(q);
    });
    NoProgress progress;
    const SerialOutcome o = SerialDownload(state.snapshot(), line, clock, progress, &stop).run();
    EXPECT_EQ(o.kind, SerialOutcome::Kind::Stopped);
    EXPECT_EQ(line.written.size(), 3u) << "the exchange under way was finished, no further one began";
}

// --- The checks.

struct CheckCase {
    // A change to a configuration that passes, with the verdict and the exact texts shown. An
    // empty list with passes false means the check fails without a message of its own.
    const char* what;
    std::function<void(State&)> change;
    bool passes;
    std::vector<std::string> shown;
};

class CompletenessCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CompletenessCheck, ShowsTheDetailAndFails)
{
    const CheckCase& c = GetParam();
    State state;
    deviceType0(state);
    // The base must pass, so that a failure comes from the case's own change: 160 + 64 is 224,
    // within the limit of 240, while raising the output to 112 gives 272.
    state.store().fieldbus[FieldbusField::InputBytes] = "160";
    state.store().fieldbus[FieldbusField::OutputBytes] = "64";
    // Drops the commands of deviceType0 so that a case's added command is the only one whose
    // fields and mapping are checked. The nodes stay in the table.
    state.store().ports[0].commandCount = 0;
    c.change(state);
    test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
    EXPECT_EQ(downloadIsComplete(state, prompter), c.passes) << c.what;
    EXPECT_EQ(prompter.shown, c.shown) << c.what;
}

// Start of the messages that name a missing field. The byte total and mapping messages are shown
// without it.
const std::string kDetail = std::string(kIncompleteMessage) + "\n\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CompletenessCheck,
    ::testing::Values(
        CheckCase{"160 + 64 bytes pass", [](State&) {}, true, {}},
        CheckCase{"160 + 112 bytes are too many",
                  [](State& s) { s.store().fieldbus[FieldbusField::OutputBytes] = "112"; },
                  false,
                  {"RQ-55、RQ-550 输入字节+输出字节不能大于240字节，请选择合适的输入/输出组合"}},
        CheckCase{"no bus address",
                  [](State& s) { s.store().fieldbus[FieldbusField::BusAddress] = "-1"; },
                  false,
                  {}},
        CheckCase{"no response timeout",
                  [](State& s) { s.store().ports[0][Slot::MasterResponseTimeout] = "-1"; },
                  false,
                  {kDetail + "子网1响应等待时间未填"}},
        CheckCase{"pulse output without a time",
                  [](State& s) { s.store().ports[0][Slot::MasterOutputMode] = "脉冲输出"; },
                  false,
                  {kDetail + "子网1脉冲输出时间未填"}},
        CheckCase{"a command without a start",
                  [](State& s) { test::addCommand(s.store().ports[0], "6", "3", "-1", "1", "0"); },
                  false,
                  {kDetail + "子网1下节点-6起始地址未填"}},
        CheckCase{"a slave without an address",
                  [](State& s) {
                      s.store().ports[0][Slot::Protocol] = "Modbus从站";
                      s.store().ports[0][Slot::SlaveAddress] = "";
                  },
                  false,
                  {}},
        CheckCase{"input command beyond the input area",
                  [](State& s) {
                      s.store().fieldbus[FieldbusField::InputBytes] = "32";
                      test::addCommand(s.store().ports[0], "8", "3", "0", "10", "10");
                  },
                  false,
                  {"节点-8 中输入命令的映射地址超出范围!"}},
        CheckCase{"an output address counts from the output area",
                  [](State& s) {
                      s.store().fieldbus[FieldbusField::OutputBytes] = "8";
                      test::addCommand(s.store().ports[0], "8", "16", "0", "4", "4000");
                  },
                  true,
                  {}},
        CheckCase{"an output command one byte too long",
                  [](State& s) {
                      s.store().fieldbus[FieldbusField::OutputBytes] = "8";
                      test::addCommand(s.store().ports[0], "8", "15", "0", "64", "4000");
                  },
                  false,
                  {"节点-8 中输出命令的映射地址超出范围!"}}));

// The check also writes to the state: addCommand leaves byteCount alone, so the values read
// afterwards come from downloadIsComplete.
TEST(CompletenessCheck, RewritesByteCountsOfPortZero)
{
    State state;
    deviceType0(state);
    state.store().fieldbus[FieldbusField::InputBytes] = "160";
    state.store().fieldbus[FieldbusField::OutputBytes] = "64";
    CONFIG& c = state.store().ports[0];
    c.commandCount = 0;
    test::addCommand(c, "8", "1", "0", "8", "0");
    // Starts at 2, right behind the two bytes counted for the coils, so the two mappings do not
    // overlap. Ten registers give the expected 20.
    test::addCommand(c, "8", "3", "0", "10", "2");
    test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
    ASSERT_TRUE(downloadIsComplete(state, prompter));
    EXPECT_EQ(c.commands[0].byteCount, "2") << "8 coils count 2 bytes";
    EXPECT_EQ(c.commands[1].byteCount, "20");
}

TEST(DownloadMayStart, ChecksSizesAddressesAndAsksAboutConflicts)
{
    State state;
    deviceType1(state);
    test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
    state.store().fieldbus[FieldbusField::OutputBytes] = "16";
    EXPECT_FALSE(downloadMayStart(state, prompter));
    state.store().fieldbus[FieldbusField::OutputBytes] = "48";
    state.store().ports[2].nodeCount = 1;
    state.store().ports[2].nodes[0].address = "";
    EXPECT_FALSE(downloadMayStart(state, prompter));
    state.store().ports[2].nodes[0].address = "3";
    state.flags.conflictPresent = true;
    EXPECT_FALSE(downloadMayStart(state, prompter));
    prompter.answers.push_back(true);
    EXPECT_TRUE(downloadMayStart(state, prompter));
    EXPECT_EQ(prompter.shown,
              (std::vector<std::string>{"Profibus输入输出字节数必须一致!", "节点地址不能为空!",
                                        "内存映射有冲突!是否下载配置?", "内存映射有冲突!是否下载配置?"}));
}

}  // namespace
}  // namespace tk880::serial
