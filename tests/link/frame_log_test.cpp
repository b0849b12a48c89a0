// The frame decoder over literal frames and damaged ones, and the log's bounds and counters.

#include "link/FrameDecoder.h"
#include "link/FrameLog.h"
#include "link/LinkHints.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <string>
#include <vector>

namespace tk880::link {
namespace {

using Bytes = std::vector<uint8_t>;

// A serial frame: code, L, data, sum of everything before it.
Bytes serialFrame(uint8_t code, Bytes data, int sumOffset = 0)
{
    // The length byte counts the data alone, not the code or the checksum, and it wraps above 255
    // bytes of data.
    Bytes f;
    f.reserve(data.size() + 3);
    f.push_back(code);
    f.push_back(static_cast<uint8_t>(data.size()));
    for (uint8_t b : data)
        f.push_back(b);
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    // The cast keeps the low eight bits. A nonzero sumOffset damages the checksum on purpose: code
    // 0x15 with data 2, 0, 1 sums to 0x15 + 3 + 2 + 0 + 1 = 0x1B, and an offset of 1 stores 0x1C.
    f.push_back(static_cast<uint8_t>(sum + static_cast<unsigned>(sumOffset)));
    return f;
}

// Builds the complete answer that decoder and hint cases share: an 8-byte header with the code in
// byte 3 and the length in byte 7, then 60 bytes of data, 68 in all. Bytes not set here stay zero.
// The "search answer" case expects these values as text, so the two change together.
Bytes searchAnswer()
{
    Bytes a(68, 0);
    a[3] = 3;
    a[7] = 60;
    a[8] = 0x00, a[9] = 0x00, a[10] = 0xEA, a[11] = 0x61;  // 60001
    a[25] = 2, a[27] = 7;                                  // firmware 2.7
    const uint8_t mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::copy(std::begin(mac), std::end(mac), a.begin() + 28);
    a[36] = 192, a[37] = 168, a[38] = 0, a[39] = 20;
    // This is the last of the 68 bytes, so an answer cut by even one byte loses it.
    a[67] = 1;
    return a;
}

Bytes cut(Bytes b, size_t size)
{
    b.resize(size);
    return b;
}

// One frame with what the decoder and the judge must say of it. Name and fields are checked for
// both directions, the verdict for received frames alone.
struct DecodeCase {
    const char* what;
    LinkKind link;
    Direction direction;
    Bytes bytes;
    std::string name;
    std::vector<std::pair<std::string, std::string>> fields;  // a selection that must be there
    Verdict verdict;                                          // of the bytes alone
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, NamesTheCodeReadsTheFieldsAndJudgesTheBytes)
{
    const DecodeCase& c = GetParam();
    const DecodedFrame f = decodeFrame(c.link, c.direction, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(f.name, c.name) << c.what;
    for (const auto& [key, value] : c.fields)
        EXPECT_EQ(f.field(key), value) << c.what << ": " << key << " in " << f.summary();
    if (c.direction == Direction::Received) {
        EXPECT_EQ(judgeBytes(c.link, c.bytes.data(), c.bytes.size()), c.verdict) << c.what;
    }
}

// The register's two bytes differ, so reading them in the wrong order would give 0x0201 = 513 and
// not the expected 258. The map address is expected back as hexadecimal digits, 4010, while the
// count and the slave come back in decimal.
Bytes writeCommand()
{
    // port 1, index 4, slave 17, FC 3, register 0x0102, count 10, map 0x4010, bit 0, slow, swap 2
    return serialFrame(0x10, {1, 4, 17, 3, 0x01, 0x02, 0x00, 0x0A, 0x40, 0x10, 0, 1, 2});
}

// In the read answer the length field is 0xFFFF072C, of which the low half 0x072C = 1836 counts,
// and it is Ok though only the header is there. Code 0x90 is 0x10 with the top bit set and is
// named as the error reply to that command. Device info holds 3 and decodes to type 2, one less
// than the byte. The reply cut before its checksum announces 3 data bytes, so 2 + 3 + 1 = 6 bytes
// are due and 4 came. A lone code byte still gets its command's name, but is Short.
INSTANTIATE_TEST_SUITE_P(
    Frames, Decode,
    ::testing::Values(DecodeCase{"search request",
                                 LinkKind::Search,
                                 Direction::Sent,
                                 {0, 0, 0, 3, 0, 0, 0, 0},
                                 "Search",
                                 {{"code", "3"}, {"length", "0"}},
                                 Verdict::Ok},
                      DecodeCase{"search answer",
                                 LinkKind::Search,
                                 Direction::Received,
                                 searchAnswer(),
                                 "Search answer",
                                 {{"model", "KVS-600QT"},
                                  {"firmware", "2.7"},
                                  {"mac", "00-1A-2B-3C-4D-5E"},
                                  {"ip", "192.168.0.20"},
                                  {"remote", "1"}},
                                 Verdict::Ok},
                      DecodeCase{"search answer cut to 12 bytes",
                                 LinkKind::Search,
                                 Direction::Received,
                                 cut(searchAnswer(), 12),
                                 "Search answer",
                                 {{"code", "3"}},
                                 Verdict::Short},
                      DecodeCase{"a datagram of 5 bytes",
                                 LinkKind::Search,
                                 Direction::Received,
                                 {0, 0, 0, 3, 0},
                                 "short frame",
                                 {},
                                 Verdict::Short},
                      DecodeCase{"monitor data",
                                 LinkKind::Monitor,
                                 Direction::Received,
                                 {0, 0, 0, 14, 0, 0, 0, 8, 0, 2, 0, 3, 1, 2, 0, 0, 7, 8, 9, 0},
                                 "Monitor answer",
                                 {{"count1", "2"}, {"count2", "3"}},
                                 Verdict::Ok},
                      DecodeCase{"monitor start",
                                 LinkKind::Monitor,
                                 Direction::Sent,
                                 {0, 0, 0, 14, 0, 0, 0, 8, 0xEA, 0xEA, 0xEA, 0xEA, 0, 0, 0, 0},
                                 "Monitor",
                                 {{"action", "start"}},
                                 Verdict::Ok},
                      DecodeCase{"restart",
                                 LinkKind::Config,
                                 Direction::Sent,
                                 {0, 0, 0, 10, 0, 0, 0, 8, 'T', 'K', '8', '8', '0', 'R', 'S', 'T'},
                                 "Restart",
                                 {{"signature", "TK880RST"}},
                                 Verdict::Ok},
                      DecodeCase{"write answer",
                                 LinkKind::Config,
                                 Direction::Received,
                                 {0, 0, 0, 6, 0, 0, 0, 0},
                                 "WriteConfig answer",
                                 {{"code", "6"}},
                                 Verdict::Ok},
                      DecodeCase{"read answer length in the low 16 bits",
                                 LinkKind::Config,
                                 Direction::Received,
                                 {0, 0, 0, 5, 0xFF, 0xFF, 0x07, 0x2C},
                                 "ReadConfig answer",
                                 {{"length", "1836"}},
                                 Verdict::Ok},
                      DecodeCase{"serial write command",
                                 LinkKind::Serial,
                                 Direction::Sent,
                                 writeCommand(),
                                 "WriteCommand",
                                 {{"port", "1"},
                                  {"index", "4"},
                                  {"NodeAddress", "17"},
                                  {"FunctionCode", "3"},
                                  {"RegisterStart", "258"},
                                  {"DataCount", "10"},
                                  {"MapAddress", "4010"},
                                  {"ScanMode", "1"},
                                  {"ByteSwap", "2"}},
                                 Verdict::Ok},
                      DecodeCase{"serial ack",
                                 LinkKind::Serial,
                                 Direction::Received,
                                 serialFrame(0x10, {}),
                                 "WriteCommand ack",
                                 {{"checksum", "10"}},
                                 Verdict::Ok},
                      DecodeCase{"serial error reply",
                                 LinkKind::Serial,
                                 Direction::Received,
                                 serialFrame(0x90, {3, 0}),
                                 "error reply to WriteCommand",
                                 {{"E1", "3"}, {"E2", "0"}},
                                 Verdict::Ok},
                      DecodeCase{"device info",
                                 LinkKind::Serial,
                                 Direction::Received,
                                 serialFrame(0x01, {3, 0, 0, 0, 0, 0, 0, 0}),
                                 "ReadDeviceInfo",
                                 {{"deviceType", "2"}},
                                 Verdict::Ok},
                      DecodeCase{"command count",
                                 LinkKind::Serial,
                                 Direction::Received,
                                 serialFrame(0x15, {2, 0x01, 0x02}),
                                 "ReadCommandCount",
                                 {{"port", "2"}, {"count", "258"}},
                                 Verdict::Ok},
                      DecodeCase{"packet reply",
                                 LinkKind::Serial,
                                 Direction::Received,
                                 serialFrame(0x16, {0, 5, 9, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0}),
                                 "ReadCommandPacket",
                                 {{"entries", "1"}, {"[5].NodeAddress", "9"}},
                                 Verdict::Ok},
                      DecodeCase{"a checksum off by one",
                                 LinkKind::Serial,
                                 Direction::Received,
                                 serialFrame(0x15, {2, 0, 1}, 1),
                                 "ReadCommandCount",
                                 {{"checksum", "1C (expected 1B)"}},
                                 Verdict::BadChecksum},
                      DecodeCase{"a reply cut before its checksum",
                                 LinkKind::Serial,
                                 Direction::Received,
                                 {0x15, 3, 2, 0},
                                 "ReadCommandCount",
                                 {{"length", "3"}},
                                 Verdict::Short},
                      DecodeCase{"one byte",
                                 LinkKind::Serial,
                                 Direction::Received,
                                 {0x22},
                                 "ReadDeviceNetParams",
                                 {},
                                 Verdict::Short}));

// Three sessions go through a log that holds ten frames: the second pushes out the first, and the
// third pushes out the second and then its own oldest frames. The test keeps its own pointers to
// the sessions, so the second's counters can be read after the log has let it go.
TEST(FrameLog, KeepsTheNewestFramesWithinItsBoundsAndCountsAllOfThem)
{
    int64_t now = 0;
    FrameLog log([&] { return now; }, 10, 2);
    auto first = log.begin("first");
    auto second = log.begin("second");
    // Records one frame of three bytes, which makes the second session's byte total 8 * 3 = 24.
    // The round trip goes in as microseconds, and the counters report milliseconds.
    const auto add = [&](SessionLog& s, Direction d, Verdict v = Verdict::Ok, bool retry = false,
                         int64_t rt = -1) {
        FrameEntry e;
        e.us = now;
        e.direction = d;
        e.verdict = v;
        e.bytes = {1, 2, 3};
        log.record(s, e, retry, rt);
    };
    // Four frames here and eight in the second session make 12, two over the bound. The log does
    // not trim two frames but gives up the older session and keeps 8.
    for (int i = 0; i < 4; ++i)
        add(*first, Direction::Sent);
    for (int i = 0; i < 8; ++i)
        add(*second, Direction::Received, i == 0 ? Verdict::BadChecksum : Verdict::Ok, i == 1,
            1000 * (i + 1));
    // Over the bound of 10: the older session went whole.
    ASSERT_EQ(log.sessions().size(), 1u);
    EXPECT_EQ(log.latest()->title(), "second");

    auto third = log.begin("third");
    for (int i = 0; i < 15; ++i) {
        // The time doubles as the frame's number, so the oldest kept time tells how many were
        // dropped: 5 to 14 remain, 0 to 4 are gone.
        now = i;
        add(*third, Direction::Sent);
    }
    // The newest alone is over: it keeps its last 10 and still counts all 15.
    EXPECT_EQ(log.sessions().size(), 1u);
    const std::vector<FrameEntry> kept = third->frames();
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front().us, 5);
    EXPECT_EQ(third->frameCount(), 15u);
    // The argument counts from the session's first frame, dropped ones included. From 13 on there
    // are frames 13 and 14; counted within the ten kept, 13 would be past the end.
    EXPECT_EQ(third->frames(13).size(), 2u);
    EXPECT_EQ(third->counters().frames, 15u);

    const SessionCounters c = second->counters();
    EXPECT_EQ(c.frames, 8u);
    EXPECT_EQ(c.bytes, 24u);
    EXPECT_EQ(c.retries, 1u);
    EXPECT_EQ(c.checksumErrors, 1u);
    EXPECT_EQ(c.roundTrips.count, 8);
    EXPECT_DOUBLE_EQ(c.roundTrips.minMs, 1.0);
    // With an even count the median is the mean of the middle two: (4 + 5) / 2 = 4.5.
    EXPECT_DOUBLE_EQ(c.roundTrips.medianMs, 4.5);
    EXPECT_DOUBLE_EQ(c.roundTrips.maxMs, 8.0);
}

// A session records on its worker while a view reads from where it left off: every frame is
// seen once, in order.
TEST(FrameLog, AReaderFollowsAWriterOnAnotherThread)
{
    // The bound of 10000 is above the 5000 frames written, so a gap seen by the reader can't come
    // from the log making room.
    FrameLog log(steadyMicroseconds, 10000, 2);
    auto s = log.begin("worker");
    constexpr int kFrames = 5000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kFrames; ++i) {
            FrameEntry e;
            e.us = i;
            e.bytes = {static_cast<uint8_t>(i)};
            log.record(*s, std::move(e), false, i);
        }
        done = true;
    });
    size_t seen = 0;
    int64_t last = -1;
    bool ordered = true;
    // The writer sets done after its last record, and done is read here before the frame count, so
    // once it is true the count is final and the loop ends only when the reader has caught up.
    // Read the other way round, the count could be stale and the last frames missed. If the cap on
    // polls ends the loop first, the check of seen fails.
    for (int polls = 0; polls < 1000000 && (!done || seen < s->frameCount()); ++polls) {
        const std::vector<FrameEntry> fresh = s->frames(seen);
        for (const FrameEntry& e : fresh) {
            // One flag gathers all the comparisons, so a lost or repeated frame gives one failure
            // and not thousands. With last starting at -1, the first frame must have time 0.
            ordered = ordered && e.us == last + 1;
            last = e.us;
        }
        seen += fresh.size();
        (void)s->counters();
    }
    // A std::thread destroyed while still joinable ends the program, and the totals below need the
    // writer finished.
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(seen, static_cast<size_t>(kFrames));
    EXPECT_EQ(s->counters().frames, static_cast<size_t>(kFrames));
    // The first frame's round trip is 0 and must count too, so zero is a real measurement and not
    // a mark for none.
    EXPECT_EQ(s->counters().roundTrips.count, kFrames);
}

