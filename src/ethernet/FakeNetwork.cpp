/*
 * Simulates datagram and stream sockets in one thread: no call here waits in real time, the code
 * moves the shared clock instead. A successful send runs the matching peer before it returns, and
 * the peer's answers are queued with the time they fall due, in inbox_ by local port for datagrams
 * and in the connection's toClient_ for streams. A receive passes receiveGate first and then
 * awaitArrival, which moves the clock to the arrival or by the timeout. Sockets and connections
 * keep a reference to the network, so it must outlive them.
 */
#include "FakeNetwork.h"

#include <algorithm>
#include <cstring>

namespace tk880 {

void FakeConnection::reply(std::vector<uint8_t> bytes, Clock::Ms delay)
{
    // An empty chunk in toClient_ means that the peer closed, so an empty reply must not be
    // queued.
    if (!bytes.empty())
        toClient_.push_back({base() + delay, std::move(bytes)});
}

Clock::Ms FakeConnection::base() const
{
    // With the clock at 100 and a send that leaves its queue at 150, a reply with delay 10 arrives
    // at 160, not 110.
    return std::max(net_.clock().now(), servedAt_);
}

void FakeConnection::close(Clock::Ms delay)
{
    // The close takes its place behind the replies already queued, so the client reads those
    // first.
    toClient_.push_back({base() + delay, {}});
}

class FakeDatagramSocket : public DatagramSocket {
public:
    explicit FakeDatagramSocket(FakeNetwork& net) : net_(net) {}
    ~FakeDatagramSocket() override
    {
        // Frees the port number only: datagrams still in inbox_ stay there, and the next socket
        // bound to this port receives them.
        if (port_ != 0)
            net_.bound_.erase(port_);
    }
    FakeDatagramSocket(const FakeDatagramSocket&) = delete;
    FakeDatagramSocket& operator=(const FakeDatagramSocket&) = delete;

    bool setBroadcast(bool on) override
    {
        if (net_.failOptions)
            return false;
        broadcast_ = on;
        net_.broadcastEnabled = on;
        return true;
    }
    bool setReceiveTimeout(Clock::Ms timeout) override { return net_.setReceiveTimeout(timeout, timeout_); }
    BindResult bind(uint16_t port) override
    {
        if (net_.failBind)
            return BindResult::Failed;
        // The counter moves on even when the bind then fails, so the next bind to port 0 tries
        // another number: 40000, then 40001.
        if (port == 0)
            port = net_.nextEphemeral_++;
        if (net_.portsInUse.count(port) != 0 || net_.bound_.count(port) != 0)
            return BindResult::InUse;
        net_.bound_.insert(port);
        port_ = port;
        return BindResult::Ok;
    }
    uint16_t localPort() const override { return port_; }
    bool sendTo(const uint8_t* data, size_t size, Endpoint to) override { return sendOut(data, size, to, 0); }
    bool sendVia(const uint8_t* data, size_t size, Endpoint to, unsigned interfaceIndex) override
    {
        // Like the real stack: an interface that does not exist takes nothing.
        const auto& list = net_.interfaceList;
        if (std::none_of(list.begin(), list.end(),
                         [&](const NetworkInterface& i) { return i.index == interfaceIndex; }))
            return false;
        return sendOut(data, size, to, interfaceIndex);
    }
    bool sendOut(const uint8_t* data, size_t size, Endpoint to, unsigned interfaceIndex)
    {
        if (net_.cancelled_ || net_.failSend)
            return false;
        // Like a real socket: a broadcast needs the option, and an unbound socket gets a port.
        if ((to.address & 0xFF) == 0xFF && !broadcast_)
            return false;
        // bind(0) also honours failBind and portsInUse, so a first send can fail for the reasons a
        // bind does.
        if (port_ == 0 && bind(0) != BindResult::Ok)
            return false;
        FakeDatagram d{{net_.hostAddress, port_},
                       to,
                       std::vector<uint8_t>(data, data + size),
                       net_.clock().now(),
                       interfaceIndex};
        net_.sent_.push_back(d);
        // The peer gets the local d, not the element of sent_: a peer that makes the program send
        // again may grow sent_ and move its elements.
        net_.route(d);
        return true;
    }
    Received receive(uint8_t* buffer, size_t capacity) override
    {
        Received r;
        r.status = net_.receiveGate(port_ != 0);
        if (r.status != IoStatus::Ok)
            return r;
        auto& box = net_.inbox_[port_];
        // Delays differ, so the earliest arrival is searched for: of two datagrams due at 50 and
        // 10, the second is read first. Equal times keep the order of delivery.
        auto first = std::min_element(
            box.begin(), box.end(), [](const FakeDatagram& a, const FakeDatagram& b) { return a.at < b.at; });
        r.status = net_.awaitArrival(first == box.end() ? std::nullopt : std::optional(first->at), timeout_);
        if (r.status != IoStatus::Ok)
            return r;
        // The whole datagram is erased below, so what exceeds the buffer is lost: 10 bytes read
        // into 4 give 4, and the other 6 never arrive.
        r.size = std::min(capacity, first->bytes.size());
        if (r.size != 0)
            std::memcpy(buffer, first->bytes.data(), r.size);
        r.from = first->from;
        r.interfaceIndex = first->interfaceIndex;
        box.erase(first);
        return r;
    }

private:
    FakeNetwork& net_;
    uint16_t port_ = 0;
    bool broadcast_ = false;
    // A socket without the option blocks for ever; a fake without it waits an hour.
    Clock::Ms timeout_{3600 * 1000};
};

class FakeStream : public StreamSocket {
public:
    explicit FakeStream(FakeNetwork& net) : net_(net) {}
    ~FakeStream() override
    {
        // The network holds the connection too, so a test can still inspect it after the stream is
        // gone.
        if (conn_)
            conn_->clientClosed_ = true;
    }
    FakeStream(const FakeStream&) = delete;
    FakeStream& operator=(const FakeStream&) = delete;

