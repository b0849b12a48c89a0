#include "LinkFixtures.h"

#include "ethernet/MonitorSession.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace tk880 {
namespace {

using namespace tk880::test;
using Ms = Clock::Ms;

constexpr uint16_t kMonitorPort = 28802;
constexpr uint16_t kLocal = 20003;
const Endpoint kGateway{0x7F000002, kMonitorPort};

// The list begins at byte 8: the first count in bytes 8 and 9, the second in 10 and 11, high byte
// first, and data from byte 12. For {0, 2, 0, 3, ...} the first data is bytes 12 and 13 and the
// second starts at 14.
Bytes datagram(std::initializer_list<uint8_t> afterHeader)
{
    Bytes b(8, 0xEE);  // the header is not examined
    for (uint8_t x : afterHeader)
        b.push_back(x);
    return b;
}

TEST(MonitorDatagram, DataTextsFollowTheCountsButOnlyBytesThatArrived)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* toProfibus;
        const char* toEthernet;
    };
    // The second data does not simply follow the first. With count1 4 the expected "03" is byte
    // 14, inside the first data, and not the 0xAA at byte 16; with count1 5 it is one of the zeros
    // before 0xBB.
    const std::vector<Case> cases = {
        {"2 and 3", datagram({0, 2, 0, 3, 0x0A, 0x0B, 0xC0, 0xC1, 0xC2}), "0a 0b ", "c0 c1 c2 "},
        // count1 0: the second data starts at byte 10, on the counts themselves.
        {"count1 0", datagram({0, 0, 0, 2}), "", "00 02 "},
        {"count1 4", datagram({0, 4, 0, 1, 1, 2, 3, 4, 0xAA}), "01 02 03 04 ", "03 "},
        {"count1 5", datagram({0, 5, 0, 1, 1, 2, 3, 4, 5, 0, 0, 0, 0xBB}), "01 02 03 04 05 ", "00 "},
        // Counts far beyond the datagram: no byte that did not arrive is shown.
        {"counts beyond", datagram({0x0F, 0xFF, 0x0F, 0xFF, 0x11, 0x22}), "11 22 ", ""},
        {"header only", Bytes(8, 0), "", ""},
    };
    for (const Case& c : cases) {
        const MonitorSample s = parseMonitorDatagram(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(s.toProfibus, c.toProfibus) << c.name;
        EXPECT_EQ(s.toEthernet, c.toEthernet) << c.name;
    }
    // A 4000-byte claim in a full 600-byte buffer stops at the buffer.
    Bytes big(600, 0x5A);
    big[8] = 0x0F;
    big[9] = 0xA0;
    // 12 bytes of header and counts leave 588 data bytes, each shown as two digits and a space:
    // 588 * 3 = 1764 characters.
    EXPECT_EQ(parseMonitorDatagram(big.data(), big.size()).toProfibus.size(), (600u - 12u) * 3u);
}

struct Samples : MonitorObserver {
    std::vector<MonitorPoll> polls;
    std::vector<Ms> at;
    std::vector<bool> interruptions;  // anyData of each
    Ms interruptedAt{-1};
    Clock* clock = nullptr;
    void polled(const MonitorPoll& p) override
    {
        polls.push_back(p);
        at.push_back(clock->now());
    }
    void interrupted(bool anyData) override
    {
        interruptions.push_back(anyData);
        interruptedAt = clock->now();
    }
};

class MonitorTest : public ::testing::Test {
protected:
    MonitorTest() { seen.clock = &clock; }
    EthernetSettings settings()
    {
        EthernetSettings s;
        s.monitorPort = kMonitorPort;
        s.localPort = kLocal;
        return s;
    }
    std::vector<std::string> framesSent() const
    {
        std::vector<std::string> out;
        for (const auto& d : net.datagramsSent()) {
            EXPECT_EQ(d.to, kGateway);
            EXPECT_EQ(d.from.port, kLocal);
            out.push_back(hex(d.bytes, 16) + " @" + std::to_string(d.at.count()));
        }
        return out;
    }
    // The gateway streaming datagram 0, 1, ... every `period` from `first` on, `count` of them.
    void stream(Ms first, Ms period, int count, Endpoint from = kGateway)
    {
        for (int i = 0; i < count; ++i)
            net.deliver(from, kLocal, datagram({0, 1, 0, 1, static_cast<uint8_t>(i), 0, 0, 0}),
                        first + period * i);
    }
    // The arrival time stamped on a sample: the fake clock in milliseconds.
    std::function<std::string()> clockText()
    {
        return [this] { return std::to_string(clock.now().count()); };
    }

    // The clock must stay declared before the network, which is built on it; members are
    // constructed in the order of declaration.
    FakeClock clock;
    FakeNetwork net{clock};
    Samples seen;
};

