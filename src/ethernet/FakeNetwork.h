#pragma once
// A Network in memory on a FakeClock, for tests: datagrams and stream bytes go to scripted peers,
// answers arrive at chosen moments, and a receive that finds nothing moves the clock by its
// timeout. Failures of every socket step can be switched on.

#include "Transport.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tk880 {

class FakeNetwork;

struct FakeDatagram {
    Endpoint from;
    Endpoint to;
    std::vector<uint8_t> bytes;
    Clock::Ms at{0};
    unsigned interfaceIndex = 0;  // sent out of (or arrived on) that interface; 0: routed
};

// One accepted connection as its peer sees it.
class FakeConnection {
public:
    explicit FakeConnection(FakeNetwork& net) : net_(net) {}
    // Bytes for the client, arriving `delay` after now (or after the moment the client's last
    // send left its queue, when that is later).
    void reply(std::vector<uint8_t> bytes, Clock::Ms delay = Clock::Ms{0});
    // The peer closes, `delay` after now.
    void close(Clock::Ms delay = Clock::Ms{0});
    // Every send the client made, in order.
    const std::vector<std::vector<uint8_t>>& received() const { return received_; }
    bool clientClosed() const { return clientClosed_; }

private:
    friend class FakeStream;
    struct Chunk {
        Clock::Ms at;
        std::vector<uint8_t> bytes;  // empty: the peer closed
    };
    Clock::Ms base() const;
    FakeNetwork& net_;
    Clock::Ms servedAt_{0};
    std::deque<Chunk> toClient_;
    std::vector<std::vector<uint8_t>> received_;
    bool clientClosed_ = false;
};

class FakeNetwork : public Network {
public:
    using DatagramPeer = std::function<void(FakeNetwork&, const FakeDatagram&)>;
    using StreamPeer = std::function<void(FakeConnection&, const std::vector<uint8_t>& sent)>;

    explicit FakeNetwork(FakeClock& clock) : clock_(clock) {}

    std::unique_ptr<DatagramSocket> openDatagram() override;
    std::unique_ptr<StreamSocket> openStream() override;
    std::vector<NetworkInterface> interfaces() override { return interfaceList; }
    void cancel() override { cancelled_ = true; }
    void interruptReceives() override { interrupted_ = true; }

    // A peer listening at `at`: it sees every datagram sent to that address and port, and every
    // broadcast to that port.
    void onDatagram(Endpoint at, DatagramPeer peer) { datagramPeers_[key(at)] = std::move(peer); }
    // A datagram for the program's socket bound at `to.port`, arriving `delay` after now on the
    // interface with index `interfaceIndex` (0: unknown).
    void deliver(Endpoint from, uint16_t toPort, std::vector<uint8_t> bytes, Clock::Ms delay = Clock::Ms{0},
                 unsigned interfaceIndex = 0);

    // Connections to `at` are accepted and served by `peer` (called on every client send).
    void acceptOn(Endpoint at, StreamPeer peer) { streamPeers_[key(at)] = std::move(peer); }
    // Connections to `at` are refused at once. Any other address never answers: the connect
    // waits its whole time limit.
    void refuseOn(Endpoint at) { refused_.insert(key(at)); }

    FakeClock& clock() { return clock_; }
    // Every datagram the program sent, in order.
    const std::vector<FakeDatagram>& datagramsSent() const { return sent_; }
    // Connections accepted so far, in order.
    const std::vector<std::shared_ptr<FakeConnection>>& connections() const { return connections_; }
    // Local ports held by "another program".
    std::set<uint16_t> portsInUse;
    std::vector<NetworkInterface> interfaceList;
    uint32_t hostAddress = 0x7F000001;

    // Failure switches.
    bool failOpen = false;
    bool failOptions = false;
    bool failBind = false;
    bool failSend = false;
    // How long the bytes of each stream send take to leave the send queue; the peer sees them
    // only then, so its reply delays count from that moment.
    Clock::Ms sendDrain{0};
    // Timeouts the program set, most recent last (receive, send), for tests of the options.
    std::vector<Clock::Ms> receiveTimeouts;
    std::vector<Clock::Ms> sendTimeouts;
    bool broadcastEnabled = false;

private:
    friend class FakeDatagramSocket;
    friend class FakeStream;
    friend class FakeConnection;
    static uint64_t key(Endpoint e) { return (uint64_t{e.address} << 16) | e.port; }
    void route(const FakeDatagram& d);
    // The sockets' shared steps. A receive timeout: kept in `into` and recorded, unless options
    // fail.
    bool setReceiveTimeout(Clock::Ms timeout, Clock::Ms& into);
    // Whether a receive may look for data: Closed once cancelled or interrupted, Error on a
    // socket that is not `ready` (unbound, unconnected), else Ok.
    IoStatus receiveGate(bool ready) const;
    // Waits for the first arrival, due at `at` (none: nothing is queued): Timeout, the clock
    // moved by `timeout`, when it is not due within it; else Ok, the clock moved to it.
    IoStatus awaitArrival(std::optional<Clock::Ms> at, Clock::Ms timeout);

    FakeClock& clock_;
    bool cancelled_ = false;
    bool interrupted_ = false;
    std::map<uint64_t, DatagramPeer> datagramPeers_;
    std::map<uint64_t, StreamPeer> streamPeers_;
    std::set<uint64_t> refused_;
    std::vector<FakeDatagram> sent_;
    // Datagrams waiting for the program, per local port, in arrival order.
    std::map<uint16_t, std::vector<FakeDatagram>> inbox_;
    std::set<uint16_t> bound_;
    std::vector<std::shared_ptr<FakeConnection>> connections_;
    uint16_t nextEphemeral_ = 40000;
};

}  // namespace tk880
