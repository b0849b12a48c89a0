// tk880-cli's search and transfers on real IPv4 networks: namespaces this test makes, joined by
// veth pairs among themselves, the tool in one and each tk880-sim gateway in another. Nothing is
// linked to the machine's own namespace, so every datagram stays in the test's networks; each
// namespace ends with the test. The defaults are used throughout (255.255.255.255, ports 18801,
// 18802 and 10002): each test has the namespaces to itself.

#include "EthernetFixtures.h"

#include "support/CliRunner.h"
#include "support/EthernetSimProcess.h"
#include "support/NetworkNamespace.h"
#include "support/ScratchDir.h"

#include "ethernet/MonitorSession.h"
#include "ethernet/TransferSessions.h"

#include "model/ProjectFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tk880 {
namespace {

using namespace tk880::test;
using Strings = std::vector<std::string>;

constexpr const char* kSkip = "network namespaces cannot be made here (root, iproute2 and nsenter needed): ";

class NetnsLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = &lab.add();
        if (!lab.error().empty())
            GTEST_SKIP() << kSkip << lab.error();
    }
    NetworkNamespace& space()
    {
        NetworkNamespace& s = lab.add();
        EXPECT_TRUE(s.error().empty()) << s.error();
        return s;
    }
    // A gateway of tk880-sim in `where`, at `address`, on the default ports.
    std::unique_ptr<EthernetSimProcess> gateway(NetworkNamespace& where, const std::string& address,
                                                Strings more = {})
    {
        Strings args = {"--port",          "18801",     "--monitor-port", "18802",     "--broadcast",
                        "255.255.255.255", "--address", address,          "--seconds", "120"};
        args.insert(args.end(), more.begin(), more.end());
        auto sim = std::make_unique<EthernetSimProcess>(TK880_SIM_PATH, args, where.launcher(150));
        EXPECT_EQ(sim->port(), 18801) << sim->text();
        return sim;
    }
    // tk880-cli in the tool's namespace.
    CliResult cli(const Strings& args) const
    {
        Strings l = tool->launcher(60);
        l.push_back(TK880_CLI_PATH);
        l.insert(l.end(), args.begin(), args.end());
        return runCli(l.front(), {l.begin() + 1, l.end()}, dir.path());
    }
    std::string project(const std::string& name)
    {
        auto state = downloadState(ModelChoice::Kv610qt);
        std::string error;
        EXPECT_TRUE(saveProjectFile(*state, dir.at(name), error)) << error;
        return dir.at(name);
    }
    static bool has(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

    NetworkLab lab;
    NetworkNamespace* tool = nullptr;
    ScratchDir dir{"tk880-netns"};
};

// With the do-not-route flag Linux refused the limited broadcast on both machines.
class NetnsRoute : public NetnsLink, public ::testing::WithParamInterface<bool> {};