TEST(FrameLog, RecordsNothingWhileOff)
{
    FrameLog log;
    log.setEnabled(false);
    // While the log is off there is no session to record into, so whoever begins one has to expect
    // a null pointer.
    EXPECT_EQ(log.begin("off"), nullptr);
    EXPECT_TRUE(log.sessions().empty());
}

TEST(FrameLog, LinesNameTimePeerSummaryAndVerdict)
{
    // The session begins at 1000000 and the frame comes at 2500250, so the line must show the
    // difference, 1.500250 seconds, and not the clock's own reading.
    FrameLog log([] { return 1000000; });
    auto s = log.begin("download");
    FrameEntry e;
    e.us = 1000000 + 1500250;
    e.link = LinkKind::Config;
    e.direction = Direction::Event;
    e.verdict = Verdict::Timeout;
    e.limitMs = 1500;
    e.peer = {0x7F000003, 18801};
    // An event without bytes prints (no frame), and its mark is ! where a received frame has <.
    // Addresses are held with the first octet on top: 0x7F000003 prints as 127.0.0.3.
    EXPECT_EQ(frameLine(*s, e), "1.500250 config ! 127.0.0.3:18801 (no frame) : timeout (limit 1500 ms)");
    e.direction = Direction::Received;
    e.verdict = Verdict::Late;
    e.lateMs = 50;
    e.limitMs = 300;
    e.bytes = {0, 0, 0, 6, 0, 0, 0, 0};
    EXPECT_EQ(
        frameLine(*s, e),
        "1.500250 config < 127.0.0.3:18801 WriteConfig answer code=6 length=0 [8 bytes] : late by 50 ms "
        "(limit 300 ms)");
}

