// The exchange procedure's timing, on a scripted line and a fake clock.

#include "SerialLinkTest.h"

#include "serial/SerialExchange.h"
#include "serial/SerialJudge.h"

// The tables of this file are laid out by hand, one case or row a line.
// clang-format off

namespace tk880::serial {
namespace {

// A scripted line answers each request with bytes due at set times, and a fake clock moves while
// the exchange waits, so elapsed times can be compared exactly. The TimingCase rows pin down the
// polled exchange() and its variants; the FastCase rows pin down exchangeFast(), which stops as
// soon as a length function finds the reply whole. The single tests around the tables cover stale
// bytes, early replies, full buffers, a cancelled clock and refused writes.
const Bytes kAck = hex("03 00 03");
// Eleven bytes: the code 01, L = 8, eight data bytes and the checksum, 01 + 08 + 01 = 0a.
const Bytes kInfo = hex("01 08 01 00 00 00 00 00 00 00 0a");

struct TimingCase {
    const char* what;
    ExchangeVariant variant;
    // This also picks the buffer: the test pairs kPacketLimit with the packet buffer and other
    // limits with the reply buffer.
    Ms limit;
    std::vector<Arrival> arrivals;
    bool replied;
    Ms elapsed;  // on the fake clock, from the write to the end of the exchange
};

class ExchangeTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ExchangeTiming, ReadsAReplyThatStartsInTimeAndNoLater)
{
    const TimingCase& c = GetParam();
    FakeClock clock;
    FakeSerialLine line(clock, [&](const Bytes&) { return c.arrivals; });
    const size_t capacity = c.limit == kPacketLimit ? kPacketBufferSize : kReplyBufferSize;
    const ExchangeResult r = exchange(line, clock, hex("03 0e 00"), c.limit, capacity, c.variant);
    EXPECT_EQ(r.ok(), c.replied) << c.what;
    EXPECT_EQ(clock.now(), c.elapsed) << c.what;
    if (c.replied) {
        Bytes whole;
        // The parts are joined in the order of the row, so an exchange that returns only the first
        // part of a split reply fails here.
        for (const Arrival& a : c.arrivals)
            whole.insert(whole.end(), a.bytes.begin(), a.bytes.end());
        EXPECT_EQ(r.reply, whole) << c.what;
    }
    // One clear per exchange, timeouts included. A second one after the write could throw away an
    // answer that came early.
    EXPECT_EQ(line.clears, 1);
}

// In the Poll rows a short reply at 10 ms is found by the count at 50 ms, read after the step to
// 100 ms and settled at 150 ms; 17 bytes skip the settle step and end at 100 ms. DeviceInfo ends
// at the step that finds the bytes, so 10 ms gives 50 ms, and 280 ms gives 300 ms instead of 400
// ms. With kReplyLimit both give up at 350 ms.
INSTANTIATE_TEST_SUITE_P(
    Replies, ExchangeTiming,
    ::testing::Values(
        // The count is taken, then 50 ms pass: a reply seen at 300 ms is read after the poll at
        // 350 ms, plus the settle step for a short reply.
        TimingCase{"reply at 280 ms", ExchangeVariant::Poll, kReplyLimit, {{280ms, kAck}}, true, 400ms},
        TimingCase{"reply at 350 ms", ExchangeVariant::Poll, kReplyLimit, {{350ms, kAck}}, false, 350ms},
        TimingCase{"no reply", ExchangeVariant::Poll, kReplyLimit, {}, false, 350ms},
        TimingCase{"quick short reply", ExchangeVariant::Poll, kReplyLimit, {{10ms, kAck}}, true, 150ms},
        TimingCase{"quick long reply needs no settle step", ExchangeVariant::Poll, kReplyLimit,
                   {{10ms, Bytes(17, 0x04)}}, true, 100ms},
        TimingCase{"short reply in two parts is read whole", ExchangeVariant::Poll, kReplyLimit,
                   {{10ms, hex("03")}, {90ms, hex("00 03")}}, true, 150ms},
        TimingCase{"packet at 980 ms", ExchangeVariant::Poll, kPacketLimit, {{980ms, Bytes(30, 0x16)}}, true, 1050ms},
        TimingCase{"packet at 1050 ms", ExchangeVariant::Poll, kPacketLimit, {{1050ms, Bytes(30, 0x16)}}, false, 1050ms},
        TimingCase{"device information, quick", ExchangeVariant::DeviceInfo, kReplyLimit, {{10ms, kInfo}}, true, 50ms},
        TimingCase{"device information at 280 ms", ExchangeVariant::DeviceInfo, kReplyLimit, {{280ms, kInfo}}, true, 300ms},
        TimingCase{"device information at 360 ms", ExchangeVariant::DeviceInfo, kReplyLimit, {{360ms, kInfo}}, false, 350ms}));

TEST(Exchange, LeftoverBytesAreDroppedBeforeTheReply)
{
    FakeClock clock;
    FakeSerialLine line(clock, [](const Bytes&) { return std::vector<Arrival>{{20ms, kAck}}; });
    // A well-formed error frame (90 + 02 + 01 = 93) waits in the queue before the request goes
    // out. If it were kept, it would stand in front of the ack and could be judged as the answer
    // to this request.
    line.queueNow(hex("90 02 01 00 93"));
    const ExchangeResult r = exchange(line, clock, hex("03 0e 00"), kReplyLimit, kReplyBufferSize);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.reply, kAck);
}

