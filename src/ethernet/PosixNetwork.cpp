#include "PosixNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tk880 {

std::optional<uint32_t> parseIpv4(std::string_view text)
{
    uint32_t result = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return std::nullopt;
        uint32_t value = 0;
        size_t digits = 0;
        // Stops after four digits, so value stays at or below 9999 and cannot overflow; the fourth
        // digit is read only so that the check below can refuse a part such as "0001".
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (value > 255 || digits > 3)
            return std::nullopt;
        result = (result << 8) | value;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return std::nullopt;
            ++i;
        }
    }
    if (i != text.size())
        return std::nullopt;
    return result;
}

std::string formatIpv4(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu);
    return text;
}

std::optional<uint32_t> subnetBroadcast(uint32_t address, uint32_t mask, std::optional<uint32_t> reported,
                                        bool canBroadcast)
{
    if (!canBroadcast)
        return std::nullopt;
    if (reported && *reported != 0 && *reported != address)
        return reported;
    // A /31 pairs two hosts and a /32 is one: neither has a broadcast address of its own.
    if (~mask <= 1u)
        return std::nullopt;
    return address | ~mask;
}

namespace {

// Endpoint holds address and port in host byte order; the conversion to network order happens here
// and is undone in fromSockaddr().
sockaddr_in toSockaddr(Endpoint e)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(e.port);
    a.sin_addr.s_addr = htonl(e.address);
    return a;
}

Endpoint fromSockaddr(const sockaddr_in& a)
{
    return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

// Splits milliseconds into seconds and microseconds: 1500 ms becomes 1 s and 500000 us. To the
// kernel a zero value means no limit, not an immediate return.
bool setTimeout(int fd, int option, Clock::Ms timeout)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

// No MSG_DONTROUTE: Linux enforces it, which makes the limited broadcast fail wherever the
// default route goes through a router (or there is none) and every routed gateway unreachable.
constexpr int kSendFlags = MSG_NOSIGNAL;

// What the two socket kinds share: the descriptor, its registration and the receive call.
class PosixSocket {
public:
    PosixSocket(PosixNetwork& net, int fd) : net_(net), fd_(fd) {}
    // Goes through the network so that the descriptor leaves open_ and is closed in one step. The
    // network must therefore outlive its sockets.
    ~PosixSocket() { net_.closeTracked(fd_); }
    PosixSocket(const PosixSocket&) = delete;
    PosixSocket& operator=(const PosixSocket&) = delete;

protected:
    Received receiveFrom(uint8_t* buffer, size_t capacity, bool stream)
    {
        Received r;
        if (net_.isCancelled() || net_.receivesInterrupted()) {
            r.status = IoStatus::Closed;
            return r;
        }
        // SO_RCVTIMEO counts in kernel ticks and overshoots by up to two of them; a poll with the
        // same limit ends on time, and the option stays as the backstop.
        if (receiveTimeout_.count() > 0) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(receiveTimeout_.count()));
            if (net_.isCancelled() || net_.receivesInterrupted()) {
                r.status = IoStatus::Closed;
                return r;
            }
            if (ready == 0) {
                r.status = IoStatus::Timeout;
                return r;
            }
        }
        sockaddr_in from{};
        iovec io{buffer, capacity};
        // Room for the IP_PKTINFO a datagram socket asks for: the interface an answer came in on.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr m{};
        m.msg_name = &from;
        m.msg_namelen = sizeof from;
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        ssize_t n = -1;
        do {
            n = ::recvmsg(fd_, &m, 0);
        } while (n < 0 && errno == EINTR && !net_.isCancelled());
        if (net_.isCancelled() || net_.receivesInterrupted()) {
            r.status = IoStatus::Closed;
        } else if (n < 0) {
            r.status = (errno == EAGAIN || errno == EWOULDBLOCK) ? IoStatus::Timeout : IoStatus::Error;
        } else if (n == 0 && stream) {
            r.status = IoStatus::Closed;
        } else {
            r.status = IoStatus::Ok;
            r.size = static_cast<size_t>(n);
            if (!stream) {
                r.from = fromSockaddr(from);
                for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
                    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                        in_pktinfo info{};
                        std::memcpy(&info, CMSG_DATA(c), sizeof info);
                        r.interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
                    }
                }
            }
        }
        return r;
    }

    bool setReceiveLimit(Clock::Ms timeout)
    {
        if (!setTimeout(fd_, SO_RCVTIMEO, timeout))
            return false;
        // Stored only once the kernel has accepted the option, so that the poll limit and the
        // backstop stay equal.
        receiveTimeout_ = timeout;
        return true;
    }

    PosixNetwork& net_;
    int fd_;
    Clock::Ms receiveTimeout_{0};
};