TEST_P(NetnsRoute, TheSearchFindsTheGatewayWithOrWithoutADefaultRoute)
{
    NetworkNamespace& g = space();
    ASSERT_TRUE(lab.link(*tool, "t0", "10.0.0.2/24", g, "g0", "10.0.0.5/24"));
    if (GetParam()) {  // through a router at 10.0.0.1, as on an office network
        ASSERT_TRUE(tool->ip({"route", "add", "default", "via", "10.0.0.1", "dev", "t0"}));
    }
    auto sim = gateway(g, "10.0.0.5");

    CliResult r = cli({"search"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, " 1\tKV-610QT\t10.0.0.5\t00-1a-2b-00-00-05\t2.0\t允许远程配置\n");
    EXPECT_TRUE(sim->waitFor("broadcast from 10.0.0.2:10002 to 255.255.255.255"));
    r = cli({"search", "--direct", "10.0.0.5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "\t10.0.0.5\t"));
}

INSTANTIATE_TEST_SUITE_P(DefaultRoute, NetnsRoute, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "ThroughARouter" : "None";
                         });

TEST_F(NetnsLink, AHandSetAddressWithoutBroadcastStillSearchesItsSubnet)
{
    NetworkNamespace& g = space();
    // "ip addr add 10.0.0.2/24 dev t0": the system gives the tool no broadcast address.
    ASSERT_TRUE(lab.link(*tool, "t0", "10.0.0.2/24", g, "g0", "", false));
    ASSERT_TRUE(g.ip({"addr", "add", "10.0.0.5/24", "brd", "+", "dev", "g0"}));
    auto sim = gateway(g, "10.0.0.5");

    const CliResult r = cli({"search"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "\t10.0.0.5\t")) << r.out;
    // The subnet's broadcast, computed from the mask, not the tool's own address.
    EXPECT_TRUE(sim->waitFor("broadcast from 10.0.0.2:10002 to 10.0.0.255")) << sim->text();
    EXPECT_EQ(sim->count("search from"), 0u) << sim->text();
}

TEST_F(NetnsLink, TwoNicsInOneSubnetEachFindTheirGateway)
{
    NetworkNamespace& g1 = space();
    NetworkNamespace& g2 = space();
    ASSERT_TRUE(lab.link(*tool, "t0", "10.0.0.2/24", g1, "g0", "10.0.0.5/24"));
    ASSERT_TRUE(lab.link(*tool, "t1", "10.0.0.3/24", g2, "g0", "10.0.0.6/24"));
    auto first = gateway(g1, "10.0.0.5");
    auto second = gateway(g2, "10.0.0.6");

    const CliResult r = cli({"search"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "\t10.0.0.5\t")) << r.out;
    EXPECT_TRUE(has(r.out, "\t10.0.0.6\t")) << r.out;
    // Both requests reach the NIC that routing would not pick for the subnet.
    EXPECT_TRUE(second->waitFor("to 255.255.255.255")) << second->text();
    EXPECT_TRUE(second->waitFor("to 10.0.0.255")) << second->text();
}

TEST_F(NetnsLink, AGatewayOneHopBehindARouterIsSearchedDownloadedUploadedAndMonitored)
{
    NetworkNamespace& router = space();
    NetworkNamespace& g = space();
    ASSERT_TRUE(lab.link(*tool, "t0", "10.0.0.2/24", router, "r0", "10.0.0.1/24"));
    ASSERT_TRUE(lab.link(router, "r1", "10.0.1.1/24", g, "g0", "10.0.1.5/24"));
    ASSERT_TRUE(router.run("/bin/sh", {"-c", "echo 1 > /proc/sys/net/ipv4/ip_forward"}));
    ASSERT_TRUE(tool->ip({"route", "add", "default", "via", "10.0.0.1"}));
    // The gateway's way back names the tool's subnet only: the simulator takes no default route.
    ASSERT_TRUE(g.ip({"route", "add", "10.0.0.0/24", "via", "10.0.1.1"}));
    auto sim = gateway(g, "10.0.1.5");

    CliResult r = cli({"search", "--direct", "10.0.1.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, " 1\tKV-610QT\t10.0.1.5\t00-1a-2b-00-01-05\t2.0\t允许远程配置\n");

    r = cli({"download", project("in.chg"), "--ip", "10.0.1.5", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.err, "下载配置已成功完成!")) << r.err;
    EXPECT_TRUE(sim->waitFor("write ")) << sim->text();

    r = cli({"upload", "--ip", "10.0.1.5", "-o", dir.at("back.chg")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.at("back.chg")));

    r = cli({"monitor", "--ip", "10.0.1.5", "--seconds", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "EtherNet->Profibus")) << r.out;
    EXPECT_TRUE(sim->waitFor("monitor stop")) << sim->text();
}

TEST_F(NetnsLink, AGatewayOutsideTheSubnetsIsListedMarkedAndTheDownloadSaysWhyFirst)
{
    NetworkNamespace& g = space();
    // Still at an address of another network; it answers on the link it shares with the tool.
    ASSERT_TRUE(lab.link(*tool, "t0", "10.0.0.2/24", g, "g0", "192.168.1.10/24"));
    ASSERT_TRUE(g.ip({"route", "add", "10.0.0.0/24", "dev", "g0"}));
    auto sim = gateway(g, "192.168.1.10");

    CliResult r = cli({"search"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              " 1\tKV-610QT\t192.168.1.10\t00-1a-2b-a8-01-0a\t2.0\t允许远程配置\t不在本机网段内(t0)\n");

    // Asked directly it cannot answer (no route); the broadcast finds it, and says why.
    r = cli({"search", "--direct", "192.168.1.10"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              " 1\tKV-610QT\t192.168.1.10\t00-1a-2b-a8-01-0a\t2.0\t允许远程配置\t不在本机网段内(t0)\n");
    EXPECT_TRUE(has(r.err, "应答来自网卡t0")) << r.err;

    r = cli({"download", project("in.chg"), "--ip", "192.168.1.10", "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    const size_t why = r.err.find("网关192.168.1.10的地址不在本机任何网卡的网段内（应答来自网卡t0）");
    const size_t failed = r.err.find("连接失败,请确认IP地址和端口号是否正确!");
    ASSERT_NE(why, std::string::npos) << r.err;
    EXPECT_TRUE(has(r.err, "请在网卡t0上为本机添加一个与网关同网段的IP地址")) << r.err;
    ASSERT_NE(failed, std::string::npos) << r.err;
    EXPECT_LT(why, failed);
    EXPECT_EQ(sim->count("connection accepted"), 0u);
}

TEST_F(NetnsLink, TheSimulatorTakesOtherAddressesOnlyInANamespaceWithoutADefaultRoute)
{
    NetworkNamespace& g = space();
    ASSERT_TRUE(lab.link(*tool, "t0", "10.0.0.2/24", g, "g0", "10.0.0.5/24"));
    ASSERT_TRUE(g.ip({"route", "add", "default", "via", "10.0.0.2"}));
    const Strings sim = {TK880_SIM_PATH,    "--address", "10.0.0.5", "--broadcast",
                         "255.255.255.255", "--seconds", "1"};
    struct Case {
        Strings launcher;  // empty: the machine's own namespace, where it refuses before binding
        const char* why;
    };
    for (const Case& c :
         {Case{g.launcher(20), "default route (via g0)"}, Case{{}, "machine's own network namespace"}}) {
        Strings l = c.launcher;
        l.insert(l.end(), sim.begin(), sim.end());
        const CliResult r = runCli(l.front(), {l.begin() + 1, l.end()}, dir.path());
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_TRUE(has(r.err, c.why)) << r.err;
        EXPECT_FALSE(has(r.out, "ready")) << r.out;
    }
}

// A link that loses `GetParam()` percent of the gateway's UDP and TCP packets, each way.
class NetnsLoss : public NetnsLink, public ::testing::WithParamInterface<int> {
protected:
    bool lose(NetworkNamespace& where, int percent)
    {
        if (!where.run(nftTool(), {"add", "table", "inet", "loss"}))
            return false;
        for (const char* hook : {"input", "output"}) {
            if (!where.run(nftTool(), {"add", "chain", "inet", "loss", hook, "{", "type", "filter", "hook",
                                       hook, "priority", "0", ";", "}"}) ||
                !where.run(nftTool(),
                           {"add", "rule", "inet", "loss", hook, "meta", "l4proto", "{", "udp,", "tcp", "}",
                            "numgen", "random", "mod", "100", "<", std::to_string(percent), "drop"}))
                return false;
        }
        return true;
    }
    // Each run ends by itself (a hang would be killed at 60 s and exit 137) with the truth:
    // success said only with exit 0, and a failure always says something.
    static void endsWithTheTruth(const CliResult& r, const std::string& success)
    {
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << r.err;
        EXPECT_EQ(r.exitCode == 0, has(r.err, success)) << r.err;
        if (r.exitCode != 0) {
            EXPECT_FALSE(r.err.empty());
        }
    }
};

TEST_P(NetnsLoss, TheLossyGatewayIsFoundAndEveryTransferEndsWithTheTruth)
{
    if (nftTool().empty())
        GTEST_SKIP() << "nft (Debian's nftables) is missing";
    NetworkNamespace& g = space();
    ASSERT_TRUE(lab.link(*tool, "t0", "10.0.0.2/24", g, "g0", "10.0.0.5/24"));
    ASSERT_TRUE(lose(g, GetParam()));
    auto sim = gateway(g, "10.0.0.5");

    // Listed within a bounded number of searches, whatever the loss. At 60 % each way a search
    // hears the gateway about one time in four, so that case gets more tries to stay deterministic.
    const int searchLimit = GetParam() >= 60 ? 30 : 10;
    int searches = 0;
    bool listed = false;
    while (!listed && searches < searchLimit) {
        ++searches;
        const CliResult r = cli({"search"});
        listed = r.exitCode == 0 && has(r.out, "\t10.0.0.5\t");
    }
    EXPECT_TRUE(listed) << "not listed in " << searches << " searches";
    RecordProperty("searches", searches);

    // The download's own truth: its read-back is an upload, which the next step tries on its own.
    const CliResult down = cli({"download", project("in.chg"), "--ip", "10.0.0.5", "--yes", "--no-verify"});
    endsWithTheTruth(down, kDownloadDoneText);
    RecordProperty("download", down.exitCode == 0 ? "done" : down.err);
    // Once the gateway took the whole image, a failure never says it did not arrive.
    if (down.exitCode != 0 && sim->count("write ") > 0) {
        EXPECT_TRUE(has(down.err, kMayHoldImageText)) << down.err;
    }

    const CliResult up = cli({"upload", "--ip", "10.0.0.5", "-o", dir.at("back.chg")});
    endsWithTheTruth(up, kUploadDoneText);
    RecordProperty("upload", up.exitCode == 0 ? "done" : up.err);
    EXPECT_EQ(up.exitCode == 0, std::filesystem::exists(dir.at("back.chg"))) << up.err;

    // The monitor starts (its start frame is sent again while nothing comes) within a few runs;
    // at 60 % each way a run may find nothing, and then it says so.
    int runs = 0;
    bool rows = false;
    while (!rows && runs < 3) {
        ++runs;
        const CliResult watch = cli({"monitor", "--ip", "10.0.0.5", "--seconds", "7"});
        rows = has(watch.out, kToProfibus);
        ASSERT_TRUE(watch.exitCode == 0 || watch.exitCode == 1) << watch.exitCode << watch.err;
        if (!rows) {
            EXPECT_EQ(watch.exitCode, 1) << "a monitor run without data must say so\n" << watch.out;
            EXPECT_FALSE(watch.err.empty());
        }
    }
    RecordProperty("monitor runs", runs);
    if (GetParam() <= 30) {
        EXPECT_TRUE(rows) << "no monitor data in " << runs << " runs";
    }
}

INSTANTIATE_TEST_SUITE_P(Percent, NetnsLoss, ::testing::Values(10, 30, 60));

class NetnsTrace : public NetnsLoss {
protected:
    static size_t count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

// Gateways on two subnets, one of them losing 30 % of its packets each way: the trace of the
// default search shows both found, and the lossy one answering fewer of the same requests.
TEST_F(NetnsTrace, TheFrameLogShowsBothSubnetsAndTheLossesOfALossyOne)
{
    if (nftTool().empty())
        GTEST_SKIP() << "nft (Debian's nftables) is missing";
    NetworkNamespace& g1 = space();
    NetworkNamespace& g2 = space();
    ASSERT_TRUE(lab.link(*tool, "t0", "10.0.1.2/24", g1, "g0", "10.0.1.5/24"));
    ASSERT_TRUE(lab.link(*tool, "t1", "10.0.2.2/24", g2, "g0", "10.0.2.5/24"));
    auto clean = gateway(g1, "10.0.1.5");
    auto lossy = gateway(g2, "10.0.2.5");

    const CliResult first = cli({"search", "--trace"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(has(first.out, "\t10.0.1.5\t") && has(first.out, "\t10.0.2.5\t")) << first.out;
    EXPECT_TRUE(has(first.err, "search > 255.255.255.255:18801 Search")) << first.err;
    EXPECT_TRUE(has(first.err, "search < 10.0.2.5:18801 Search answer")) << first.err;

    ASSERT_TRUE(lose(g2, 30));
    size_t fromClean = 0, fromLossy = 0;
    for (int run = 0; run < 8; ++run) {
        const CliResult r = cli({"search", "--trace", "--capture", dir.at("lossy.pcapng")});
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.err;
        fromClean += count(r.err, "search < 10.0.1.5:18801 Search answer");
        fromLossy += count(r.err, "search < 10.0.2.5:18801 Search answer");
    }
    // Each interface carries the same requests; only the lossy link drops them.
    EXPECT_GT(fromClean, 0u);
    EXPECT_LT(fromLossy, fromClean) << "the log shows no loss";
    RecordProperty("answers", std::to_string(fromClean) + " clean, " + std::to_string(fromLossy) + " lossy");

    // The capture of the last run reads back with the same frames.
    const CliResult log = cli({"log", dir.at("lossy.pcapng")});
    EXPECT_EQ(log.exitCode, 0) << log.err;
    EXPECT_TRUE(has(log.out, "search > 255.255.255.255:18801 Search")) << log.out;
}

}  // namespace
}  // namespace tk880
