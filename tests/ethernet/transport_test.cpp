// One suite for both Networks: the in-memory fake on a FakeClock and the BSD sockets on loopback.
// Whatever a session may rely on must hold for both.

#include "ethernet/FakeNetwork.h"
#include "ethernet/PosixNetwork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace tk880 {
namespace {

using Ms = Clock::Ms;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kLoopback = 0x7F000001;

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Peers scripted on the fake network. The typed tests use this type and RealEnv through the same
// member names, so a helper one test calls has to exist in both.
struct FakeEnv {
    FakeClock clock;
    FakeNetwork net{clock};
    // Each helper that needs a port takes the next one, so two peers in a test never share an
    // endpoint.
    uint16_t nextPort = 20000;

    Endpoint udpEcho()
    {
        const Endpoint at{kLoopback, nextPort++};
        // The echo goes to the sender's port 5 ms later on the fake clock and keeps the interface
        // index, which the sendVia test reads back.
        net.onDatagram(at, [at](FakeNetwork& n, const FakeDatagram& d) {
            n.deliver(at, d.from.port, d.bytes, Ms{5}, d.interfaceIndex);
        });
        return at;
    }
    // The fake machine has loopback alone, as the real one lists it.
    unsigned loopbackIndex()
    {
        net.interfaceList = {{"lo", 1, kLoopback, 0xFF000000, std::nullopt, true}};
        return 1;
    }
    enum class Peer { Echo, Silent, Closes };
    Endpoint tcpPeer(Peer kind)
    {
        const Endpoint at{kLoopback, nextPort++};
        if (kind == Peer::Closes) {
            net.acceptOn(at, [](FakeConnection&, const Bytes&) {});
            // There is no connection to close before the client connects, so the wish is kept here
            // and afterConnect() carries it out.
            closeOnConnect_ = true;
        } else {
            net.acceptOn(at, [kind](FakeConnection& c, const Bytes& b) {
                if (kind == Peer::Echo)
                    c.reply(b, Ms{5});
            });
        }
        return at;
    }
    // Called after connect: the closing peer closes at once.
    void afterConnect()
    {
        // The newest connection is the one the test has just made.
        if (closeOnConnect_ && !net.connections().empty())
            net.connections().back()->close();
    }
    Endpoint refused()
    {
        const Endpoint at{kLoopback, nextPort++};
        net.refuseOn(at);
        return at;
    }
    uint16_t heldPort()
    {
        // Marks the port before handing it out, so a bind to the returned number finds it taken.
        net.portsInUse.insert(nextPort);
        return nextPort++;
    }
    bool closeOnConnect_ = false;
};

// Loopback peers on their own threads, each bounded in time.
struct RealEnv {
    SteadyClock clock;
    PosixNetwork net;
    std::vector<std::thread> threads;
    std::vector<int> fds;

    // Joins before closing, because the threads still poll and accept on these descriptors. Every
    // wait in a thread is limited to 3 s, so the joins come to an end.
    ~RealEnv()
    {
        for (auto& t : threads)
            t.join();
        for (int fd : fds)
            ::close(fd);
    }

    // Binds to port 0, which lets the system pick a free port, and asks for the number afterwards.
    // Tests running side by side so do not collide.
    static Endpoint boundTo(int fd)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            ADD_FAILURE() << "bind";
        socklen_t size = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        return {kLoopback, ntohs(a.sin_port)};
    }
    // poll also returns 1 when the other side has hung up, so a wait on a connection ends early
    // once the client closes it.
    static bool readable(int fd, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    }

    Endpoint udpEcho()
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        fds.push_back(fd);
        const Endpoint at = boundTo(fd);
        // Serves a single datagram and ends. The descriptor is captured by value, since the local
        // variable is gone by the time the thread runs.
        threads.emplace_back([fd] {
            if (!readable(fd, 3000))
                return;
            uint8_t buf[2000];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n >= 0)
                sendto(fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), size);
        });
        return at;
    }
    enum class Peer { Echo, Silent, Closes };
    Endpoint tcpPeer(Peer kind)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        fds.push_back(fd);
        const Endpoint at = boundTo(fd);
        // Listening starts before the endpoint is returned, so a client can connect even if the
        // thread has not reached accept yet.
        listen(fd, 1);
        threads.emplace_back([fd, kind] {
            if (!readable(fd, 3000))
                return;
            const int c = accept(fd, nullptr, nullptr);
            if (c < 0)
                return;
            // The closing peer skips all reading and goes straight to close, which the client sees
            // as the end of the stream.
            if (kind != Peer::Closes && readable(c, 3000)) {
                uint8_t buf[2000];
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                // MSG_NOSIGNAL keeps a client that has already gone from killing the test program
                // with SIGPIPE; the send then just fails.
                if (kind == Peer::Echo && n > 0)
                    send(c, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
                // The silent peer holds the connection until the client gives up.
                readable(c, 3000);
            }
            ::close(c);
        });
        return at;
    }
    // Nothing to do here: the real peer's own thread closes the connection after accept.
    void afterConnect() {}
    unsigned loopbackIndex() { return if_nametoindex("lo"); }
    Endpoint refused()
    {
        // A port that was bound and is closed again: nobody listens there.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Binding first finds a number that was free a moment ago, which a fixed number could not
        // promise.
        const Endpoint at = boundTo(fd);
        ::close(fd);
        return at;
    }
    uint16_t heldPort()
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        // Stays open until the destructor; closing it here would free the port before the test
        // tries to bind it.
        fds.push_back(fd);
        sockaddr_in a{};
        // The address is left at zero, so the port is held on all local addresses and not on
        // loopback alone.
        a.sin_family = AF_INET;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        return ntohs(a.sin_port);
    }
};