// The frames a run leaves in the log, what else is known about that run, and the hint expected
// from both. The text (none) stands for linkHint returning no value.
struct HintCase {
    const char* what;
    std::vector<FrameEntry> frames;
    HintContext context;
    std::string hint;
};

FrameEntry frame(int64_t us, LinkKind link, Direction d, Bytes bytes = {}, Verdict v = Verdict::Ok,
                 int limitMs = 0)
{
    FrameEntry e;
    e.us = us;
    e.link = link;
    e.direction = d;
    e.bytes = std::move(bytes);
    e.verdict = v;
    e.limitMs = limitMs;
    e.peer = {0x0A000009, 18801};
    e.local = {0, 10002};
    return e;
}

class Hint : public ::testing::TestWithParam<HintCase> {};

// Replays the case's frames into a fresh log. Its clock stands at 0, so the entry times are also
// times since the session began.
TEST_P(Hint, SaysWhatTheLogShows)
{
    const HintCase& c = GetParam();
    FrameLog log([] { return 0; });
    auto s = log.begin(c.what);
    for (const FrameEntry& e : c.frames)
        log.record(*s, e);
    EXPECT_EQ(linkHint(*s, c.context).value_or("(none)"), c.hint) << c.what;
}

// The type is the project's own, which the hint compares with the one the gateway reports in its
// device info reply.
HintContext serialRun(int type)
{
    HintContext c;
    c.deviceType = type;
    c.lineBaud = 19200;
    return c;
}

