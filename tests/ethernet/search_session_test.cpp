#include "LinkFixtures.h"

#include "ethernet/EthernetTarget.h"
#include "ethernet/SearchSession.h"

#include "model/SharedFlags.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace tk880::test;
using Ms = Clock::Ms;

constexpr uint16_t kGatewayPort = 28801;
constexpr uint16_t kLocalPort = 20002;
constexpr uint32_t kLoopbackBroadcast = 0x7FFFFFFF;

// Keeps progress and status in the order they are reported, so the tests can compare the whole
// sequence and not just the final value.
struct Recorder : SearchObserver {
    std::vector<int> progressSeen;
    std::vector<std::string> statusSeen;
    void progress(int v) override { progressSeen.push_back(v); }
    void status(const std::string& t) override { statusSeen.push_back(t); }
};

class SearchTest : public ::testing::Test {
protected:
    EthernetSettings settings()
    {
        EthernetSettings s;
        s.gatewayPort = kGatewayPort;
        s.localPort = kLocalPort;
        s.broadcastAddress = "127.255.255.255";
        return s;
    }
    std::vector<FakeDatagram> sentTo(uint32_t address) const
    {
        std::vector<FakeDatagram> out;
        for (const auto& d : net.datagramsSent())
            if (d.to.address == address)
                out.push_back(d);
        return out;
    }

    // Declared before the network because the network is constructed from it.
    FakeClock clock;
    FakeNetwork net{clock};
    Recorder seen;
};

TEST(SearchAnswer, DecodesEveryFieldAndRefusesWrongHeadersAndModels)
{
    GatewayAnswer a;
    a.model = 60002;
    a.major = 1;
    // The minor version is printed as a plain decimal, so 1 and 13 give "1.13".
    a.minor = 13;
    auto e = parseSearchAnswer(a.bytes().data(), 68);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->model, "KVS-600EN");
    EXPECT_EQ(e->firmware, "1.13");
    EXPECT_EQ(e->mac, "00-1a-2b-3c-4d-5e");
    EXPECT_EQ(e->ip, "192.168.0.20");
    EXPECT_EQ(e->state, "允许远程配置");
    EXPECT_TRUE(e->remoteAllowed);

    struct Case {
        uint32_t code, model, remote;
        const char* name;  // nullptr: ignored
        bool allowed;
    };
    // Only the value 1 allows remote configuration. 0x100 and 2 must both read as forbidden, which
    // rules out a simple test for non-zero. Codes 4 and 5 are refused even with a known model, as
    // is model 60003 with the right code.
    for (const Case c : {Case{3, 60001, 1, "KVS-600QT", true}, Case{3, 61001, 0x100, "KV-610QT", false},
                         Case{3, 61001, 2, "KV-610QT", false}, Case{3, 60003, 1, nullptr, false},
                         Case{4, 61001, 1, nullptr, false}, Case{5, 60001, 1, nullptr, false}}) {
        GatewayAnswer g;
        g.code = c.code;
        g.model = c.model;
        g.remote = c.remote;
        auto r = parseSearchAnswer(g.bytes().data(), 68);
        ASSERT_EQ(r.has_value(), c.name != nullptr) << c.model;
        if (r) {
            EXPECT_EQ(r->model, c.name);
            EXPECT_EQ(r->remoteAllowed, c.allowed);
            EXPECT_EQ(r->state, c.allowed ? "允许远程配置" : "禁止远程配置");
        }
    }
}