template <typename Env> class TransportTest : public ::testing::Test {
protected:
    // As a fixture member it outlives the sockets a test body holds. Those close first, which ends
    // a silent peer's last wait before ~RealEnv joins its thread.
    Env env_;
};

using Envs = ::testing::Types<FakeEnv, RealEnv>;
// Runs every TYPED_TEST below twice, once with each environment.
TYPED_TEST_SUITE(TransportTest, Envs);

TYPED_TEST(TransportTest, DatagramGoesAndComesBackFromThePeer)
{
    auto& env = this->env_;
    const Endpoint peer = env.udpEcho();
    auto s = env.net.openDatagram();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->setReceiveTimeout(Ms{2000}));
    ASSERT_EQ(s->bind(0), BindResult::Ok);
    // bind(0) leaves the choice of port to the network, and localPort() must then tell the number
    // chosen.
    EXPECT_NE(s->localPort(), 0);
    const Bytes out = bytesOf("search request");
    ASSERT_TRUE(s->sendTo(out.data(), out.size(), peer));

    // A buffer shorter than the datagram keeps its first bytes.
    uint8_t buf[6] = {};
    // 14 bytes were sent and 6 fit: the result is Ok with size 6, not an error, so a caller cannot
    // tell from it that the datagram was longer.
    const Received r = s->receive(buf, sizeof buf);
    ASSERT_EQ(r.status, IoStatus::Ok);
    EXPECT_EQ(r.size, 6u);
    EXPECT_EQ(std::string(buf, buf + 6), "search");
    EXPECT_EQ(r.from, peer);
}

TYPED_TEST(TransportTest, DatagramSentOutOfAnInterfaceComesBackSayingWhichOne)
{
    auto& env = this->env_;
    const unsigned lo = env.loopbackIndex();
    ASSERT_NE(lo, 0u);
    const auto listed = env.net.interfaces();
    // Matches index and address together, since one interface can be listed with several
    // addresses.
    const auto entry = std::find_if(listed.begin(), listed.end(), [&](const NetworkInterface& i) {
        return i.index == lo && i.address == kLoopback;
    });
    ASSERT_NE(entry, listed.end());
    EXPECT_TRUE(entry->loopback);
    EXPECT_EQ(entry->mask, 0xFF000000u);
    EXPECT_FALSE(entry->broadcast.has_value());

    const Endpoint peer = env.udpEcho();
    auto s = env.net.openDatagram();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->setReceiveTimeout(Ms{2000}));
    ASSERT_EQ(s->bind(0), BindResult::Ok);
    const Bytes out = bytesOf("via");
    // The refused send must leave the socket usable: the next line sends through the same one.
    EXPECT_FALSE(s->sendVia(out.data(), out.size(), peer, 999999)) << "no such interface";
    ASSERT_TRUE(s->sendVia(out.data(), out.size(), peer, lo));
    uint8_t buf[8] = {};
    const Received r = s->receive(buf, sizeof buf);
    ASSERT_EQ(r.status, IoStatus::Ok);
    EXPECT_EQ(std::string(buf, buf + r.size), "via");
    EXPECT_EQ(r.interfaceIndex, lo);
}

TYPED_TEST(TransportTest, DatagramReceiveTimesOutAfterItsTimeout)
{
    auto& env = this->env_;
    auto s = env.net.openDatagram();
    ASSERT_TRUE(s->setReceiveTimeout(Ms{150}));
    ASSERT_EQ(s->bind(0), BindResult::Ok);
    const Ms start = env.clock.now();
    uint8_t buf[8];
    EXPECT_EQ(s->receive(buf, sizeof buf).status, IoStatus::Timeout);
    // Allows 10 ms less than the timeout for rounding. There is no upper bound, as a busy machine
    // may wake the thread late.
    EXPECT_GE(env.clock.now() - start, Ms{140});
}

