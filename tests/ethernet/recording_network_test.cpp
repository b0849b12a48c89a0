// The recording network under the real sessions on the fake network: the verdicts a socket can
// give, and that recording leaves what the sessions send and when as it was.

#include "LinkFixtures.h"

#include "ethernet/RecordingNetwork.h"
#include "ethernet/SearchSession.h"
#include "ethernet/TransferSessions.h"

#include "link/FrameDecoder.h"

#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace tk880::test;
using link::Direction;
using link::Verdict;
using Ms = Clock::Ms;

constexpr uint16_t kPort = 28821;
const Endpoint kGateway{0x7F000002, kPort};

class RecordingTest : public ::testing::Test {
protected:
    EthernetSettings settings() const
    {
        EthernetSettings s;
        s.gatewayPort = kPort;
        s.localPort = 0;
        s.broadcastAddress = "127.255.255.255";
        return s;
    }
    EthernetTarget target() const
    {
        EthernetTarget t;
        t.targetAddress = "127.0.0.2";
        t.firmwareText = "1.0";
        return t;
    }
    std::vector<std::pair<Direction, Verdict>> verdicts() const
    {
        std::vector<std::pair<Direction, Verdict>> v;
        for (const link::FrameEntry& e : session->frames())
            v.emplace_back(e.direction, e.verdict);
        return v;
    }
    // Returns null when the current session has no entry with this verdict. The pointer leads to a
    // copy in frames_, so it stays usable while the session records more or is replaced.
    const link::FrameEntry* first(Verdict v) const
    {
        for (const link::FrameEntry& e : session->frames())
            if (e.verdict == v)
                return &frames_.emplace_back(e);
        return nullptr;
    }

    // Members are built in this order and depend on it: the fake network and the log read the
    // clock, and net takes the fake, the log and the session.
    FakeClock clock;
    FakeNetwork fake{clock};
    // Log time is the fake clock's milliseconds times 1000, so 12 ms reads as 12000 and moves only
    // when the fake clock does.
    link::FrameLog log{[this] { return int64_t{clock.now().count()} * 1000; }};
    std::shared_ptr<link::SessionLog> session = log.begin("test");
    RecordingNetwork net{fake, log, session, 28822};
    ScriptedPrompter prompter;
    // A deque keeps references to its elements valid when more are appended at the end, which a
    // vector would not; mutable lets the const first() add to it.
    mutable std::deque<link::FrameEntry> frames_;
};

TEST_F(RecordingTest, ADirectSearchRecordsTheRequestAndTheDecodedAnswer)
{
    answerSearches(fake, kGateway, GatewayAnswer{}.bytes(), Ms{12});
    SearchSession search(net, clock, settings());
    const SearchOutcome out = search.run(true, "127.0.0.2");
    ASSERT_EQ(out.found.size(), 1u);
    EXPECT_EQ(verdicts(), (std::vector<std::pair<Direction, Verdict>>{{Direction::Sent, Verdict::Ok},
                                                                      {Direction::Received, Verdict::Ok}}));
    const auto frames = session->frames();
    EXPECT_EQ(frames[0].link, link::LinkKind::Search);
    EXPECT_EQ(session->peerText(frames[1]), "127.0.0.2:28821");
    const link::DecodedFrame d = link::decodeFrame(frames[1].link, frames[1].direction,
                                                   frames[1].bytes.data(), frames[1].bytes.size());
    EXPECT_EQ(d.field("model"), "KV-610QT");
    EXPECT_EQ(d.field("ip"), "192.168.0.20");
    // The answer was delayed by Ms{12} on the fake clock, so the round trip can be compared
    // exactly.
    EXPECT_EQ(session->counters().roundTrips.maxMs, 12.0);
    // What went out is what the session sent: the fake saw the same bytes.
    ASSERT_EQ(fake.datagramsSent().size(), 1u);
    EXPECT_EQ(fake.datagramsSent()[0].bytes, frames[0].bytes);
}

TEST_F(RecordingTest, SearchVerdicts)
{
    // Silence: the three requests of a direct search, each a retry after the first, each wait
    // a timeout with its slice of the second.
    {
        SearchSession search(net, clock, settings());
        search.run(true, "127.0.0.2");
        const link::SessionCounters c = session->counters();
        EXPECT_EQ(c.frames, 3u);
        EXPECT_EQ(c.retries, 2u);
        EXPECT_EQ(c.timeouts, 3u);
        ASSERT_NE(first(Verdict::Timeout), nullptr);
        // The one second is split in whole milliseconds: requests leave at 0, 333 and 666, so the
        // first wait is limited to 333.
        EXPECT_EQ(first(Verdict::Timeout)->limitMs, 333);
    }
    // An answer from another port, a wrong code, a short one, one after the wait.
    struct Case {
        const char* what;
        Endpoint from;
        Bytes bytes;
        Ms delay;
        Verdict verdict;
    };
    GatewayAnswer wrongCode;
    wrongCode.code = 4;
    GatewayAnswer cut;
    // Twelve bytes is under the 16 that a search answer needs at least, so this one is cut inside
    // its header.
    cut.size = 12;
    for (const Case& c :
         {Case{
              "other port", {kGateway.address, 999}, GatewayAnswer{}.bytes(), Ms{5}, Verdict::UnexpectedPeer},
          Case{"wrong code", kGateway, wrongCode.bytes(), Ms{5}, Verdict::WrongCode},
          Case{"short", kGateway, cut.bytes(), Ms{5}, Verdict::Short}}) {
        // first() looks in the fixture's session, so each case puts a fresh one there; otherwise
        // entries of an earlier case could satisfy the check. The fixture's net was built with the
        // earlier session, hence a new recording network too.
        session = log.begin(c.what);
        RecordingNetwork n(fake, log, session, 28822);
        // The handler stays registered in the fake after this pass of the loop, so it holds its
        // own copy of the case.
        const Case k = c;
        fake.onDatagram(kGateway, [k](FakeNetwork& f, const FakeDatagram& d) {
            f.deliver(k.from, d.from.port, k.bytes, k.delay);
        });
        SearchSession search(n, clock, settings());
        search.run(true, "127.0.0.2");
        EXPECT_NE(first(c.verdict), nullptr) << c.what;
    }
}