TEST(Exchange, TakeQueuedKeepsAnEarlyReplyAndSkipsThePolling)
{
    FakeClock clock;
    // Two bytes are there as soon as the request is written and the last comes at 30 ms, so the
    // one step to 50 ms is enough to collect the whole ack.
    FakeSerialLine line(clock, [](const Bytes&) { return std::vector<Arrival>{{0ms, hex("14 00")}, {30ms, hex("14")}}; });
    const ExchangeResult r =
        exchange(line, clock, hex("14 03 00 55 aa 16"), kReplyLimit, kReplyBufferSize, ExchangeVariant::TakeQueued);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.reply, hex("14 00 14"));
    EXPECT_EQ(clock.now(), 50ms) << "only the settle step";
}

TEST(Exchange, AnEarlyReplyIsKeptInEveryVariant)
{
    for (ExchangeVariant v : {ExchangeVariant::Poll, ExchangeVariant::DeviceInfo}) {
        // Each variant needs its own clock, because the check below counts from zero; a shared one
        // would stand at 100 ms after the second round.
        FakeClock clock;
        FakeSerialLine line(clock, [](const Bytes&) { return std::vector<Arrival>{{0ms, kInfo}}; });
        const ExchangeResult r = exchange(line, clock, hex("01 00 01"), kReplyLimit, kReplyBufferSize, v);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.reply, kInfo);
        // Bytes already queued after the write cost one step of 50 ms, even in Poll, where a short
        // reply at 10 ms takes 150 ms.
        EXPECT_EQ(clock.now(), 50ms);
    }
}

TEST(Exchange, ReadsNoMoreThanTheBufferHolds)
{
    FakeClock clock;
    FakeSerialLine line(clock, [](const Bytes&) { return std::vector<Arrival>{{10ms, Bytes(40, 0x04)}}; });
    const ExchangeResult r = exchange(line, clock, hex("04 01 00 05"), kReplyLimit, kReplyBufferSize);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.reply.size(), kReplyBufferSize);
    EXPECT_EQ(line.queued(), 40 - kReplyBufferSize) << "the rest stays queued";
    // The line itself is kept, so the unread rest of the 40 bytes is still queued when the second
    // request starts; only the answer changes.
    line.setResponder([](const Bytes&) { return std::vector<Arrival>{{10ms, kAck}}; });
    const ExchangeResult next = exchange(line, clock, hex("03 0e 00"), kReplyLimit, kReplyBufferSize);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.reply, kAck) << "and the next exchange drops it before its request";
}