TEST_F(SearchTest, TwoGatewaysOnTheFirstTickAreListedInArrivalOrderAndEndTheSearch)
{
    GatewayAnswer first, second;
    second.ip = 0xC0A80015;
    second.model = 60001;
    answerSearches(net, {0x7F000002, kGatewayPort}, first.bytes(), Ms{10});
    answerSearches(net, {0x7F000003, kGatewayPort}, second.bytes(), Ms{20});
    SearchSession search(net, clock, settings());
    const SearchOutcome out = search.run(false, "", &seen);

    // Each row has the address its answer came from; the one written inside it only informs.
    ASSERT_EQ(out.found.size(), 2u);
    EXPECT_EQ(out.found[0].number, " 1");
    EXPECT_EQ(out.found[0].ip, "127.0.0.2");
    EXPECT_EQ(out.found[0].reportedIp, "192.168.0.20");
    EXPECT_EQ(out.found[1].number, " 2");
    EXPECT_EQ(out.found[1].model, "KVS-600QT");
    EXPECT_EQ(out.status, "搜索完成");
    EXPECT_EQ(out.progress, 100);
    EXPECT_TRUE(out.refreshEnabled);
    // The first tick's request, and once answers came one more, to the configured broadcast
    // address alone; the repeated answers are merged.
    ASSERT_EQ(net.datagramsSent().size(), 2u);
    const FakeDatagram& request = net.datagramsSent()[0];
    EXPECT_EQ(request.at, Ms{300});
    EXPECT_EQ(net.datagramsSent()[1].at, Ms{300 + 20 + 350});
    EXPECT_EQ(request.to, (Endpoint{kLoopbackBroadcast, kGatewayPort}));
    EXPECT_EQ(request.from.port, kLocalPort);
    EXPECT_EQ(hex(request.bytes, 8), "00 00 00 03 00 00 00 00");
    EXPECT_EQ(net.datagramsSent()[1].bytes, request.bytes);
    EXPECT_TRUE(net.broadcastEnabled);
    EXPECT_EQ(net.receiveTimeouts, std::vector<Ms>{Ms{350}});
    // Each tick receives until its receive times out: one tick longer than the first answers.
    EXPECT_EQ(clock.now(), Ms{2 * (300 + 20 + 350) - 300});
    EXPECT_EQ(seen.statusSeen.front(), "正在搜索");
    EXPECT_EQ(seen.progressSeen, (std::vector<int>{0, 20, 100}));

    // Row 2 chosen: its address, firmware and permission become the target's.
    EthernetTarget target;
    SharedFlags flags;
    EXPECT_EQ(chooseEquipment(target, flags, out.found[1]), "KVS-600QT");
    EXPECT_EQ(target.targetAddress, "127.0.0.3");
    EXPECT_EQ(target.firmwareText, "2.1");
    EXPECT_TRUE(flags.remoteConfigAllowed);
}

TEST_F(SearchTest, AnswersAreMergedByAddressAndMac)
{
    // Twice the same gateway, then one that shares its MAC from another address (two rows).
    GatewayAnswer a;
    net.onDatagram({0x7F000002, kGatewayPort}, [&](FakeNetwork& n, const FakeDatagram& d) {
        n.deliver({0x7F000002, kGatewayPort}, d.from.port, a.bytes());
        n.deliver({0x7F000002, kGatewayPort}, d.from.port, a.bytes(), Ms{5});
        n.deliver({0x7F000004, kGatewayPort}, d.from.port, a.bytes(), Ms{6});
    });
    SearchSession search(net, clock, settings());
    const SearchOutcome out = search.run(false, "");
    ASSERT_EQ(out.found.size(), 2u);
    EXPECT_EQ(out.found[0].ip, "127.0.0.2");
    EXPECT_EQ(out.found[1].ip, "127.0.0.4");
    EXPECT_EQ(out.found[1].number, " 2");
}

TEST_F(SearchTest, AGatewayWhoseFirstAnswerWasLostIsHeardOnTheExtraTick)
{
    GatewayAnswer clean, lossy;
    lossy.mac[5] = 0x77;
    answerSearches(net, {0x7F000002, kGatewayPort}, clean.bytes());
    int requests = 0;
    net.onDatagram({0x7F000003, kGatewayPort}, [&](FakeNetwork& n, const FakeDatagram& d) {
        if (++requests == 2)
            n.deliver({0x7F000003, kGatewayPort}, d.from.port, lossy.bytes(), Ms{10});
    });
    SearchSession search(net, clock, settings());
    const SearchOutcome out = search.run(false, "");
    ASSERT_EQ(out.found.size(), 2u);
    EXPECT_EQ(out.found[0].ip, "127.0.0.2");
    EXPECT_EQ(out.found[1].ip, "127.0.0.3");
    EXPECT_EQ(requests, 2);
}