TYPED_TEST(TransportTest, BindToAPortAnotherProgramHoldsSaysInUse)
{
    auto& env = this->env_;
    const uint16_t held = env.heldPort();
    auto s = env.net.openDatagram();
    // A taken port has a result of its own, so a caller can tell it from other bind failures.
    EXPECT_EQ(s->bind(held), BindResult::InUse);
}

TYPED_TEST(TransportTest, StreamExchangesBytesWithThePeer)
{
    auto& env = this->env_;
    const Endpoint peer = env.tcpPeer(TypeParam::Peer::Echo);
    auto s = env.net.openStream();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->setReceiveTimeout(Ms{2000}));
    ASSERT_TRUE(s->setSendTimeout(Ms{2000}));
    ASSERT_TRUE(s->connect(peer, Ms{2000}));
    const Bytes out = bytesOf("read configuration");
    ASSERT_TRUE(s->send(out.data(), out.size()));
    uint8_t buf[64] = {};
    const Received r = s->receive(buf, sizeof buf);
    ASSERT_EQ(r.status, IoStatus::Ok);
    EXPECT_EQ(std::string(buf, buf + r.size), "read configuration");
}

TYPED_TEST(TransportTest, TheSendQueueDrainsOnceThePeerHasTheBytes)
{
    auto& env = this->env_;
    const Endpoint peer = env.tcpPeer(TypeParam::Peer::Silent);
    auto s = env.net.openStream();
    ASSERT_TRUE(s->setSendTimeout(Ms{2000}));
    ASSERT_TRUE(s->connect(peer, Ms{2000}));
    // As long as the fixed image a download sends, 1844 bytes.
    const Bytes out(1844, 0x5A);
    ASSERT_TRUE(s->send(out.data(), out.size()));
    // The peer never replies, so waitSent() has to succeed on the delivery of the bytes alone,
    // without an answer.
    EXPECT_TRUE(s->waitSent(Ms{2000}));
}

TYPED_TEST(TransportTest, ConnectToAClosedPortFails)
{
    auto& env = this->env_;
    auto s = env.net.openStream();
    EXPECT_FALSE(s->connect(env.refused(), Ms{2000}));
}

TYPED_TEST(TransportTest, SilentPeerMakesTheReceiveTimeOut)
{
    auto& env = this->env_;
    const Endpoint peer = env.tcpPeer(TypeParam::Peer::Silent);
    auto s = env.net.openStream();
    ASSERT_TRUE(s->setReceiveTimeout(Ms{150}));
    ASSERT_TRUE(s->connect(peer, Ms{2000}));
    const Bytes out = bytesOf("x");
    ASSERT_TRUE(s->send(out.data(), out.size()));
    // Taken after the send, so the time spent connecting does not count towards the 150 ms.
    const Ms start = env.clock.now();
    uint8_t buf[16];
    EXPECT_EQ(s->receive(buf, sizeof buf).status, IoStatus::Timeout);
    EXPECT_GE(env.clock.now() - start, Ms{140});
}

TYPED_TEST(TransportTest, PeerThatClosesGivesClosed)
{
    auto& env = this->env_;
    const Endpoint peer = env.tcpPeer(TypeParam::Peer::Closes);
    auto s = env.net.openStream();
    ASSERT_TRUE(s->setReceiveTimeout(Ms{2000}));
    ASSERT_TRUE(s->connect(peer, Ms{2000}));
    // Does something for the fake only, and has to come after connect(), when there is a
    // connection to close.
    env.afterConnect();
    uint8_t buf[16];
    EXPECT_EQ(s->receive(buf, sizeof buf).status, IoStatus::Closed);
}

TYPED_TEST(TransportTest, CancelEndsEveryLaterStepAndRefusesNewSockets)
{
    auto& env = this->env_;
    auto d = env.net.openDatagram();
    ASSERT_EQ(d->bind(0), BindResult::Ok);
    // Long enough that a Timeout would take 5 s: the Closed expected below has to come from the
    // cancel.
    ASSERT_TRUE(d->setReceiveTimeout(Ms{5000}));
    env.net.cancel();
    uint8_t buf[8];
    EXPECT_EQ(d->receive(buf, sizeof buf).status, IoStatus::Closed);
    // Cancelling also stops sends, unlike interruptReceives(), and it is not undone for sockets
    // opened later.
    EXPECT_FALSE(d->sendTo(buf, 1, {kLoopback, 9}));
    EXPECT_FALSE(env.net.openDatagram());
    EXPECT_FALSE(env.net.openStream());
}