TEST(Exchange, CancelledClockStopsAndARefusedWriteTimesOut)
{
    FakeClock clock;
    FakeSerialLine line(clock);
    clock.cancel();
    EXPECT_EQ(exchange(line, clock, kAck, kReplyLimit, kReplyBufferSize).status, ExchangeResult::Status::Stopped);

    // The first clock stays cancelled and would end this exchange as Stopped, so the refused write
    // gets a clock of its own.
    FakeClock clock2;
    FakeSerialLine refusing(clock2);
    refusing.refuseWrites = true;
    EXPECT_EQ(exchange(refusing, clock2, kAck, kReplyLimit, kReplyBufferSize).status,
              ExchangeResult::Status::Timeout);
}

// The fast exchange on the same fake clock: each reply is read the moment it is whole.
struct FastCase {
    const char* what;
    Ms limit;
    std::vector<Arrival> arrivals;
    // Reply means only that bytes were read. Whether they form a valid frame is left to the
    // judges, so a broken reply has this status too.
    ExchangeResult::Status status;
    size_t bytes;  // how many of the arrived bytes are read
    Ms elapsed;
};

class FastExchange : public ::testing::TestWithParam<FastCase> {};

TEST_P(FastExchange, ReadsEachReplyAsSoonAsItIsWhole)
{
    const FastCase& c = GetParam();
    FakeClock clock;
    FakeSerialLine line(clock, [&](const Bytes&) { return c.arrivals; });
    const size_t capacity = c.limit == kPacketLimit ? kPacketBufferSize : kReplyBufferSize;
    // The length function sees the bytes read so far and is asked as for DeviceType 0. The byte
    // gap ends the reading when the length stays unknown or the frame never fills.
    const FastReading reading{[](const uint8_t* r, size_t n) { return uploadReplyLength(r, n, 0); },
                              fastByteGap(kLineBaud)};
    // The request is the same in each row although the replies carry other codes: the responder
    // ignores it, and the exchange does not match the codes.
    const ExchangeResult r = exchangeFast(line, clock, hex("04 01 00 05"), c.limit, capacity, reading);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(clock.now(), c.elapsed) << c.what;
    Bytes whole;
    for (const Arrival& a : c.arrivals)
        whole.insert(whole.end(), a.bytes.begin(), a.bytes.end());
    // The smaller of the two sizes is taken because resize() would otherwise pad a short arrival
    // with zeros.
    whole.resize(std::min(whole.size(), c.bytes));
    // On a timeout the reply has to be empty, not a partial read.
    EXPECT_EQ(r.reply, r.ok() ? whole : Bytes{}) << c.what;
}

// L = 3 gives a frame of 3 + 3 = 6 bytes: code, L, three data bytes and the checksum, 15 + 03 + 07
// = 1f.
const Bytes kCount = hex("15 03 00 00 07 1f");
// Fifteen bytes plus the computed checksum make 16, which agrees with L = 0x0d: 13 + 3.
const Bytes kPacket = [] {
    Bytes p = hex("16 0d 00 00 05 03 00 64 00 0a 00 1a 00 00 00");
    p.push_back(checksum(p.data(), p.size()));
    return p;
}();

