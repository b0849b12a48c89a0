// The recording serial line under the real exchange: each way a reply can fail gives its verdict.

#include "serial/RecordingLine.h"
#include "serial/SerialExchange.h"

#include "link/FrameDecoder.h"

#include "support/FakeSerialLine.h"

#include <gtest/gtest.h>

namespace tk880::serial {
namespace {

using link::Direction;
using link::Verdict;
using test::Arrival;
using test::SerialBytes;
using Ms = std::chrono::milliseconds;

// Appends the low eight bits of the byte sum, so the frame ends in a checksum the receiver can
// recompute. The bytes 30 02 01 02 add up to 35 hex, which becomes the fifth byte. The argument is
// taken by value, so the caller's bytes stay as they were.
SerialBytes withSum(SerialBytes f)
{
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(static_cast<uint8_t>(sum));
    return f;
}

// One scripted reply to the first request, with the log entries it must leave behind.
struct LineCase {
    const char* what;
    std::vector<Arrival> reply;  // to the first request
    // What the log holds after the first exchange and a second request: verdicts in order.
    std::vector<std::pair<Direction, Verdict>> expected;
    // Compared only for frames with the verdict Late, so the other cases leave it at 0.
    int lateMs = 0;
};

class Recording : public ::testing::TestWithParam<LineCase> {};

TEST_P(Recording, GivesEachReplyItsVerdict)
{
    const LineCase& c = GetParam();
    FakeClock clock;
    // The log stamps entries in microseconds while the fake clock counts milliseconds, hence the
    // factor 1000. Both read the same clock, so the stamps line up with the exchange's own limits.
    link::FrameLog log([&] { return int64_t{clock.now().count()} * 1000; });
    auto session = log.begin("serial-upload", "/dev/pts/9");
    bool first = true;
    // Only the first request gets the scripted reply; later ones meet silence. The flag is
    // captured by reference because the line calls this function once per request.
    test::FakeSerialLine fake(clock, [&](const SerialBytes&) {
        if (!first)
            return std::vector<Arrival>{};
        first = false;
        return c.reply;
    });
    {
        // The inner block ends the recording line's life before the log is read below. The other
        // test calls finish() at that point instead.
        RecordingLine line(fake, log, session);
        const SerialBytes request = withSum({kReadCommandCount, 1, 0});
        exchange(line, clock, request, kReplyLimit, kReplyBufferSize);
        // An unanswered first exchange returns at 350 ms, so this step puts the second request at
        // 850 ms. A reply due at 360 ms is by then waiting on the line and is found by the second
        // exchange's drain.
        clock.advance(Ms{500});
        // The next request drains whatever came too late.
        exchange(line, clock, withSum({kReadDeviceInfo, 0}), kReplyLimit, kReplyBufferSize);
    }
    std::vector<std::pair<Direction, Verdict>> seen;
    // Only events after 600 ms are dropped. A first timeout is stamped well before that, while the
    // second request goes out at 650 ms at the earliest, after a reply read at 150 ms, and times
    // out later still. Sent and received frames are kept whatever their time.
    for (const link::FrameEntry& e : session->frames())
        if (!(e.direction == Direction::Event && e.us > 600000))  // the second request's own silence
            seen.emplace_back(e.direction, e.verdict);
    // The vectors are compared whole, so a missing, additional or reordered entry fails the case.
    EXPECT_EQ(seen, c.expected) << c.what;
    for (const link::FrameEntry& e : session->frames())
        if (e.verdict == Verdict::Late) {
            EXPECT_EQ(e.limitMs, 300) << c.what;
            EXPECT_EQ(e.lateMs, c.lateMs) << c.what;
        }
}

// A well-formed reply of six bytes: code, length 3, three data bytes and the sum. The cases below
// cut it at byte 3 or 4 to make pieces and a short frame.
const SerialBytes kCount = withSum({kReadCommandCount, 3, 0, 0, 5});

// Flipping the lowest bit shifts the sum by one, so it cannot match, while code and length stay
// right. The checksum is then the one thing wrong with the frame.
SerialBytes badSum()
{
    SerialBytes b = kCount;
    b.back() ^= 0x01;
    return b;
}

// Arrival times count from the request. The two pieces come 20 ms apart, within the 100 ms settle
// interval, and so join into one frame. The frame with another code carries a correct sum, so the
// verdict can come only from its code.
INSTANTIATE_TEST_SUITE_P(Replies, Recording,
                         ::testing::Values(LineCase{"a reply in time",
                                                    {{Ms{40}, kCount}},
                                                    {{Direction::Sent, Verdict::Ok},
                                                     {Direction::Received, Verdict::Ok},
                                                     {Direction::Sent, Verdict::Ok}}},
                                           LineCase{"a reply in two pieces is one frame",
                                                    {{Ms{40}, {kCount.begin(), kCount.begin() + 3}},
                                                     {Ms{60}, {kCount.begin() + 3, kCount.end()}}},
                                                    {{Direction::Sent, Verdict::Ok},
                                                     {Direction::Received, Verdict::Ok},
                                                     {Direction::Sent, Verdict::Ok}}},
                                           LineCase{"silence",
                                                    {},
                                                    {{Direction::Sent, Verdict::Ok},
                                                     {Direction::Event, Verdict::Timeout},
                                                     {Direction::Sent, Verdict::Ok}}},
                                           LineCase{"a reply after the limit",
                                                    {{Ms{360}, kCount}},
                                                    {{Direction::Sent, Verdict::Ok},
                                                     {Direction::Event, Verdict::Timeout},
                                                     {Direction::Received, Verdict::Late},
                                                     {Direction::Sent, Verdict::Ok}},
                                                    // seen at the drain 850 ms after the request, 300 allowed
                                                    550},
                                           LineCase{"a bad checksum",
                                                    {{Ms{40}, badSum()}},
                                                    {{Direction::Sent, Verdict::Ok},
                                                     {Direction::Received, Verdict::BadChecksum},
                                                     {Direction::Sent, Verdict::Ok}}},
                                           LineCase{"another code",
                                                    {{Ms{40}, withSum({kReadModbusParams, 0})}},
                                                    {{Direction::Sent, Verdict::Ok},
                                                     {Direction::Received, Verdict::WrongCode},
                                                     {Direction::Sent, Verdict::Ok}}},
                                           LineCase{"a reply that stops short",
                                                    {{Ms{40}, {kCount.begin(), kCount.begin() + 4}}},
                                                    {{Direction::Sent, Verdict::Ok},
                                                     {Direction::Received, Verdict::Short},
                                                     {Direction::Sent, Verdict::Ok}}}));

// Every request here gets a damaged reply, so both exchanges end in a checksum error and neither
// in a timeout. Two frames sent and two received make the four counted.
TEST(RecordingLine, CountsChecksumErrorsRetriesAndTheRoundTrip)
{
    FakeClock clock;
    link::FrameLog log([&] { return int64_t{clock.now().count()} * 1000; });
    auto session = log.begin("serial-download", "/dev/pts/9");
    const SerialBytes damaged = badSum();
    test::FakeSerialLine fake(clock, [&](const SerialBytes&) {
        return std::vector<Arrival>{{Ms{40}, damaged}};
    });
    RecordingLine line(fake, log, session);
    const SerialBytes request = withSum({kReadCommandCount, 1, 0});
    // The request is identical both times, and the second sending is what the log counts as the
    // one retry.
    for (int i = 0; i < 2; ++i)
        exchange(line, clock, request, kReplyLimit, kReplyBufferSize);
    // Closes the recording before the counters are read, as the last exchange has no later request
    // to follow it.
    line.finish();
    const link::SessionCounters c = session->counters();
    EXPECT_EQ(c.frames, 4u);
    EXPECT_EQ(c.checksumErrors, 2u);
    EXPECT_EQ(c.retries, 1u);
    EXPECT_EQ(c.timeouts, 0u);
    ASSERT_EQ(c.roundTrips.count, 2);
    // The round trip ends when the exchange takes the reply: seen at 50 ms on its poll grid,
    // read whole one settle interval later.
    EXPECT_DOUBLE_EQ(c.roundTrips.medianMs, 150.0);
    // Entry 0 is the first request, so entry 1 is the first damaged reply.
    const auto frames = session->frames();
    EXPECT_EQ(session->peerText(frames[1]), "/dev/pts/9");
    // The log keeps the bytes as they arrived, wrong sum included, so decoding them again still
    // finds the checksum error.
    const auto decoded = link::decodeFrame(link::LinkKind::Serial, Direction::Received,
                                           frames[1].bytes.data(), frames[1].bytes.size());
    EXPECT_EQ(decoded.checksumOk, false);
}

}  // namespace
}  // namespace tk880::serial