TEST_F(SearchTest, IgnoredAnswersDoNotEndTheTickAndShortOnesAreDropped)
{
    GatewayAnswer wrongModel, shortOne, partial, good;
    wrongModel.model = 12345;
    shortOne.size = 15;
    partial.size = 40;        // past the 16-byte minimum: the missing bytes read as zero
    partial.ip = 0x7F000009;  // the answer names another address than it came from
    net.onDatagram({0x7F000002, kGatewayPort}, [&](FakeNetwork& n, const FakeDatagram& d) {
        const Endpoint g{0x7F000002, kGatewayPort};
        n.deliver(g, d.from.port, wrongModel.bytes(), Ms{1});
        n.deliver(g, d.from.port, shortOne.bytes(), Ms{2});
        n.deliver(g, d.from.port, partial.bytes(), Ms{3});
    });
    SearchSession search(net, clock, settings());
    const SearchOutcome out = search.run(false, "");
    ASSERT_EQ(out.found.size(), 1u);
    EXPECT_EQ(out.found[0].number, " 1");
    EXPECT_EQ(out.found[0].ip, "127.0.0.2");
    EXPECT_EQ(out.found[0].reportedIp, "127.0.0.9");
    EXPECT_EQ(addressColumnText(out.found[0]), "127.0.0.2（应答地址127.0.0.9）");
    EXPECT_EQ(out.found[0].state, "禁止远程配置");
}

TEST_F(SearchTest, NobodyAnsweringEndsAfterFiveTicksWithOnlyRefresh)
{
    SearchSession search(net, clock, settings(), [] { return false; });
    const SearchOutcome out = search.run(false, "", &seen);
    EXPECT_TRUE(out.found.empty());
    // Nothing found says so, with the next steps: the local port, the subnet, the direct address.
    EXPECT_EQ(out.status.rfind("未找到网关。", 0), 0u) << out.status;
    for (const char* step : {"UDP端口20002", "同一网段", "“以太网配置”", "“使用搜索功能”"})
        EXPECT_NE(out.status.find(step), std::string::npos) << step;
    EXPECT_EQ(out.status.find("防火墙已启用"), std::string::npos);
    EXPECT_TRUE(out.refreshEnabled);
    EXPECT_EQ(seen.progressSeen, (std::vector<int>{0, 20, 40, 60, 80, 100}));
    ASSERT_EQ(net.datagramsSent().size(), 5u);
    // Each tick holds the line for its 350 ms receive; the next one, already due, follows at once.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(net.datagramsSent()[i].at, Ms{300 + 350 * static_cast<int>(i)});
    EXPECT_EQ(clock.now(), Ms{300 + 5 * 350});
}

TEST_F(SearchTest, TheSearchEndsOneTickAfterTheFirstThatFoundSomething)
{
    GatewayAnswer a;
    int requests = 0;
    net.onDatagram({0x7F000002, kGatewayPort}, [&](FakeNetwork& n, const FakeDatagram& d) {
        if (++requests == 3)
            n.deliver({0x7F000002, kGatewayPort}, d.from.port, a.bytes(), Ms{10});
    });
    SearchSession search(net, clock, settings());
    const SearchOutcome out = search.run(false, "", &seen);
    EXPECT_EQ(out.found.size(), 1u);
    EXPECT_EQ(requests, 4);
    EXPECT_EQ(seen.progressSeen, (std::vector<int>{0, 20, 40, 60, 100}));

    // Refresh searches again from scratch on the same socket.
    const SearchOutcome again = search.refresh(&seen);
    EXPECT_TRUE(again.found.empty());
    EXPECT_EQ(requests, 9);
}