// Only real sockets block: a cancel from another thread must wake a receive and a connect.
TEST(PosixNetworkTest, CancelFromAnotherThreadWakesABlockedReceiveAtOnce)
{
    PosixNetwork net;
    auto d = net.openDatagram();
    ASSERT_EQ(d->bind(0), BindResult::Ok);
    // With a 20 s timeout and a 5 s bound at the end, a receive that misses the cancel fails the
    // test instead of passing late.
    ASSERT_TRUE(d->setReceiveTimeout(Ms{20000}));
    SteadyClock clock;
    const Ms start = clock.now();
    std::thread canceller([&] {
        // Gives the main thread time to enter receive(), so the cancel meets a call that is
        // already blocked.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        net.cancel();
    });
    uint8_t buf[8];
    const Received r = d->receive(buf, sizeof buf);
    // Joined before the checks and before `net` goes out of scope, which the thread uses by
    // reference.
    canceller.join();
    EXPECT_EQ(r.status, IoStatus::Closed);
    EXPECT_LT(clock.now() - start, Ms{5000});
}

TEST(PosixNetworkTest, CancelFromAnotherThreadWakesABlockedStreamReceive)
{
    // Declared before the stream and so destroyed after it: the client side closes first, and the
    // peer's thread can end before it is joined.
    RealEnv env;
    const Endpoint peer = env.tcpPeer(RealEnv::Peer::Silent);
    auto s = env.net.openStream();
    ASSERT_TRUE(s->setReceiveTimeout(Ms{20000}));
    ASSERT_TRUE(s->connect(peer, Ms{2000}));
    const Ms start = env.clock.now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        env.net.cancel();
    });
    uint8_t buf[8];
    // Closed although the peer still holds the connection open, so the status comes from the
    // cancel and not from the other side.
    EXPECT_EQ(s->receive(buf, sizeof buf).status, IoStatus::Closed);
    canceller.join();
    EXPECT_LT(env.clock.now() - start, Ms{5000});
}

TEST(PosixNetworkTest, LoopbackBroadcastReachesASocketBoundToTheBroadcastAddress)
{
    // The search's broadcast path on loopback only: 127.255.255.255.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7FFFFFFF);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    const uint16_t port = ntohs(a.sin_port);

    PosixNetwork net;
    auto d = net.openDatagram();
    // Checked before the option is set, as it stays set on the socket afterwards.
    ASSERT_FALSE(d->sendTo(reinterpret_cast<const uint8_t*>("b"), 1, {0x7FFFFFFF, port}))
        << "a broadcast without the option must fail";
    ASSERT_TRUE(d->setBroadcast(true));
    ASSERT_TRUE(d->sendTo(reinterpret_cast<const uint8_t*>("b"), 1, {0x7FFFFFFF, port}));
    EXPECT_TRUE(RealEnv::readable(fd, 2000));
    ::close(fd);
}

TEST(Ipv4Text, ParsesOnlyStrictDottedQuads)
{
    // The first part is the highest byte: 192, 168, 0, 10 give C0, A8, 00, 0A.
    EXPECT_EQ(parseIpv4("192.168.0.10"), 0xC0A8000Au);
    EXPECT_EQ(parseIpv4("255.255.255.255"), 0xFFFFFFFFu);
    // Each text breaks one rule: too few or too many parts, a part above 255, a trailing blank,
    // letters, an empty part, more than three digits.
    for (const char* bad :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", "a.b.c.d", "1..2.3", "0001.2.3.4"})
        EXPECT_FALSE(parseIpv4(bad)) << bad;
    EXPECT_EQ(formatIpv4(0x7F000001), "127.0.0.1");
}

}  // namespace
}  // namespace tk880

namespace tk880 {
namespace {

TYPED_TEST(TransportTest, InterruptedReceivesEndButSendsStillGo)
{
    auto& env = this->env_;
    const Endpoint peer = env.udpEcho();
    auto d = env.net.openDatagram();
    ASSERT_EQ(d->bind(0), BindResult::Ok);
    ASSERT_TRUE(d->setReceiveTimeout(Ms{5000}));
    // The milder form of cancel(): receives end with Closed, but the socket may still send, as the
    // last line checks.
    env.net.interruptReceives();
    uint8_t buf[8];
    EXPECT_EQ(d->receive(buf, sizeof buf).status, IoStatus::Closed);
    // With real sockets this datagram also wakes the echo thread, which would otherwise wait out
    // its 3 s before the join.
    EXPECT_TRUE(d->sendTo(reinterpret_cast<const uint8_t*>("bye"), 3, peer));
}

}  // namespace
}  // namespace tk880