// The start and stop frames differ only in bytes 8 to 11.
const std::string kStart = "00 00 00 0E 00 00 00 08 EA EA EA EA 00 00 00 00";
const std::string kStop = "00 00 00 0E 00 00 00 08 F0 F0 F0 F0 00 00 00 00";
const std::string kKeepAlive = "00 00 00 10 00 00 00 08 00 00 00 FF";

TEST_F(MonitorTest, NoGatewayAsksAgainEachPollAndEndsSayingNothingCame)
{
    MonitorSession m(net, clock, settings(), [] { return "12:00:00"; });
    m.start("127.0.0.2");
    EXPECT_EQ(m.run(seen), MonitorSession::End::Interrupted);
    EXPECT_EQ(seen.interruptions, std::vector<bool>{false});
    EXPECT_TRUE(seen.polls.empty());
    // The start frame goes again with every empty poll while the gateway has never answered;
    // the tick after the sixth (the keep-alive due at 6 s) stops after 100 ms.
    EXPECT_EQ(framesSent(),
              (std::vector<std::string>{kStart + " @0", kStart + " @1000", kStart + " @2000",
                                        kStart + " @3000", kKeepAlive + " @3000", kStart + " @4000",
                                        kStart + " @5000", kStart + " @6000", kStop + " @6100"}));
    EXPECT_FALSE(m.hasSocket());
    m.stop();  // "退出" afterwards sends nothing
    EXPECT_EQ(net.datagramsSent().size(), 9u);
}

TEST_F(MonitorTest, EachPollTakesEverythingThatArrivedAndShowsTheNewest)
{
    // 20 datagrams a second: every poll has the whole second's, each stamped when it came, and
    // the newest one (not one a second old) is what the list shows.
    stream(Ms{25}, Ms{50}, 60);
    MonitorSession m(net, clock, settings(), clockText());
    m.start("127.0.0.2");
    EXPECT_EQ(m.run(seen, Ms{3500}), MonitorSession::End::Stopped);
    EXPECT_EQ(seen.at, (std::vector<Ms>{Ms{1000}, Ms{2000}, Ms{3000}}));
    ASSERT_EQ(seen.polls.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const auto& samples = seen.polls[k].samples;
        ASSERT_EQ(samples.size(), 20u);
        EXPECT_EQ(samples.front().time, std::to_string(1000 * k + 25));
        EXPECT_EQ(samples.back().time, std::to_string(1000 * k + 975));
        char newest[8];
        std::snprintf(newest, sizeof newest, "%02x ", static_cast<unsigned>(20 * k + 19));
        EXPECT_EQ(samples.back().toProfibus, newest);
    }
    // Once data flows the start frame is not repeated.
    m.stop();
    EXPECT_EQ(framesSent(),
              (std::vector<std::string>{kStart + " @0", kKeepAlive + " @3000", kStop + " @3600"}));
}

TEST_F(MonitorTest, DatagramsFromAnyOtherAddressOrPortAreCountedNotShown)
{
    stream(Ms{100}, Ms{300}, 3, Endpoint{0x7F000003, kMonitorPort});  // another host
    stream(Ms{150}, Ms{300}, 3, Endpoint{0x7F000002, 40000});         // the gateway's host, other port
    MonitorSession m(net, clock, settings(), clockText());
    m.start("127.0.0.2");
    EXPECT_EQ(m.run(seen, Ms{1500}), MonitorSession::End::Stopped);
    EXPECT_TRUE(seen.polls.empty());
    EXPECT_EQ(m.foreignDatagrams(), 6u);
}

TEST_F(MonitorTest, ALostStartFrameIsSentAgainUntilTheGatewayTalks)
{
    int starts = 0;
    net.onDatagram(kGateway, [&](FakeNetwork& n, const FakeDatagram& d) {
        // The first start frame is lost; the second one starts the stream.
        if (d.bytes.size() == 16 && d.bytes[8] == 0xEA && ++starts == 2)
            for (int i = 0; i < 10; ++i)
                n.deliver(kGateway, kLocal, datagram({0, 1, 0, 0, static_cast<uint8_t>(i)}), Ms{300 * i});
    });
    MonitorSession m(net, clock, settings(), clockText());
    m.start("127.0.0.2");
    EXPECT_EQ(m.run(seen, Ms{3500}), MonitorSession::End::Stopped);
    EXPECT_EQ(starts, 2);
    ASSERT_EQ(seen.polls.size(), 2u);
    EXPECT_EQ(seen.at.front(), Ms{2000});
    EXPECT_TRUE(seen.interruptions.empty());
}