TEST(SubnetBroadcast, ComputedWhereTheSystemGivesNoneOrTheAddressItself)
{
    constexpr uint32_t kAddress = 0x0A000005;  // 10.0.0.5
    struct Case {
        uint32_t mask;
        std::optional<uint32_t> reported;
        bool canBroadcast;
        std::optional<uint32_t> expected;
    };
    for (const Case& c : {
             Case{0xFFFFFF00, std::nullopt, true, 0x0A0000FF},  // "ip addr add 10.0.0.5/24": none given
             Case{0xFFFFFF00, kAddress, true, 0x0A0000FF},      // the address itself given
             Case{0xFFFFFF00, 0u, true, 0x0A0000FF}, Case{0xFFFFFFFC, std::nullopt, true, 0x0A000007},  // /30
             Case{0xFFFF0000, 0x0A0000FF, true, 0x0A0000FF},       // one the user set is kept
             Case{0xFFFFFFFE, std::nullopt, true, std::nullopt},   // /31: two hosts, no broadcast
             Case{0xFFFFFFFF, kAddress, true, std::nullopt},       // /32
             Case{0xFFFFFF00, std::nullopt, false, std::nullopt},  // point-to-point
         }) {
        EXPECT_EQ(subnetBroadcast(kAddress, c.mask, c.reported, c.canBroadcast), c.expected)
            << std::hex << c.mask << " " << c.reported.value_or(1);
    }
}

class InterfaceSearchTest : public SearchTest {
protected:
    InterfaceSearchTest()
    {
        net.interfaceList = {
            {"lo", 1, 0x7F000001, 0xFF000000, std::nullopt, true},
            {"eth0", 2, 0xC0A80105, 0xFFFFFF00, 0xC0A801FF, false},    // 192.168.1.5/24
            {"eth1", 3, 0x0A000002, 0xFFFFFF00, 0x0A0000FF, false},    // 10.0.0.2/24
            {"eth1", 3, 0x0A000102, 0xFFFFFF00, 0x0A0001FF, false},    // and 10.0.1.2/24
            {"eth2", 4, 0x0A000003, 0xFFFFFF00, 0x0A0000FF, false},    // a second NIC in 10.0.0.0/24
            {"tun0", 5, 0xAC100002, 0xFFFFFFFF, std::nullopt, false},  // a VPN, point-to-point
        };
    }
    EthernetSettings defaultBroadcast()
    {
        EthernetSettings s = settings();
        s.broadcastAddress = "255.255.255.255";
        return s;
    }
    // Where the first tick's requests went (the ticks after it send the same).
    std::vector<std::pair<uint32_t, unsigned>> destinations() const
    {
        std::vector<std::pair<uint32_t, unsigned>> to;
        for (const auto& d : net.datagramsSent())
            if (d.at == net.datagramsSent().front().at)
                to.emplace_back(d.to.address, d.interfaceIndex);
        return to;
    }
};

TEST_F(InterfaceSearchTest, TheLimitedBroadcastLeavesByEveryInterfaceWithEachSubnetsOwnBeside)
{
    // Nothing leaves the process: the fake network only records where it would have gone.
    GatewayAnswer onSecondNic;
    onSecondNic.ip = 0x0A000063;
    onSecondNic.mac[5] = 0x99;
    // Cabled to eth2 alone: a search that used only the first NIC of the subnet would miss it.
    answerSearches(net, {0x0A000063, kGatewayPort}, onSecondNic.bytes(), Ms{10}, 4);
    SearchSession search(net, clock, defaultBroadcast());
    const SearchOutcome out = search.run(false, "");

    const std::vector<std::pair<uint32_t, unsigned>> expected = {
        {0xFFFFFFFF, 2}, {0xC0A801FF, 2},                   // eth0
        {0xFFFFFFFF, 3}, {0x0A0000FF, 3}, {0x0A0001FF, 3},  // eth1: once, both subnets
        {0xFFFFFFFF, 4}, {0x0A0000FF, 4},                   // eth2: its own, though the same subnet
        {0xFFFFFFFF, 5},                                    // tun0: no broadcast address
    };
    EXPECT_EQ(destinations(), expected);
    EXPECT_EQ(net.datagramsSent().size(), 2 * expected.size()) << "the first tick and the extra one";
    // Both requests out of eth2 reach it; it is listed once, in its subnet, heard on eth2.
    ASSERT_EQ(out.found.size(), 1u);
    EXPECT_EQ(out.found[0].ip, "10.0.0.99");
    EXPECT_EQ(out.found[0].answeredOn, "eth2");
    EXPECT_FALSE(out.found[0].outsideSubnets);
}