    bool setReceiveTimeout(Clock::Ms timeout) override { return net_.setReceiveTimeout(timeout, timeout_); }
    bool setSendTimeout(Clock::Ms timeout) override
    {
        if (net_.failOptions)
            return false;
        net_.sendTimeouts.push_back(timeout);
        return true;
    }
    bool connect(Endpoint to, Clock::Ms wait) override
    {
        if (net_.cancelled_)
            return false;
        const uint64_t k = FakeNetwork::key(to);
        // Refusal is looked up before the peers: an address in both sets is refused, and the clock
        // does not move.
        if (net_.refused_.count(k) != 0)
            return false;
        auto peer = net_.streamPeers_.find(k);
        if (peer == net_.streamPeers_.end()) {
            net_.clock().advance(wait);
            return false;
        }
        conn_ = std::make_shared<FakeConnection>(net_);
        // A copy, so a later acceptOn for the same address serves new connections and leaves this
        // one with its old peer.
        peer_ = peer->second;
        net_.connections_.push_back(conn_);
        return true;
    }
    bool send(const uint8_t* data, size_t size) override
    {
        if (!conn_ || net_.cancelled_ || net_.failSend || peerClosed())
            return false;
        std::vector<uint8_t> bytes(data, data + size);
        conn_->received_.push_back(bytes);
        // The peer takes the bytes when they have left the queue: it is served at that moment.
        drainedAt_ = std::max(drainedAt_, net_.clock().now()) + net_.sendDrain;
        // Must be set before the peer runs, since its replies count from here. With sendDrain 50,
        // two sends at time 0 are served at 50 and 100, because the second queues behind the
        // first.
        conn_->servedAt_ = drainedAt_;
        peer_(*conn_, bytes);
        return true;
    }
    bool waitSent(Clock::Ms limit) override
    {
        if (!conn_ || net_.cancelled_)
            return false;
        const Clock::Ms now = net_.clock().now();
        // With the queue empty at 100, the clock at 0 and a limit of 60, the first call moves the
        // clock to 60 and fails; a second one moves it by the remaining 40 and succeeds.
        if (drainedAt_ > now + limit) {
            net_.clock().advance(limit);
            return false;
        }
        if (drainedAt_ > now)
            net_.clock().advance(drainedAt_ - now);
        return true;
    }
    Received receive(uint8_t* buffer, size_t capacity) override
    {
        Received r;
        r.status = net_.receiveGate(conn_ != nullptr);
        if (r.status != IoStatus::Ok)
            return r;
        auto& q = conn_->toClient_;
        // A stream keeps its byte order, so only the front chunk counts: a later chunk with an
        // earlier time waits behind it.
        r.status = net_.awaitArrival(q.empty() ? std::nullopt : std::optional(q.front().at), timeout_);
        if (r.status != IoStatus::Ok)
            return r;
        // The marker stays in the queue, so each later receive reports Closed as well.
        if (q.front().bytes.empty()) {
            r.status = IoStatus::Closed;
            return r;
        }
        // Everything that has arrived by now, as one receive of a real stream would give it.
        r.status = IoStatus::Ok;
        // Stops before a close marker: the bytes ahead of it are returned now and the close by the
        // next call.
        while (!q.empty() && q.front().at <= net_.clock().now() && !q.front().bytes.empty() &&
               r.size < capacity) {
            auto& chunk = q.front().bytes;
            const size_t n = std::min(capacity - r.size, chunk.size());
            std::memcpy(buffer + r.size, chunk.data(), n);
            r.size += n;
            // The rest of a chunk stays at the front with its old time. A 10-byte chunk read with
            // a capacity of 4 comes out as 4, 4 and 2 bytes.
            chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
            if (chunk.empty())
                q.pop_front();
        }
        return r;
    }

private:
    bool peerClosed() const
    {
        // Searches the whole queue, since unread replies may stand in front of a close that is
        // already due.
        const auto& q = conn_->toClient_;
        return std::any_of(q.begin(), q.end(), [&](const FakeConnection::Chunk& c) {
            return c.bytes.empty() && c.at <= net_.clock().now();
        });
    }