// The limit applies to the first byte and is inclusive: 300 ms still counts, 301 ms does not. A
// reply that stops at 7 ms ends at 28 ms, when the 20 ms gap has been exceeded by one tick. A full
// buffer ends the reading at once, without the gap, and bytes that arrive together with a whole
// frame are returned with it.
INSTANTIATE_TEST_SUITE_P(
    Replies, FastExchange,
    ::testing::Values(
        FastCase{"whole at once", kReplyLimit, {{7ms, kCount}}, ExchangeResult::Status::Reply, 6, 7ms},
        FastCase{"in two parts",
                 kReplyLimit,
                 {{7ms, hex("15 03 00")}, {9ms, hex("00 07 1f")}},
                 ExchangeResult::Status::Reply,
                 6,
                 9ms},
        FastCase{
            "first byte at 300 ms", kReplyLimit, {{300ms, kCount}}, ExchangeResult::Status::Reply, 6, 300ms},
        FastCase{"first byte at 301 ms",
                 kReplyLimit,
                 {{301ms, kCount}},
                 ExchangeResult::Status::Timeout,
                 0,
                 301ms},
        FastCase{"no reply", kReplyLimit, {}, ExchangeResult::Status::Timeout, 0, 301ms},
        FastCase{"packet whole by its L",
                 kPacketLimit,
                 {{5ms, Bytes(kPacket.begin(), kPacket.begin() + 2)},
                  {12ms, Bytes(kPacket.begin() + 2, kPacket.end())}},
                 ExchangeResult::Status::Reply,
                 16,
                 12ms},
        FastCase{"packet at 1000 ms",
                 kPacketLimit,
                 {{1000ms, kPacket}},
                 ExchangeResult::Status::Reply,
                 16,
                 1000ms},
        // The bytes stop midway: after the gap the reply is judged as it came, as the grid
        // judges what it found.
        FastCase{
            "stops midway", kReplyLimit, {{7ms, hex("15 03 00")}}, ExchangeResult::Status::Reply, 3, 28ms},
        // A frame of the other form is read to its own end, as far as the grid reads it.
        FastCase{"long block while DeviceType 0",
                 kReplyLimit,
                 {{7ms, hex("04 17 00 00 00 00 00 00 00 00 00 00 00 00")},
                  {12ms, hex("00 00 00 00 00 00 00 00 00 00 00 1b")}},
                 ExchangeResult::Status::Reply,
                 26,
                 12ms},
        FastCase{"a code no judge knows",
                 kReplyLimit,
                 {{7ms, hex("77 01 02")}},
                 ExchangeResult::Status::Reply,
                 3,
                 28ms},
        FastCase{"more than the frame",
                 kReplyLimit,
                 {{7ms, hex("15 03 00 00 07 1f 99")}},
                 ExchangeResult::Status::Reply,
                 7,
                 7ms},
        FastCase{"more than the buffer",
                 kReplyLimit,
                 {{7ms, Bytes(40, 0x77)}},
                 ExchangeResult::Status::Reply,
                 kReplyBufferSize,
                 7ms}));

TEST(FastExchange, ByteGapIsFourCharactersAndNeverUnder20Ms)
{
    // Four characters of ten bits are 40 bits: 40 / 1200 s is 33.3 ms and 40 / 300 s is 133.3 ms,
    // both rounded up. At kLineBaud the result would be under the floor, so 20 ms holds.
    EXPECT_EQ(fastByteGap(kLineBaud), 20ms);
    EXPECT_EQ(fastByteGap(1200), 34ms);  // 33.3 ms rounded up
    EXPECT_EQ(fastByteGap(300), 134ms);
}

TEST(FastExchange, DropsLeftoversAndStopsOnCancel)
{
    FakeClock clock;
    FakeSerialLine line(clock, [](const Bytes&) { return std::vector<Arrival>{{20ms, kAck}}; });
    line.queueNow(hex("90 02 01 00 93"));
    const FastReading reading{[](const uint8_t* r, size_t n) { return downloadReplyLength(r, n); }, 20ms};
    const ExchangeResult r =
        exchangeFast(line, clock, hex("03 0e 00"), kReplyLimit, kReplyBufferSize, reading);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.reply, kAck);
    // The exchange ends with the ack's arrival, so neither the leftover frame nor a byte gap has
    // cost any time.
    EXPECT_EQ(clock.now(), 20ms);

    // Cancelling after a good exchange shows that the clock is looked at anew on each call.
    clock.cancel();
    EXPECT_EQ(exchangeFast(line, clock, kAck, kReplyLimit, kReplyBufferSize, reading).status,
              ExchangeResult::Status::Stopped);
}

}  // namespace
}  // namespace tk880::serial
// clang-format on