TEST_F(InterfaceSearchTest, AGatewayOutsideEverySubnetIsListedAndMarkedWithItsInterface)
{
    GatewayAnswer factory;  // 192.168.0.20: none of the machine's subnets
    GatewayAnswer inside;
    inside.ip = 0x0A000163;  // 10.0.1.99, eth1's second subnet
    inside.mac[5] = 0x01;
    answerSearches(net, {0xC0A80014, kGatewayPort}, factory.bytes(), Ms{10}, 2);
    answerSearches(net, {0x0A000163, kGatewayPort}, inside.bytes(), Ms{20}, 3);
    SearchSession search(net, clock, defaultBroadcast());
    const SearchOutcome out = search.run(false, "");

    ASSERT_EQ(out.found.size(), 2u);
    EXPECT_EQ(out.found[0].ip, "192.168.0.20");
    EXPECT_TRUE(out.found[0].outsideSubnets);
    EXPECT_EQ(out.found[0].answeredOn, "eth0");
    EXPECT_EQ(out.found[1].ip, "10.0.1.99");
    EXPECT_FALSE(out.found[1].outsideSubnets);
    EXPECT_EQ(out.found[1].answeredOn, "eth1");

    // Choosing the marked row carries the notice to the transfers; the other row has none.
    EthernetTarget target;
    SharedFlags flags;
    chooseEquipment(target, flags, out.found[0]);
    const auto notice = outsideSubnetsNotice(target);
    ASSERT_TRUE(notice.has_value());
    EXPECT_NE(notice->find("192.168.0.20"), std::string::npos);
    EXPECT_NE(notice->find("网卡eth0"), std::string::npos);
    EXPECT_NE(notice->find("同网段的IP地址"), std::string::npos);
    EXPECT_NE(notice->find("新地址"), std::string::npos);
    chooseEquipment(target, flags, out.found[1]);
    EXPECT_FALSE(outsideSubnetsNotice(target).has_value());
}

TEST_F(InterfaceSearchTest, ABroadcastAddressTheUserSetGoesAloneAndLoopbackAloneIsRouted)
{
    answerSearches(net, {0x7F000002, kGatewayPort}, GatewayAnswer{}.bytes());
    SearchSession userSet(net, clock, settings());  // 127.255.255.255
    userSet.run(false, "");
    EXPECT_EQ(destinations(), (std::vector<std::pair<uint32_t, unsigned>>{{kLoopbackBroadcast, 0}}));

    FakeClock otherClock;
    FakeNetwork loopbackOnly{otherClock};
    loopbackOnly.interfaceList = {net.interfaceList[0]};
    SearchSession search(loopbackOnly, otherClock, defaultBroadcast());
    search.run(false, "");
    ASSERT_FALSE(loopbackOnly.datagramsSent().empty());
    EXPECT_EQ(loopbackOnly.datagramsSent()[0].to.address, kLimitedBroadcast);
    EXPECT_EQ(loopbackOnly.datagramsSent()[0].interfaceIndex, 0u);
}

