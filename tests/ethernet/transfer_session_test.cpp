/*
 * Runs whole configuration downloads and uploads against a scripted in-memory gateway and checks
 * the bytes sent, the messages shown and the time each step takes. A session test first scripts
 * the peer on the FakeNetwork, because the script has to be in place when the session connects,
 * and then makes one blocking call. Network and session work on the same FakeClock, so reply
 * delays, timeouts and pauses add up on one time line and can be compared to the millisecond.
 * Dialog messages end up in the ScriptedPrompter, status texts with their time in the StatusLog.
 * The tests that run a table of cases build a new clock, network and session for each row, so
 * neither time nor script carries over.
 */
#include "EthernetFixtures.h"
#include "LinkFixtures.h"

#include "ethernet/ImageDecoder.h"
#include "ethernet/TransferSessions.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace tk880::test;
using Ms = Clock::Ms;

constexpr uint16_t kPort = 28811;
const Endpoint kGateway{0x7F000002, kPort};

// Records each status text with the moment it was reported. `clock` has to be set before the first
// status() call, and to the clock the session runs on, or the times mean nothing.
struct StatusLog : StatusObserver {
    std::vector<std::pair<std::string, Ms>> seen;
    Clock* clock = nullptr;
    void status(const std::string& t) override { seen.emplace_back(t, clock->now()); }
};

// A 16-byte answer: the code, body length 8 and eight zero bytes. Code 6 accepts a write; the
// failure tests pass 5 as a refusal.
Bytes writeAnswer(uint32_t code)
{
    Bytes b(16, 0);
    put32(b, 0, code);
    put32(b, 4, 8);
    return b;
}

// A read answer of the fixed layout: code 5, body length 1836, bytes 8.. left zero.
Bytes fixedReadAnswer()
{
    Bytes b(1844, 0);
    put32(b, 0, 5);
    put32(b, 4, 1836);
    b[9] = 0x20;  // InputBytes 32
    return b;
}

class TransferTest : public ::testing::Test {
protected:
    // All members exist once this body runs, so the log can point at the clock that `net` was
    // built with.
    TransferTest() { log.clock = &clock; }
    EthernetSettings settings()
    {
        EthernetSettings s;
        s.gatewayPort = kPort;
        s.restartSignature = "SIGNATUR";
        return s;
    }
    EthernetTarget target(const std::string& firmware = "1.0")
    {
        EthernetTarget t;
        t.targetAddress = "127.0.0.2";
        t.firmwareText = firmware;
        return t;
    }

    // Declared before `net`, which is initialised from it; members are built in this order.
    FakeClock clock;
    FakeNetwork net{clock};
    ScriptedPrompter prompter;
    StatusLog log;
};

TEST_F(TransferTest, AcceptedDownloadSendsTheImageOnceAndKeepsTheConnectionForTheRestart)
{
    net.acceptOn(kGateway, [](FakeConnection& c, const Bytes& sent) {
        // Only a frame of exactly 1844 bytes is accepted. An image of another size would get no
        // answer and the download would time out.
        if (sent.size() == 1844)
            c.reply(writeAnswer(6), Ms{40});
    });
    auto state = downloadState(ModelChoice::Kvs600qt);
    DownloadSession session(net, clock, settings(), prompter, &log);
    ASSERT_TRUE(session.download(*state, target()));
    EXPECT_TRUE(session.downloaded());
    EXPECT_TRUE(prompter.shown.empty());
    // Only the first receive timeout is pinned, later ones are left open; the send timeout must
    // have been set exactly once.
    EXPECT_EQ(net.receiveTimeouts.front(), Ms{1500});
    EXPECT_EQ(net.sendTimeouts, std::vector<Ms>{Ms{1500}});
    const auto& conn = *net.connections().at(0);
    ASSERT_EQ(conn.received().size(), 1u);
    // 0x072C is 1836, the 1844 bytes of the frame less its 8-byte header.
    EXPECT_EQ(hex(conn.received()[0], 8), "00 00 00 06 00 00 07 2C");
    // Blank status, 200 ms, the success text, then 500 ms before the dialog is free again.
    ASSERT_EQ(log.seen.size(), 2u);
    // 40 ms is the delay of the scripted reply. The success text follows at 40 + 200 = 240 ms, and
    // the call returns at 240 + 500 = 740 ms.
    EXPECT_EQ(log.seen[0], (std::pair<std::string, Ms>{"", Ms{40}}));
    EXPECT_EQ(log.seen[1], (std::pair<std::string, Ms>{"下载配置已成功完成!", Ms{240}}));
    EXPECT_EQ(clock.now(), Ms{740});

    // `conn` is still the first connection, so its count going from one frame to two shows that
    // the restart used the connection the download left open.
    ASSERT_TRUE(session.sendRestart());
    ASSERT_EQ(conn.received().size(), 2u);
    const Bytes& restart = conn.received()[1];
    // Stops the test on a wrong size, since begin() + 8 below needs a frame of at least 8 bytes.
    ASSERT_EQ(restart.size(), 16u);
    EXPECT_EQ(hex(restart, 8), "00 00 00 0A 00 00 00 08");
    EXPECT_EQ(std::string(restart.begin() + 8, restart.end()), "SIGNATUR");
    // A successful download leaves the connection open, so it takes this call to end it.
    session.close();
    EXPECT_TRUE(conn.clientClosed());
}

