#pragma once
// The sockets the link sessions talk through: a datagram socket (search, monitor) and a stream
// socket (download, upload), created by a Network. The real Network uses BSD sockets; the fake
// one moves bytes in memory on a FakeClock, so sessions are tested against scripted peers.

#include "model/Clock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

// An IPv4 address (host byte order, first number in the top byte) and a port.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;

    bool operator==(const Endpoint& o) const { return address == o.address && port == o.port; }
    bool operator!=(const Endpoint& o) const { return !(*this == o); }
};

// Strict dotted quad ("a.b.c.d", each 0..255); nothing for any other text.
std::optional<uint32_t> parseIpv4(std::string_view text);
std::string formatIpv4(uint32_t address);

constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFF;  // 255.255.255.255

enum class IoStatus {
    Ok,
    Timeout,  // the receive timeout passed with nothing
    Closed,   // the peer closed the connection, or the socket was shut down from another thread
    Error,
};

struct Received {
    IoStatus status = IoStatus::Error;
    size_t size = 0;              // bytes written into the buffer
    Endpoint from{};              // datagrams only
    unsigned interfaceIndex = 0;  // datagrams only: the interface it arrived on, 0 when unknown
};

enum class BindResult { Ok, InUse, Failed };

class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;
    virtual bool setBroadcast(bool on) = 0;
    virtual bool setReceiveTimeout(Clock::Ms timeout) = 0;
    // Any local address; port 0 lets the system pick one.
    virtual BindResult bind(uint16_t localPort) = 0;
    virtual uint16_t localPort() const = 0;
    // One datagram, routed as the system routes it.
    virtual bool sendTo(const uint8_t* data, size_t size, Endpoint to) = 0;
    // One datagram out of the interface with that index, whatever the routes say (the limited
    // broadcast otherwise leaves by one interface only).
    virtual bool sendVia(const uint8_t* data, size_t size, Endpoint to, unsigned interfaceIndex) = 0;
    // One datagram; a longer one is cut to `capacity`.
    virtual Received receive(uint8_t* buffer, size_t capacity) = 0;
};

class StreamSocket {
public:
    virtual ~StreamSocket() = default;
    virtual bool setReceiveTimeout(Clock::Ms timeout) = 0;
    virtual bool setSendTimeout(Clock::Ms timeout) = 0;
    // Waits at most `wait` for the connection.
    virtual bool connect(Endpoint to, Clock::Ms wait) = 0;
    // One send call; true when every byte went.
    virtual bool send(const uint8_t* data, size_t size) = 0;
    // One receive call.
    virtual Received receive(uint8_t* buffer, size_t capacity) = 0;
    // Waits at most `limit` until every byte sent so far has left this machine and been taken
    // by the peer (the send queue is empty); true when it has. A send returns as soon as the
    // bytes are queued, so an answer's wait is counted from here.
    virtual bool waitSent(Clock::Ms limit) = 0;
    // This end's address and port once connected; zeros where not known.
    virtual Endpoint localEndpoint() const { return {}; }
};

// One IPv4 address of an interface that is up (an interface with several addresses is listed
// once per address, with the same index).
struct NetworkInterface {
    std::string name;
    unsigned index = 0;
    uint32_t address = 0;
    uint32_t mask = 0;
    // The subnet's broadcast address; none on a point-to-point link and for /31 and /32.
    std::optional<uint32_t> broadcast;
    bool loopback = false;

    bool holds(uint32_t other) const { return (other & mask) == (address & mask); }
};

// The broadcast address of an interface address as the system reports it (`reported`: none
// when it gave none). An address set by hand often has none, or the address itself, so it is
// computed from the mask then.
std::optional<uint32_t> subnetBroadcast(uint32_t address, uint32_t mask, std::optional<uint32_t> reported,
                                        bool canBroadcast);

class Network {
public:
    virtual ~Network() = default;
    // Nothing when the socket cannot be created.
    virtual std::unique_ptr<DatagramSocket> openDatagram() = 0;
    virtual std::unique_ptr<StreamSocket> openStream() = 0;
    // Every IPv4 address of every interface that is up, loopback included.
    virtual std::vector<NetworkInterface> interfaces() = 0;
    // From any thread: shuts down every socket this network opened, which ends a blocked
    // connect, send or receive at once (Closed), and makes later ones fail.
    virtual void cancel() = 0;
    // From any thread: ends every blocked and later receive at once, but sends still go (a
    // closing monitor still says goodbye to the gateway).
    virtual void interruptReceives() = 0;
};

}  // namespace tk880