TEST_F(InterfaceSearchTest, ADirectQuestionOutsideEverySubnetListensForThatGatewayByBroadcast)
{
    // No route reaches 192.168.0.20: it hears only what eth0's link carries as a broadcast.
    const Endpoint factory{0xC0A80014, kGatewayPort};
    GatewayAnswer answer;
    net.onDatagram(factory, [&](FakeNetwork& n, const FakeDatagram& d) {
        if (d.interfaceIndex == 2 && (d.to.address & 0xFF) == 0xFF)
            n.deliver(factory, d.from.port, answer.bytes(), Ms{10}, 2);
    });
    // Another gateway on that link answers the same broadcast; it was not asked for.
    GatewayAnswer other;
    other.ip = 0xC0A80015;
    other.mac[5] = 0x77;
    answerSearches(net, {0xC0A80015, kGatewayPort}, other.bytes(), Ms{20}, 2);

    SearchSession search(net, clock, settings());  // even with a broadcast address the user set
    const SearchOutcome out = search.run(true, "192.168.0.20");
    ASSERT_EQ(out.found.size(), 1u);
    EXPECT_EQ(out.found[0].ip, "192.168.0.20");
    EXPECT_TRUE(out.found[0].outsideSubnets);
    EXPECT_EQ(out.found[0].answeredOn, "eth0");
    EXPECT_EQ(out.status, "搜索完成");

    // A silent gateway inside a subnet is asked directly only.
    FakeClock otherClock;
    FakeNetwork inside{otherClock};
    inside.interfaceList = net.interfaceList;
    SearchSession quiet(inside, otherClock, settings());
    EXPECT_TRUE(quiet.run(true, "10.0.0.99").found.empty());
    for (const FakeDatagram& d : inside.datagramsSent())
        EXPECT_EQ(d.to.address, 0x0A000063u);
}

TEST(PlaceAnswer, NothingIsMarkedWhenTheSystemListedNoInterface)
{
    CEquipment e;
    e.ip = "192.168.0.20";
    placeAnswer(e, {}, 3);
    EXPECT_FALSE(e.outsideSubnets);
    EXPECT_TRUE(e.answeredOn.empty());
    // A loopback gateway of the simulator lies in lo's subnet.
    e.ip = "127.0.0.2";
    placeAnswer(e, {{"lo", 1, 0x7F000001, 0xFF000000, std::nullopt, true}}, 1);
    EXPECT_FALSE(e.outsideSubnets);
    EXPECT_EQ(e.answeredOn, "lo");
}

TEST_F(SearchTest, LocalPortHeldByAnotherProgramIsSaidAndNothingIsSent)
{
    net.portsInUse.insert(kLocalPort);
    answerSearches(net, {0x7F000002, kGatewayPort}, GatewayAnswer{}.bytes());
    SearchSession search(net, clock, settings());
    // Both modes need the local port, so both must report it as taken, name its number and leave
    // refresh usable for another try.
    for (bool direct : {false, true}) {
        const SearchOutcome out = search.run(direct, "127.0.0.2");
        EXPECT_TRUE(out.localPortInUse);
        EXPECT_EQ(out.status, "本机UDP端口20002已被其他程序占用，无法搜索网关");
        EXPECT_TRUE(out.found.empty());
        EXPECT_TRUE(out.refreshEnabled);
    }
    EXPECT_TRUE(net.datagramsSent().empty());

    // Once the port is free, refresh binds it and finds the gateway.
    net.portsInUse.clear();
    search.run(false, "");
    // Blocks the port again after the search has bound it. The refresh can succeed only by using
    // the socket it already has; a new bind would fail here.
    net.portsInUse.insert(kLocalPort);
    EXPECT_EQ(search.refresh().found.size(), 1u);
}

TEST_F(SearchTest, OtherSocketFailuresEndQuietlyAfterFiveAttempts)
{
    for (int failure = 0; failure < 3; ++failure) {
        FakeClock c;
        FakeNetwork n{c};
        n.failOpen = failure == 0;
        n.failOptions = failure == 1;
        n.failBind = failure == 2;
        SearchSession search(n, c, settings());
        const SearchOutcome out = search.run(false, "");
        EXPECT_EQ(out.status.rfind("未找到网关", 0), 0u) << failure;
        EXPECT_EQ(out.progress, 100);
        EXPECT_FALSE(out.localPortInUse);
        EXPECT_TRUE(n.datagramsSent().empty());
        EXPECT_EQ(c.now(), Ms{300 * 5 + 300}) << "five ticks of the timer alone";
    }
}

TEST_F(SearchTest, AnEmptySearchBehindAFirewallNamesThePortToOpen)
{
    SearchSession search(net, clock, settings(), [] { return true; });
    const SearchOutcome out = search.run(false, "");
    EXPECT_EQ(out.status.rfind("未找到网关", 0), 0u);
    EXPECT_NE(out.status.find("防火墙已启用"), std::string::npos);
    EXPECT_NE(out.status.find("UDP端口20002"), std::string::npos);

    // A search that found something says nothing of the firewall.
    answerSearches(net, {0x7F000002, kGatewayPort}, GatewayAnswer{}.bytes());
    EXPECT_EQ(search.refresh().status, "搜索完成");
}