TEST_F(MonitorTest, AGatewayFallingSilentIsReportedWithinTheWaitWhateverItsRate)
{
    // From the last datagram: the poll that takes it, six silent polls, the tick after them and
    // the goodbye's pause. (Draining one datagram a poll, a 20/s gateway took minutes.)
    const Ms bound = kMonitorPoll * (kMonitorSilentPolls + 2) + kMonitorStopPause;
    for (int perSecond : {1, 20, 200}) {
        SCOPED_TRACE(perSecond);
        FakeClock c;
        FakeNetwork n{c};
        const Ms period{1000 / perSecond};
        const int count = 5 * perSecond;
        for (int i = 0; i < count; ++i)
            n.deliver(kGateway, kLocal, datagram({0, 1, 0, 0, 7}), period * i);
        const Ms last = period * (count - 1);
        Samples s;
        s.clock = &c;
        MonitorSession m(n, c, settings(), [] { return ""; });
        m.start("127.0.0.2");
        EXPECT_EQ(m.run(s), MonitorSession::End::Interrupted);
        EXPECT_EQ(s.interruptions, std::vector<bool>{true});
        EXPECT_GT(s.interruptedAt, last + kMonitorPoll * (kMonitorSilentPolls - 1));
        EXPECT_LE(s.interruptedAt, last + bound);
        size_t taken = 0;
        for (const auto& p : s.polls)
            taken += p.samples.size();
        EXPECT_EQ(taken, static_cast<size_t>(count));
    }
}

TEST_F(MonitorTest, AStopRequestEndsTheRunAtItsNextStepAndStopSaysGoodbye)
{
    MonitorSession m(net, clock, settings(), [] { return ""; });
    m.start("127.0.0.2");
    // Asked before run() begins, the request must not be lost or reset by it. The stop frame at
    // 100 ms below is just the pause in stop(), so run() took no time.
    m.requestStop();
    EXPECT_EQ(m.run(seen), MonitorSession::End::Stopped);
    EXPECT_LE(clock.now(), Ms{50});
    m.stop();
    EXPECT_EQ(framesSent(), (std::vector<std::string>{kStart + " @0", kStop + " @100"}));
}

TEST_F(MonitorTest, ABindFailureMakesEveryPollEmptyAndSendsNothing)
{
    net.portsInUse.insert(kLocal);
    MonitorSession m(net, clock, settings(), [] { return ""; });
    m.start("127.0.0.2");
    // The failed bind comes out as an ordinary interruption. With no socket there is neither a
    // start frame nor a stop frame.
    EXPECT_EQ(m.run(seen), MonitorSession::End::Interrupted);
    EXPECT_TRUE(net.datagramsSent().empty());
}

TEST(MonitorListTest, APollListsItsNewestAndNumbersTheOthersForTheFile)
{
    MonitorList list;
    MonitorPoll p;
    p.samples = {{"1", "a ", ""}, {"2", "b ", ""}, {"3", "c ", ""}};
    const MonitorList::PollUpdate u = list.add(p);
    ASSERT_EQ(u.listed.added.size(), 2u);
    EXPECT_EQ(u.listed.added[0].data, "c ");
    EXPECT_EQ(u.listed.added[0].number, 1);
    // Every record of the file gets its own numbers, in arrival order.
    EXPECT_EQ(u.fileNumbers, (std::vector<int>{0, 2, 4}));
    p.samples = {{"4", "d ", ""}};
    const MonitorList::PollUpdate next = list.add(p);
    EXPECT_EQ(next.listed.added[0].number, 3);
    EXPECT_EQ(next.fileNumbers, std::vector<int>{6});
    EXPECT_TRUE(list.add(MonitorPoll{}).fileNumbers.empty());
}

TEST(MonitorListTest, NumbersRowsClearsPast150AndEmptiesOnResume)
{
    MonitorList list;
    const MonitorSample s{"t", "a ", "b "};
    MonitorList::Update u;
    for (int i = 0; i < 76; ++i)
        u = list.add(s);
    // The limit is looked at before adding. The 76th sample finds 150 rows, which is allowed, and
    // becomes rows 151 and 152. The 77th finds 152, so the list is cleared and both numberings
    // start again.
    EXPECT_FALSE(u.cleared);
    ASSERT_EQ(u.added.size(), 2u);
    EXPECT_EQ(u.added[0].number, 151);
    EXPECT_EQ(u.added[1].number, 152);
    EXPECT_EQ(u.added[0].direction, "EtherNet->Profibus");
    EXPECT_EQ(u.added[1].direction, "Profibus->EtherNet");
    u = list.add(s);
    EXPECT_TRUE(u.cleared);
    EXPECT_EQ(u.added[0].number, 1);
    EXPECT_EQ(u.fileNumber, 0);

    list.setPaused(true);
    u = list.add(s);
    EXPECT_TRUE(u.added.empty());
    // Saved while paused: the file numbering goes on instead of repeating 0 and 1.
    EXPECT_EQ(u.fileNumber, 2);
    // Each sample takes two record numbers, one per direction, so paused samples move on by two:
    // 2, then 4.
    EXPECT_EQ(list.add(s).fileNumber, 4);
    // Resuming reports that the list was emptied, and the next sample starts at row 1 and record 0
    // as in a new list.
    EXPECT_TRUE(list.setPaused(false));
    u = list.add(s);
    EXPECT_EQ(u.added[0].number, 1);
    EXPECT_EQ(u.added[1].number, 2);
    EXPECT_EQ(u.fileNumber, 0);
}