TEST_F(TransferTest, DownloadFailuresShowTheirMessageAndCloseTheConnection)
{
    struct Case {
        const char* name;
        std::function<void(FakeNetwork&)> gateway;
        const char* message;  // nullptr: nothing shown
        Ms took;
    };
    // The rows keep only a pointer to this text, so the string has to live until the loop below is
    // done. It is expected wherever the send was accepted but no whole answer came in time.
    const std::string unanswered = std::string(kWriteFailedText) + "\n" + kMayHoldImageText;
    const std::vector<Case> cases = {
        {"silent", [](FakeNetwork& n) { n.acceptOn(kGateway, [](FakeConnection&, const Bytes&) {}); },
         unanswered.c_str(), Ms{1500}},
        {"wrong code",
         [](FakeNetwork& n) {
             // A complete answer with code 5 instead of 6 is judged at once, hence 0 ms and the
             // short refusal text.
             n.acceptOn(kGateway, [](FakeConnection& c, const Bytes&) { c.reply(writeAnswer(5)); });
         },
         "写入失败!", Ms{0}},
        {"closes",
         [](FakeNetwork& n) {
             n.acceptOn(kGateway, [](FakeConnection& c, const Bytes&) { c.close(Ms{10}); });
         },
         unanswered.c_str(), Ms{10}},
        {"split refusal",
         [](FakeNetwork& n) {
             n.acceptOn(kGateway, [](FakeConnection& c, const Bytes&) {
                 const Bytes a = writeAnswer(5);
                 // The cut falls inside the 4-byte code. Both delays count from the same moment,
                 // so the refusal shows at 30 ms, not at 10 or 40.
                 c.reply(Bytes(a.begin(), a.begin() + 2), Ms{10});
                 c.reply(Bytes(a.begin() + 2, a.end()), Ms{30});
             });
         },
         "写入失败!", Ms{30}},
        // The answer would come after the whole exchange's limit: it is not waited for.
        {"drained just before the limit",
         [](FakeNetwork& n) {
             // The bytes leave 100 ms before the limit and the answer needs 500 ms more. A full
             // 1500 ms wait after the drain would find it; the limit ends the exchange first.
             n.sendDrain = kExchangeLimit - Ms{100};
             n.acceptOn(kGateway, [](FakeConnection& c, const Bytes&) { c.reply(writeAnswer(6), Ms{500}); });
         },
         unanswered.c_str(), kExchangeLimit},
        {"send queue never drains",
         [](FakeNetwork& n) {
             // Has to stay longer than kExchangeLimit, so that the limit and not the drain ends
             // this row.
             n.sendDrain = Ms{60000};
             n.acceptOn(kGateway, [](FakeConnection& c, const Bytes&) { c.reply(writeAnswer(6)); });
         },
         unanswered.c_str(), kExchangeLimit},
        {"refused", [](FakeNetwork& n) { n.refuseOn(kGateway); }, "连接失败,请确认IP地址和端口号是否正确!",
         Ms{0}},
        {"unreachable", [](FakeNetwork&) {}, "连接失败,请确认IP地址和端口号是否正确!", Ms{3000}},
        {"options",
         [](FakeNetwork& n) {
             // Socket options that cannot be set end the download without any message, which the
             // null below stands for.
             n.failOptions = true;
             n.acceptOn(kGateway, [](FakeConnection&, const Bytes&) {});
         },
         nullptr, Ms{0}},
        {"send",
         [](FakeNetwork& n) {
             // A send that fails outright has its own message, without the addition that the
             // gateway may hold the image.
             n.failSend = true;
             n.acceptOn(kGateway, [](FakeConnection&, const Bytes&) {});
         },
         "写入配置失败,请确认IP地址和端口号是否正确!", Ms{0}},
    };
    for (const Case& c : cases) {
        // Rows use their own clock instead of the fixture's, so `took` counts from zero.
        FakeClock clk;
        FakeNetwork n{clk};
        // Must run before download(), which connects straight away.
        c.gateway(n);
        ScriptedPrompter p;
        auto state = downloadState(ModelChoice::Kvs600qt);
        DownloadSession session(n, clk, settings(), p);
        EXPECT_FALSE(session.download(*state, target())) << c.name;
        EXPECT_FALSE(session.downloaded()) << c.name;
        EXPECT_FALSE(session.connected()) << c.name;
        // The whole list is compared, so a second message, or any message in a silent row, fails
        // too.
        EXPECT_EQ(p.shown, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(clk.now(), c.took) << c.name;
        // Passes without a check for a row that leaves no connection in the list.
        for (const auto& conn : n.connections())
            EXPECT_TRUE(conn->clientClosed()) << c.name;
        // After a failed download there is no connection to carry a restart, and the call has to
        // say so rather than connect again.
        EXPECT_FALSE(session.sendRestart()) << c.name;
    }
}

TEST_F(TransferTest, AWriteAnswerInPiecesIsReadToItsLengthAndAccepted)
{
    // TCP may deliver the 16 bytes in any cut; an answer whose header says it has no body is
    // whole at 8 bytes and is not waited on.
    struct Case {
        const char* name;
        // Offsets at which one piece ends and the next begins. The last piece runs to the end of
        // the answer, so n cuts make n + 1 pieces.
        std::vector<size_t> cuts;
        Bytes answer;
        Ms done;  // when the success text shows
    };
    // Only the code is set. The body length stays 0, which makes these 8 bytes a complete answer.
    Bytes bare(8, 0);
    put32(bare, 0, 6);
    // Pieces come 50 ms apart and the success text 200 ms after the last one: "3 + 13" ends at 2 *
    // 50 + 200 = 300 ms.
    const std::vector<Case> cases = {
        {"3 + 13", {3}, writeAnswer(6), Ms{200 + 2 * 50}},
        {"4 + 4 + 8", {4, 8}, writeAnswer(6), Ms{200 + 3 * 50}},
        {"one byte at a time",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         writeAnswer(6),
         Ms{200 + 16 * 50}},
        {"header only", {}, bare, Ms{200 + 50}},
    };
    for (const Case& c : cases) {
        FakeClock clk;
        FakeNetwork n{clk};
        // Captures the row by reference, which holds because the script runs inside download() in
        // this same pass of the loop.
        n.acceptOn(kGateway, [&](FakeConnection& conn, const Bytes&) {
            size_t from = 0;
            Ms at{0};
            for (size_t cut : c.cuts) {
                // Delays count from the frame's arrival, not from the previous reply, so `at`
                // accumulates. Cuts {4, 8} send bytes 0-3 at 50 ms, 4-7 at 100 ms and 8-15 at 150
                // ms.
                conn.reply(Bytes(c.answer.begin() + static_cast<std::ptrdiff_t>(from),
                                 c.answer.begin() + static_cast<std::ptrdiff_t>(cut)),
                           at += Ms{50});
                from = cut;
            }
            // The rest after the last cut; with no cuts `from` is still 0 and the whole answer
            // goes out at 50 ms.
            conn.reply(Bytes(c.answer.begin() + static_cast<std::ptrdiff_t>(from), c.answer.end()),
                       at += Ms{50});
        });
        ScriptedPrompter p;
        StatusLog l;
        l.clock = &clk;
        auto state = downloadState(ModelChoice::Kvs600qt);
        DownloadSession session(n, clk, settings(), p, &l);
        EXPECT_TRUE(session.download(*state, target())) << c.name;
        EXPECT_TRUE(p.shown.empty()) << c.name;
        ASSERT_EQ(l.seen.size(), 2u) << c.name;
        EXPECT_EQ(l.seen[1].second, c.done) << c.name;
    }
}

TEST_F(TransferTest, AnswerWaitsCountFromWhenTheSendQueueHasDrained)
{
    // A slow link: the bytes take 2.5 s to leave, the gateway answers 100 ms after it has them.
    // Counted from the send call, the 1500 ms (download) and 1000 ms (upload) waits would end
    // before the answer.
    net.sendDrain = Ms{2500};
    net.acceptOn(kGateway, [](FakeConnection& c, const Bytes& sent) {
        if (sent.size() == 8)
            c.reply(fixedReadAnswer(), Ms{100});
        else
            c.reply(writeAnswer(6), Ms{100});
    });
    auto state = downloadState(ModelChoice::Kvs600qt);
    DownloadSession download(net, clock, settings(), prompter, &log);
    ASSERT_TRUE(download.download(*state, target()));
    // 2500 ms to drain plus 100 ms for the answer. The blank status marks the moment the answer
    // was accepted.
    EXPECT_EQ(log.seen.at(0).second, Ms{2600});
    download.close();

    // A second clock and network, since the download has already moved the fixture's clock.
    FakeClock clk;
    FakeNetwork n{clk};
    n.sendDrain = Ms{2500};
    n.acceptOn(kGateway, [](FakeConnection& c, const Bytes&) { c.reply(fixedReadAnswer(), Ms{100}); });
    StatusLog l;
    l.clock = &clk;
    UploadSession upload(n, clk, settings(), prompter, &l);
    // The answer arrives at 2600 ms, inside the pause that runs from 2500 to 3500 ms, so it is
    // already waiting when the pause ends.
    const UploadResult r = upload.upload(target());
    ASSERT_TRUE(r.ok);
    // The one-second pause starts once the request has left.
    EXPECT_EQ(l.seen.at(0).second, Ms{3500});
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TransferTest, AnUploadOfMoreCommandsThanTheLayoutCarriesSaysSo)
{
    // Reaching the limit exactly is no reason for a note; it takes one command more.
    EXPECT_EQ(commandLimitNote(128, 128), std::nullopt);
    EXPECT_EQ(commandLimitNote(130, 128), "网关报告了130条命令,只读取了前128条");

    // A KV-610QT compact answer announcing 130 commands, with room for 128.
    State s = freshState(ModelChoice::Kv610qt);
    // Sized for exactly kCompactMaxCommands entries although 130 are announced, so decoding must
    // stop at the limit: entry 129 would lie past the end of the buffer.
    Bytes a(kCompactImageBaseSize + kCompactMaxCommands * kEthernetCommandSize, 0);
    put32(a, 0, 5);
    // The announced length leaves out the 8-byte header.
    put32(a, 4, static_cast<uint32_t>(a.size() - 8));
    put32(a, kOffCommandCount, 130);
    for (size_t k = 0; k < kCompactMaxCommands; ++k) {
        const size_t at = kOffCommands + k * kEthernetCommandSize;
        put32(a, at, 0x7F000005);
        a[at + 4] = 1;  // unit
        a[at + 5] = 3;  // function code
        a[at + 9] = 1;  // data count
    }
    decodeUploadAnswer(s, "2.0", a.data(), a.size());
    EXPECT_EQ(s.store().ports[0].commandCount, 128);
    EXPECT_EQ(uploadCommandNote(s, a.data(), a.size()), "网关报告了130条命令,只读取了前128条");
    // Only the answer changes here, the decoded count in the state was 128 both times. The note
    // therefore depends on the count in the answer, not on the clipped one.
    put32(a, kOffCommandCount, 128);
    EXPECT_EQ(uploadCommandNote(s, a.data(), a.size()), std::nullopt);
}

TEST_F(TransferTest, DigitCheckAfterConnectingClosesTheConnectionUnsent)
{
    net.acceptOn(kGateway, [](FakeConnection& c, const Bytes&) { c.reply(writeAnswer(6)); });
    auto state = downloadState(ModelChoice::Kv610qt);
    // The leading space is the fault: a value that is a number but for a blank must be refused
    // too.
    state->store().ports[0][Slot::ReadOnlyStart] = " 12";
    DownloadSession session(net, clock, settings(), prompter);
    EXPECT_FALSE(session.download(*state, target("2.0")));
    EXPECT_EQ(prompter.shown, std::vector<std::string>{"请填写正确的地址!必须全为数字"});
    // The connection exists but has received nothing, which places the check after connecting and
    // before the first byte is sent.
    ASSERT_EQ(net.connections().size(), 1u);
    EXPECT_TRUE(net.connections()[0]->received().empty());
    EXPECT_TRUE(net.connections()[0]->clientClosed());
}

TEST_F(TransferTest, UploadAsksWaitsOneSecondAndReturnsTheCheckedAnswer)
{
    net.acceptOn(kGateway, [](FakeConnection& c, const Bytes& sent) {
        // Answers nothing but the exact read request, code 5 with an empty body; any other bytes
        // would leave the upload without an answer.
        if (sent == Bytes{0, 0, 0, 5, 0, 0, 0, 0})
            c.reply(fixedReadAnswer(), Ms{30});
    });
    UploadSession session(net, clock, settings(), prompter, &log);
    const UploadResult r = session.upload(target());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.answer, fixedReadAnswer());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(net.receiveTimeouts.front(), Ms{1000});
    EXPECT_EQ(net.sendTimeouts, std::vector<Ms>{Ms{1000}});
    ASSERT_EQ(log.seen.size(), 2u);
    // The answer is there after 30 ms, yet the status changes at 1000 ms: the pause is not cut
    // short. The success text follows 200 ms later.
    EXPECT_EQ(log.seen[0], (std::pair<std::string, Ms>{"", Ms{1000}}));
    EXPECT_EQ(log.seen[1], (std::pair<std::string, Ms>{"上载配置已成功完成!", Ms{1200}}));
    // An upload closes its connection itself, unlike a download, which keeps it for the restart.
    EXPECT_TRUE(net.connections()[0]->clientClosed());
}