TEST_F(SearchTest, DirectModeTakesOnlyTheAskedGatewaysOwnAnswer)
{
    // Whatever else answers first, only a full answer from 127.0.0.5 and the gateway port counts.
    const Endpoint asked{0x7F000005, kGatewayPort};
    GatewayAnswer impostor, shortOne, real;
    impostor.model = 60001;
    shortOne.size = 12;    // header and model code only: dropped as the broadcast drops it
    real.ip = 0x0A000005;  // it names another address than it answers from
    net.onDatagram(asked, [&](FakeNetwork& n, const FakeDatagram& d) {
        n.deliver({0x7F000006, kGatewayPort}, d.from.port, impostor.bytes(), Ms{1});
        n.deliver({0x7F000005, 40001}, d.from.port, impostor.bytes(), Ms{2});
        n.deliver(asked, d.from.port, shortOne.bytes(), Ms{3});
        n.deliver(asked, d.from.port, real.bytes(), Ms{20});
    });
    SearchSession search(net, clock, settings());
    const SearchOutcome out = search.run(true, "127.0.0.5");
    ASSERT_EQ(out.found.size(), 1u);
    EXPECT_EQ(out.found[0].model, "KV-610QT");
    EXPECT_EQ(out.found[0].ip, "127.0.0.5");
    EXPECT_EQ(out.found[0].reportedIp, "10.0.0.5");
    EXPECT_EQ(out.status, "搜索完成");
    EXPECT_EQ(out.progress, 100);
    ASSERT_EQ(net.datagramsSent().size(), 1u);
    EXPECT_EQ(net.datagramsSent()[0].to, asked);
    EXPECT_FALSE(net.broadcastEnabled);
    EXPECT_EQ(clock.now(), Ms{20});
    // The transfer goes where the answer came from, and a download to it asks first.
    EthernetTarget target;
    SharedFlags flags;
    chooseEquipment(target, flags, out.found[0]);
    EXPECT_EQ(target.targetAddress, "127.0.0.5");
    const auto question = otherAddressQuestion(out.found[0]);
    ASSERT_TRUE(question);
    EXPECT_NE(question->find("10.0.0.5"), std::string::npos);
    CEquipment same = out.found[0];
    same.reportedIp = same.ip;
    EXPECT_FALSE(otherAddressQuestion(same));
    EXPECT_EQ(addressColumnText(same), "127.0.0.5");
}

TEST_F(SearchTest, DirectModeAsksAgainWithinItsOneSecondWhenNothingCame)
{
    int requests = 0;
    net.onDatagram({0x7F000005, kGatewayPort}, [&](FakeNetwork& n, const FakeDatagram& d) {
        if (++requests == 2)  // the first request or its answer was lost
            n.deliver({0x7F000005, kGatewayPort}, d.from.port, GatewayAnswer{}.bytes(), Ms{10});
    });
    SearchSession search(net, clock, settings());
    const SearchOutcome out = search.run(true, "127.0.0.5");
    ASSERT_EQ(out.found.size(), 1u);
    ASSERT_EQ(net.datagramsSent().size(), 2u);
    EXPECT_EQ(net.datagramsSent()[1].at, Ms{333});
    EXPECT_EQ(clock.now(), Ms{343});
}