TEST(MonitorListTest, PausedBeforeAnythingWasListedStartsTheFileAtZero)
{
    MonitorList list;
    list.setPaused(true);
    // With no listed rows to continue from, the first paused sample takes record 0 and the next
    // one 2.
    EXPECT_EQ(list.add({"t", "", ""}).fileNumber, 0);
    EXPECT_EQ(list.add({"t", "", ""}).fileNumber, 2);
}

std::string fileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MonitorRecorderTest, WritesTheTextRecordsAndKeepsAnOldFileUntilTheFirstOne)
{
    test::ScratchDir dir("tk880-monitor");
    const std::string path = dir.at("log.txt");
    std::ofstream(path) << "yesterday's records\n";
    std::string error;
    {
        MonitorRecorder r;
        ASSERT_TRUE(r.open(path, error)) << error;
        EXPECT_EQ(fileText(path), "yesterday's records\n");  // a run that records nothing keeps it
    }
    EXPECT_EQ(fileText(path), "yesterday's records\n");
    {
        MonitorRecorder r;
        ASSERT_TRUE(r.open(path, error)) << error;
        EXPECT_FALSE(r.append(0, {"01:02:03", "0a 0b ", "c0 "}));
        EXPECT_FALSE(r.append(2, {"01:02:04", "", ""}));
    }
    EXPECT_EQ(fileText(path), "序号\t0\n时间\t01:02:03\n数据方向\tEtherNet->Profibus\n数据/异常代码\t0a 0b \n"
                              "序号\t1\n时间\t01:02:03\n数据方向\tProfibus->EtherNet\n数据/异常代码\tc0 \n\n"
                              "序号\t2\n时间\t01:02:04\n数据方向\tEtherNet->Profibus\n数据/异常代码\t\n"
                              "序号\t3\n时间\t01:02:04\n数据方向\tProfibus->EtherNet\n数据/异常代码\t\n\n");

    // Through a link to a regular file, and to a name that does not exist yet.
    std::filesystem::create_symlink("log.txt", dir.at("to-log"));
    std::filesystem::create_symlink("new.txt", dir.at("dangling"));
    for (const char* link : {"to-log", "dangling"}) {
        MonitorRecorder r;
        ASSERT_TRUE(r.open(dir.at(link), error)) << error;
        EXPECT_FALSE(r.append(0, {"t", "", ""}));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.at("to-log")));
    EXPECT_EQ(fileText(path).rfind("序号\t0\n时间\tt\n", 0), 0u);
    EXPECT_EQ(fileText(dir.at("new.txt")), fileText(path));
}

// The same targets a save refuses; none of them blocks (a FIFO without a reader least of all).
TEST(MonitorRecorderTest, RefusesWhatIsNoRegularFile)
{
    test::ScratchDir dir("tk880-monitor");
    ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.at("folder"));
    std::filesystem::create_symlink("loop2", dir.at("loop1"));
    std::filesystem::create_symlink("loop1", dir.at("loop2"));
    std::filesystem::create_symlink("fifo", dir.at("to-fifo"));
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {{dir.at("fifo"), "管道"},
                 {dir.at("to-fifo"), "管道"},
                 {dir.at("folder"), "Is a directory"},
                 {dir.at("loop1"), "Too many levels"},
                 {"/dev/null", "设备"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        MonitorRecorder r;
        std::string error;
        EXPECT_FALSE(r.open(c.path, error));
        EXPECT_FALSE(r.isOpen());
        EXPECT_NE(error.find("无法保存文件“" + c.path + "”："), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(std::filesystem::status(dir.at("fifo")).type(), std::filesystem::file_type::fifo);
}

TEST(MonitorRecorderTest, ReportsAFailedWriteOnce)
{
    test::ScratchDir dir("tk880-monitor");
    MonitorRecorder r;
    std::string error;
    ASSERT_TRUE(r.open(dir.at("log.txt"), error)) << error;
    // A file-size limit below one record makes the write fail as a full disk would.
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = before;
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const auto first = r.append(0, {"t", "0a ", "0b "});
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(first, std::optional<std::string>(kMonitorSaveFailedText));
    EXPECT_FALSE(r.isOpen());
    EXPECT_FALSE(r.append(2, {"t", "", ""}));
}

}  // namespace
}  // namespace tk880