class PosixDatagram : public DatagramSocket, private PosixSocket {
public:
    using PosixSocket::PosixSocket;

    bool setBroadcast(bool on) override
    {
        const int value = on ? 1 : 0;
        return setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
    }
    bool setReceiveTimeout(Clock::Ms timeout) override { return setReceiveLimit(timeout); }
    BindResult bind(uint16_t port) override
    {
        const sockaddr_in a = toSockaddr({INADDR_ANY, port});
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
            return BindResult::Ok;
        return errno == EADDRINUSE ? BindResult::InUse : BindResult::Failed;
    }
    uint16_t localPort() const override
    {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        if (getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return 0;
        return ntohs(a.sin_port);
    }
    bool sendTo(const uint8_t* data, size_t size, Endpoint to) override
    {
        if (net_.isCancelled())
            return false;
        const sockaddr_in a = toSockaddr(to);
        const ssize_t n =
            ::sendto(fd_, data, size, kSendFlags, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        return n >= 0 && static_cast<size_t>(n) == size;
    }
    bool sendVia(const uint8_t* data, size_t size, Endpoint to, unsigned interfaceIndex) override
    {
        if (net_.isCancelled())
            return false;
        sockaddr_in a = toSockaddr(to);
        iovec io{const_cast<uint8_t*>(data), size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr m{};
        m.msg_name = &a;
        m.msg_namelen = sizeof a;
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        // The interface alone; the system picks that interface's own source address.
        in_pktinfo info{};
        info.ipi_ifindex = static_cast<int>(interfaceIndex);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
        const ssize_t n = ::sendmsg(fd_, &m, kSendFlags);
        return n >= 0 && static_cast<size_t>(n) == size;
    }
    Received receive(uint8_t* buffer, size_t capacity) override
    {
        return receiveFrom(buffer, capacity, false);
    }
};

class PosixStream : public StreamSocket, private PosixSocket {
public:
    using PosixSocket::PosixSocket;

    Endpoint localEndpoint() const override
    {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        if (getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return {};
        return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
    }

    bool setReceiveTimeout(Clock::Ms timeout) override { return setReceiveLimit(timeout); }
    bool setSendTimeout(Clock::Ms timeout) override { return setTimeout(fd_, SO_SNDTIMEO, timeout); }

    // A non-blocking connect with a time limit; cancel() shuts the socket down, which wakes the
    // poll at once.
    bool connect(Endpoint to, Clock::Ms wait) override
    {
        if (net_.isCancelled())
            return false;
        const int flags = fcntl(fd_, F_GETFL, 0);
        if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0)
            return false;
        const sockaddr_in a = toSockaddr(to);
        bool ok = ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd p{fd_, POLLOUT, 0};
            int n = 0;
            do {
                n = ::poll(&p, 1, static_cast<int>(wait.count()));
            } while (n < 0 && errno == EINTR && !net_.isCancelled());
            int error = 0;
            socklen_t size = sizeof error;
            ok = n == 1 && getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        if (fcntl(fd_, F_SETFL, flags) != 0)
            ok = false;
        return ok && !net_.isCancelled();
    }
    bool send(const uint8_t* data, size_t size) override
    {
        if (net_.isCancelled())
            return false;
        ssize_t n = -1;
        do {
            n = ::send(fd_, data, size, kSendFlags);
        } while (n < 0 && errno == EINTR && !net_.isCancelled());
        return n >= 0 && static_cast<size_t>(n) == size;
    }
    Received receive(uint8_t* buffer, size_t capacity) override
    {
        return receiveFrom(buffer, capacity, true);
    }
    // SIOCOUTQ counts the bytes the peer has not acknowledged yet; polled until none are left.
    bool waitSent(Clock::Ms limit) override
    {
        using std::chrono::steady_clock;
        const auto deadline = steady_clock::now() + limit;
        for (;;) {
            if (net_.isCancelled())
                return false;
            int queued = 0;
            if (::ioctl(fd_, SIOCOUTQ, &queued) != 0)
                return false;
            if (queued == 0)
                return true;
            const auto now = steady_clock::now();
            if (now >= deadline)
                return false;
            // Errors and hang-ups wake the poll: a reset connection never drains.
            const auto left = std::chrono::duration_cast<Clock::Ms>(deadline - now);
            pollfd p{fd_, 0, 0};
            if (::poll(&p, 1, static_cast<int>(std::min<Clock::Ms::rep>(left.count() + 1, 10))) > 0 &&
                (p.revents & (POLLERR | POLLHUP)) != 0)
                return false;
        }
    }
};

}  // namespace

PosixNetwork::~PosixNetwork() = default;

// Flag test and insertion share one lock: a concurrent cancel() either finds the descriptor in the
// set or makes this return false. In the second case the caller still owns the descriptor and must
// close it.
bool PosixNetwork::track(int fd)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_)
        return false;
    open_.insert(fd);
    return true;
}