TEST_F(SearchTest, DirectModeWithNobodyThereSaysWhoDidNotAnswerAndRefreshAsksAgain)
{
    for (bool firewall : {false, true}) {
        FakeClock c;
        FakeNetwork n{c};
        SearchSession search(n, c, settings(), [firewall] { return firewall; });
        const SearchOutcome out = search.run(true, "127.0.0.7");
        EXPECT_TRUE(out.found.empty());
        EXPECT_EQ(out.status.find("搜索完成"), std::string::npos) << out.status;
        EXPECT_EQ(out.status.rfind("未找到网关：地址127.0.0.7没有应答。", 0), 0u) << out.status;
        EXPECT_NE(out.status.find("同一网段"), std::string::npos);
        EXPECT_NE(out.status.find("UDP端口20002"), std::string::npos);
        EXPECT_NE(out.status.find("“以太网配置”"), std::string::npos);
        EXPECT_EQ(out.status.find("防火墙") != std::string::npos, firewall);
        // Three requests within the one second the single request had.
        std::vector<Ms> at;
        for (const auto& d : n.datagramsSent())
            at.push_back(d.at);
        EXPECT_EQ(at, (std::vector<Ms>{Ms{0}, Ms{333}, Ms{666}}));
        EXPECT_EQ(c.now(), Ms{1000});

        // The gateway is switched on meanwhile: 刷新 asks the same address again and finds it.
        answerSearches(n, {0x7F000007, kGatewayPort}, GatewayAnswer{}.bytes());
        const SearchOutcome again = search.refresh();
        ASSERT_EQ(n.datagramsSent().size(), 4u);
        EXPECT_EQ(n.datagramsSent()[3].to, (Endpoint{0x7F000007, kGatewayPort}));
        ASSERT_EQ(again.found.size(), 1u);
        EXPECT_EQ(again.found[0].number, " 1");
        EXPECT_EQ(again.status, "搜索完成");
    }
}

TEST_F(SearchTest, ACancelledClockEndsTheSearchWithoutAVerdict)
{
    // Cancelled before the first tick, so the search ends before it has sent anything. The outcome
    // is marked as cancelled, which keeps it apart from a search that found nobody.
    clock.cancel();
    SearchSession search(net, clock, settings());
    const SearchOutcome out = search.run(false, "");
    EXPECT_TRUE(out.cancelled);
    EXPECT_TRUE(net.datagramsSent().empty());
}

TEST(EthernetConfig, OpeningTogglingAcceptingAndCancelling)
{
    EthernetTarget t;
    t.directAddress = "0.0.0.0";
    EthernetConfigView v = openEthernetConfig(t);
    EXPECT_TRUE(v.useSearch);
    EXPECT_FALSE(v.addressEnabled);
    EXPECT_FALSE(t.directMode);

    // Typed address on OK: remembered and targeted.
    EXPECT_TRUE(toggleUseSearch(t, false));
    // The toggle takes effect on the target at once, before OK. Its return value says whether the
    // address field is now enabled.
    EXPECT_TRUE(t.directMode);
    acceptEthernetConfig(t, false, "127.0.0.9");
    EXPECT_EQ(t.targetAddress, "127.0.0.9");
    EXPECT_EQ(t.directAddress, "127.0.0.9");
    EXPECT_TRUE(t.directMode);

    v = openEthernetConfig(t);
    EXPECT_FALSE(v.useSearch);
    EXPECT_TRUE(v.addressEnabled);
    EXPECT_EQ(v.address, "127.0.0.9");
    // An emptied control keeps the remembered address.
    acceptEthernetConfig(t, false, "0.0.0.0");
    EXPECT_EQ(t.targetAddress, "127.0.0.9");
    EXPECT_TRUE(t.directMode);

    // Cancel clears the target and leaves direct mode but keeps the remembered address, so the
    // user need not type it again.
    cancelEthernetConfig(t);
    EXPECT_TRUE(t.targetAddress.empty());
    EXPECT_FALSE(t.directMode);
    EXPECT_EQ(t.directAddress, "127.0.0.9");

    // Ticking "使用搜索功能" forgets the address; OK then searches by broadcast.
    EXPECT_FALSE(toggleUseSearch(t, true));
    EXPECT_TRUE(t.directAddress.empty());
    // With search ticked the address passed in is ignored, and the empty target is what leads to a
    // broadcast.
    acceptEthernetConfig(t, true, "127.0.0.9");
    EXPECT_TRUE(t.targetAddress.empty());
    EXPECT_FALSE(t.directMode);
}

}  // namespace
}  // namespace tk880