TEST_F(RecordingTest, ABroadcastAnswerAfterTheTickIsLate)
{
    // The first tick's answer arrives 400 ms after its request, past the 350 ms wait.
    fake.onDatagram({0x7FFFFFFF, kPort}, [](FakeNetwork& f, const FakeDatagram& d) {
        f.deliver(kGateway, d.from.port, GatewayAnswer{}.bytes(), Ms{400});
    });
    SearchSession search(net, clock, settings());
    search.run(false, "");
    const link::FrameEntry* late = first(Verdict::Late);
    ASSERT_NE(late, nullptr);
    EXPECT_GT(late->lateMs, 0);
    EXPECT_GT(late->limitMs, 0);
}

TEST_F(RecordingTest, TransferVerdicts)
{
    struct Case {
        const char* what;
        std::function<void(FakeNetwork&)> gateway;
        Verdict verdict;
        // Zero means the limit is not compared; only the refused and silent cases state one.
        int limitMs;
    };
    const auto answer = [](uint32_t code) {
        // Length 8 after the 8-byte header matches the 16 bytes exactly, so the code is the only
        // thing wrong with this answer.
        Bytes b(16, 0);
        put32(b, 0, code);
        put32(b, 4, 8);
        return b;
    };
    for (const Case& c : std::vector<Case>{
             {"refused", [](FakeNetwork& f) { f.refuseOn(kGateway); }, Verdict::Closed, 3000},
             {"silent", [](FakeNetwork& f) { f.acceptOn(kGateway, [](FakeConnection&, const Bytes&) {}); },
              Verdict::Timeout, 1000},
             {"wrong code",
              [&](FakeNetwork& f) {
                  // This inner handler runs during upload(), after the outer lambda has returned.
                  // What it uses by reference is the answer helper, which lives until the test
                  // ends.
                  f.acceptOn(kGateway, [&](FakeConnection& k, const Bytes&) { k.reply(answer(6), Ms{10}); });
              },
              Verdict::WrongCode, 0},
             {"closed mid-answer",
              [&](FakeNetwork& f) {
                  f.acceptOn(kGateway, [&](FakeConnection& k, const Bytes&) {
                      Bytes a(100, 0);
                      put32(a, 0, 5);
                      // Announces 0x072C = 1836 body bytes, while only 92 follow the header. The
                      // close comes 10 ms after the data, so the receiver has a part of the answer
                      // when the connection ends, which makes it Short and not Timeout.
                      a[6] = 0x07, a[7] = 0x2C;
                      k.reply(a, Ms{10});
                      k.close(Ms{20});
                  });
              },
              Verdict::Short, 0},
         }) {
        // Each case has its own clock, network and log, so elapsed time, connection handlers and
        // entries do not carry over to the next.
        FakeClock clk;
        FakeNetwork f(clk);
        c.gateway(f);
        link::FrameLog l([&] { return int64_t{clk.now().count()} * 1000; });
        auto s = l.begin(c.what);
        RecordingNetwork n(f, l, s, 28822);
        UploadSession upload(n, clk, settings(), prompter);
        EXPECT_FALSE(upload.upload(target()).ok) << c.what;
        bool seen = false;
        // Other entries may surround the expected one, so the whole session is searched, and every
        // entry with the verdict must carry the stated limit.
        for (const link::FrameEntry& e : s->frames())
            if (e.verdict == c.verdict) {
                seen = true;
                if (c.limitMs) {
                    EXPECT_EQ(e.limitMs, c.limitMs) << c.what;
                }
            }
        EXPECT_TRUE(seen) << c.what;
    }
}

TEST_F(RecordingTest, ANullSessionHandsOutTheInnerSockets)
{
    // With no session the search must still find the gateway through the wrapper, while the
    // fixture's session, which belongs to the same log, stays at zero frames.
    RecordingNetwork off(fake, log, nullptr, 28822);
    answerSearches(fake, kGateway, GatewayAnswer{}.bytes());
    SearchSession search(off, clock, settings());
    EXPECT_EQ(search.run(true, "127.0.0.2").found.size(), 1u);
    EXPECT_EQ(session->frameCount(), 0u);
}

}  // namespace
}  // namespace tk880