void PosixNetwork::closeTracked(int fd)
{
    // Under the lock, so that cancel() never shuts down a descriptor number already reused.
    std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(fd);
    ::close(fd);
}

// Shuts the sockets down without closing them; the descriptors stay with their socket objects,
// which close them on destruction.
void PosixNetwork::cancel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    for (int fd : open_)
        ::shutdown(fd, SHUT_RDWR);
}

// Ends the receiving side only: later receives report Closed, while sending and opening further
// sockets still work.
void PosixNetwork::interruptReceives()
{
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    for (int fd : open_)
        ::shutdown(fd, SHUT_RD);
}

bool PosixNetwork::receivesInterrupted() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return interrupted_;
}

// Takes the mutex, which is not recursive, so it must not be called by code that already holds it.
bool PosixNetwork::isCancelled() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

std::unique_ptr<DatagramSocket> PosixNetwork::openDatagram()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    // Each datagram then says which interface it arrived on; without it the search only loses
    // the interface names in its advice.
    const int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    if (!track(fd)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixDatagram>(*this, fd);
}

std::unique_ptr<StreamSocket> PosixNetwork::openStream()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (!track(fd)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixStream>(*this, fd);
}

std::vector<NetworkInterface> PosixNetwork::interfaces()
{
    std::vector<NetworkInterface> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return list;
    auto ipv4 = [](const sockaddr* a) -> std::optional<uint32_t> {
        if (a == nullptr || a->sa_family != AF_INET)
            return std::nullopt;
        sockaddr_in in{};
        std::memcpy(&in, a, sizeof in);
        return ntohl(in.sin_addr.s_addr);
    };
    for (const ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
        const auto address = ipv4(i->ifa_addr);
        if (!address || (i->ifa_flags & IFF_UP) == 0)
            continue;
        NetworkInterface n;
        n.name = i->ifa_name;
        n.index = if_nametoindex(i->ifa_name);
        n.address = *address;
        n.mask = ipv4(i->ifa_netmask).value_or(0xFFFFFFFF);
        n.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        // ifa_broadaddr shares its slot with the point-to-point peer.
        const bool canBroadcast =
            (i->ifa_flags & IFF_BROADCAST) != 0 && (i->ifa_flags & IFF_POINTOPOINT) == 0;
        n.broadcast = subnetBroadcast(n.address, n.mask, canBroadcast ? ipv4(i->ifa_broadaddr) : std::nullopt,
                                      canBroadcast && !n.loopback);
        list.push_back(n);
    }
    freeifaddrs(all);
    return list;
}

}  // namespace tk880