    FakeNetwork& net_;
    std::shared_ptr<FakeConnection> conn_;
    FakeNetwork::StreamPeer peer_;
    Clock::Ms timeout_{3600 * 1000};
    Clock::Ms drainedAt_{0};
};

std::unique_ptr<DatagramSocket> FakeNetwork::openDatagram()
{
    if (failOpen || cancelled_)
        return nullptr;
    return std::make_unique<FakeDatagramSocket>(*this);
}

std::unique_ptr<StreamSocket> FakeNetwork::openStream()
{
    if (failOpen || cancelled_)
        return nullptr;
    return std::make_unique<FakeStream>(*this);
}

bool FakeNetwork::setReceiveTimeout(Clock::Ms timeout, Clock::Ms& into)
{
    if (failOptions)
        return false;
    into = timeout;
    receiveTimeouts.push_back(timeout);
    return true;
}

IoStatus FakeNetwork::receiveGate(bool ready) const
{
    // Neither flag is ever cleared, so once one is set every later receive on this network ends
    // here.
    if (cancelled_ || interrupted_)
        return IoStatus::Closed;
    return ready ? IoStatus::Ok : IoStatus::Error;
}

IoStatus FakeNetwork::awaitArrival(std::optional<Clock::Ms> at, Clock::Ms timeout)
{
    const Clock::Ms now = clock_.now();
    // The limit itself still counts as in time: at 100 with a timeout of 50, data due at 150 is
    // received and data due at 151 times out.
    if (!at || *at > now + timeout) {
        clock_.advance(timeout);
        return IoStatus::Timeout;
    }
    if (*at > now)
        clock_.advance(*at - now);
    return IoStatus::Ok;
}

void FakeNetwork::deliver(Endpoint from, uint16_t toPort, std::vector<uint8_t> bytes, Clock::Ms delay,
                          unsigned interfaceIndex)
{
    // Needs no bound socket: the datagram waits under its port number until one binds there and
    // receives.
    inbox_[toPort].push_back(
        {from, {hostAddress, toPort}, std::move(bytes), clock_.now() + delay, interfaceIndex});
}

void FakeNetwork::route(const FakeDatagram& d)
{
    const bool broadcast = (d.to.address & 0xFF) == 0xFF;
    // Copies: a peer may add peers while it runs.
    const auto peers = datagramPeers_;
    for (const auto& [k, peer] : peers) {
        // Undoes key(): the port is in the low 16 bits, the address in the 32 above them.
        const auto port = static_cast<uint16_t>(k & 0xFFFF);
        const auto address = static_cast<uint32_t>(k >> 16);
        if (port == d.to.port && (address == d.to.address || broadcast))
            peer(*this, d);
    }
}

}  // namespace tk880