TEST_F(TransferTest, UploadTakesAnAnswerSentInPiecesWithinTheTimeout)
{
    net.acceptOn(kGateway, [](FakeConnection& c, const Bytes&) {
        const Bytes a = fixedReadAnswer();
        // The first piece ends inside the 8-byte header, so the length is not known yet. The pause
        // ends at 1000 ms and the 1000 ms timeout reaches to 2000 ms, so the last piece at 1600 ms
        // is in time.
        c.reply(Bytes(a.begin(), a.begin() + 5), Ms{900});
        c.reply(Bytes(a.begin() + 5, a.begin() + 1000), Ms{1200});
        c.reply(Bytes(a.begin() + 1000, a.end()), Ms{1600});
    });
    UploadSession session(net, clock, settings(), prompter);
    const UploadResult r = session.upload(target());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.answer.size(), 1844u);
}

TEST_F(TransferTest, UploadFailuresShowTheirMessageAndReturnNoAnswer)
{
    struct Case {
        const char* name;
        std::function<void(FakeConnection&)> reply;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"silent", [](FakeConnection&) {}, "读取配置失败,请确认IP地址和端口号是否正确!"},
        {"closed", [](FakeConnection& c) { c.close(); }, "读取配置失败,请确认IP地址和端口号是否正确!"},
        {"wrong code",
         [](FakeConnection& c) {
             Bytes a = fixedReadAnswer();
             // Turns the read code 5 into 6 and keeps the length right, so only the code check can
             // refuse it.
             a[3] = 6;
             c.reply(a);
         },
         "读取配置失败!"},
        {"cut to 1000 bytes",
         [](FakeConnection& c) {
             Bytes a = fixedReadAnswer();
             // The header still announces 1836 body bytes while 992 follow it.
             a.resize(1000);
             c.reply(a);
         },
         "上载配置报文数据长度不对！"},
        {"longer than announced",
         [](FakeConnection& c) {
             Bytes a = fixedReadAnswer();
             // 1845 bytes against the announced 8 + 1836 = 1844: surplus bytes are an error, not
             // ignored.
             a.push_back(0);
             c.reply(a);
         },
         "上载配置报文数据长度不对！"},
    };
    for (const Case& c : cases) {
        FakeClock clk;
        FakeNetwork n{clk};
        n.acceptOn(kGateway, [&](FakeConnection& conn, const Bytes&) { c.reply(conn); });
        ScriptedPrompter p;
        UploadSession session(n, clk, settings(), p);
        const UploadResult r = session.upload(target());
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.answer.empty()) << c.name;
        EXPECT_EQ(p.shown, std::vector<std::string>{c.message}) << c.name;
        EXPECT_LE(clk.now(), Ms{2000}) << c.name << ": the wait is bounded by the pause and one timeout";
    }
}

TEST_F(TransferTest, UploadRequestThatCannotBeSentEndsSilently)
{
    // The same fault shows a message in a download; an upload ends without one.
    net.failSend = true;
    net.acceptOn(kGateway, [](FakeConnection& c, const Bytes&) { c.reply(fixedReadAnswer()); });
    UploadSession session(net, clock, settings(), prompter);
    EXPECT_FALSE(session.upload(target()).ok);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TransferTest, CancelledClockEndsAnUploadWithoutMessage)
{
    net.acceptOn(kGateway, [](FakeConnection& c, const Bytes&) { c.reply(fixedReadAnswer()); });
    // Cancelled before the session starts. `cancelled` lets the caller tell this from the other
    // silent failures, which also return ok false.
    clock.cancel();
    UploadSession session(net, clock, settings(), prompter);
    const UploadResult r = session.upload(target());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(prompter.shown.empty());
}

}  // namespace
}  // namespace tk880