HintContext withSubnets()
{
    HintContext c;
    c.subnets = {{"eth1", 0x0A000105, 0x0A0001FF}, {"eth2", 0x0A000205, 0x0A0002FF}};
    return c;
}

HintContext at(int64_t nowUs)
{
    HintContext c;
    c.nowUs = nowUs;
    return c;
}

const Bytes kSearch{0, 0, 0, 3, 0, 0, 0, 0};

// The verdict of the same connect event picks the hint: Timeout points at address, cable and
// route, Closed at the port setting. The silent monitor's age is 7500000 - 1000000 us = 6.5 s. A
// device info byte is one above the type, so the reply 4 means type 3; the project says 0, and the
// mismatch is reported although the log ends with a timeout. In the success case the byte 1 means
// type 0, which matches, so nothing is said.
INSTANTIATE_TEST_SUITE_P(
    Failures, Hint,
    ::testing::Values(
        HintCase{"nobody answers a broadcast",
                 {frame(0, LinkKind::Search, Direction::Sent, kSearch),
                  frame(350000, LinkKind::Search, Direction::Event, {}, Verdict::Timeout, 350)},
                 withSubnets(),
                 "发出1个搜索请求，没有收到任何应答：请检查网线和网关电源，网关的应答发往本机UDP端口10002（如"
                 "有防火墙，请放行该端口）"
                 "；已搜索的子网：eth1 10.0.1.5（广播 10.0.1.255）、eth2 10.0.2.5（广播 "
                 "10.0.2.255），网关须与其中之一在同一子网"},
        HintCase{"every answer dropped",
                 {frame(0, LinkKind::Search, Direction::Sent, kSearch),
                  frame(10, LinkKind::Search, Direction::Received, searchAnswer(), Verdict::UnexpectedPeer)},
                 {},
                 "收到1个应答，但都未被采用（unexpected "
                 "peer）：应答须来自所问的地址和网关端口，且为完整的搜索应答"},
        HintCase{"a connect that timed out",
                 {frame(0, LinkKind::Config, Direction::Event, {}, Verdict::Timeout, 3000)},
                 {},
                 "TCP连接 10.0.0.9:18801 在3000 ms内没有建立（超时）：请检查网关地址、网线和路由"},
        HintCase{"a refused connect",
                 {frame(0, LinkKind::Config, Direction::Event, {}, Verdict::Closed, 3000)},
                 {},
                 "TCP连接 10.0.0.9:18801 被拒绝：该地址上没有程序在网关端口监听，请检查网关端口设置"},
        HintCase{"a monitor that fell silent",
                 {frame(0, LinkKind::Monitor, Direction::Sent, {0, 0, 0, 14}),
                  frame(1000000, LinkKind::Monitor, Direction::Received, Bytes(16, 0))},
                 at(7500000),
                 "最后一个监视数据报是6.5秒前收到的：网关已停止发送，或网络已断开"},
        HintCase{
            "a gateway of another type",
            {frame(0, LinkKind::Serial, Direction::Sent, serialFrame(0x01, {})),
             frame(50000, LinkKind::Serial, Direction::Received, serialFrame(0x01, {4, 0, 0, 0, 0, 0, 0, 0})),
             frame(60000, LinkKind::Serial, Direction::Sent, serialFrame(0x22, {})),
             frame(360000, LinkKind::Serial, Direction::Event, {}, Verdict::Timeout, 300)},
            serialRun(0),
            "网关报告其类型为DeviceType 3，而工程为DeviceType 0：请选择与网关相符的型号"},
        HintCase{"one slave only",
                 {frame(0, LinkKind::Serial, Direction::Sent, serialFrame(0x10, Bytes(13, 0))),
                  frame(50000, LinkKind::Serial, Direction::Received, serialFrame(0x90, {3, 0}))},
                 serialRun(1),
                 "网关拒绝了该请求（错误应答 E1=3 "
                 "E2=0）：该网关只支持一个Modbus从站，请让所有命令使用同一从站地址"},
        HintCase{"a success has nothing to say",
                 {frame(0, LinkKind::Serial, Direction::Sent, serialFrame(0x01, {})),
                  frame(50000, LinkKind::Serial, Direction::Received,
                        serialFrame(0x01, {1, 0, 0, 0, 0, 0, 0, 0}))},
                 serialRun(0),
                 "(none)"}));

}  // namespace
}  // namespace tk880::link
