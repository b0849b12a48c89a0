/*
 * Plays one or more gateways over nonblocking sockets: UDP for searches and monitor data, TCP for
 * configuration frames. setup() checks the options and binds the sockets and has to succeed before
 * run(). The loop in run() polls them, hands what arrives to the read methods, runs delayed sends,
 * streams monitor data and closes finished connections last. A written image becomes the gateway's
 * held answer, which later reads return. Faults are chosen by asking fault() with the name of the
 * exchange. All state is used from one thread, so nothing is locked.
 */
#include "GatewaySim.h"

#include "ethernet/ImageDecoder.h"
#include "ethernet/ImageEncoder.h"
#include "ethernet/PosixNetwork.h"
#include "ethernet/Transport.h"
#include "protocol/EthernetProtocol.h"
#include "protocol/LayoutChoice.h"

#include "model/MapAddress.h"
#include "model/State.h"
#include "sim/SimCapture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace tk880::sim {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Code and length, two 32-bit words with the high byte first. The length field counts only what
// follows these eight bytes.
constexpr size_t kHeader = 8;
// A monitor stream ends when the gateway's monitor socket has received nothing for longer than
// this.
constexpr auto kMonitorSilence = std::chrono::seconds(10);

// Writes the high byte first: put32(b, 4, 60) stores 00 00 00 3C at bytes 4 to 7. The buffer must
// already hold at + 4 bytes; it is not grown.
void put32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}

// The caller makes sure that four bytes are there. Each byte is widened to unsigned before the
// shift, because a byte of 0x80 or more shifted by 24 as a plain int would reach the sign bit.
uint32_t get32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

sockaddr_in sockaddrOf(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// Returns a descriptor the caller must close, or -1 with nothing left open. A stream socket is
// also set listening. The sockets are nonblocking because the read methods keep receiving until a
// call fails for want of data.
int openBound(int type, uint32_t address, uint16_t port, bool reuse)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    // Lets a listener take its port again while connections of an earlier run are still in
    // TIME_WAIT.
    if (reuse)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in a = sockaddrOf(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, 8) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Asks the kernel, because a socket bound to port 0 has been given a number that is known nowhere
// else.
uint16_t boundPort(int fd)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

bool loopback(uint32_t address)
{
    return (address >> 24) == 127;
}

// Addresses other than loopback are for network namespaces a test made, never for the machine's
// own network: the simulator takes them only in a namespace other than the first process's, with
// no default route (nothing it sends can leave through a router).
bool isolatedNetwork(std::string& why)
{
    // readlink() writes no terminator, so the buffers start as zeros and the last byte is kept out
    // of its reach.
    char self[128] = {};
    char init[128] = {};
    if (::readlink("/proc/self/ns/net", self, sizeof self - 1) <= 0) {
        why = "its network namespace cannot be told apart from the machine's";
        return false;
    }
    // Where the first process is out of reach (a sandbox that denies it even to root), the
    // kernel's own first namespace, whose inode number is fixed, stands in for it.
    if (::readlink("/proc/1/ns/net", init, sizeof init - 1) <= 0)
        std::strcpy(init, "net:[4026531833]");
    // The link text holds the namespace's inode number, so equal texts mean the same namespace.
    if (std::strcmp(self, init) == 0) {
        why = "it runs in the machine's own network namespace";
        return false;
    }
    std::ifstream routes("/proc/self/net/route");
    std::string line;
    std::getline(routes, line);  // the column names
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refs, use, metric, mask;
        fields >> iface >> destination >> gateway >> flags >> refs >> use >> metric >> mask;
        // The table gives addresses in hexadecimal. A default route matches everything, so both
        // its destination and its mask are zero; a subnet's route has a mask that is not.
        if (destination == "00000000" && mask == "00000000") {
            why = "its network namespace has a default route (via " + iface + ")";
            return false;
        }
    }
    return true;
}

// The number written into search answers. 0 means the name is not known here; setup() still takes
// such a model when modelFromName() knows it.
uint32_t modelCode(const std::string& model)
{
    if (model == "KVS-600QT")
        return 60001;
    if (model == "KVS-600EN")
        return 60002;
    if (model == "KV-610QT")
        return 61001;
    return 0;
}

}  // namespace

// The options have to be in place before setup(), which fills the gateways and sockets. The
// gateways vector is not changed after that, so connections can name their gateway by index.
struct GatewaySim::Impl {
    // One virtual gateway with its own address, sockets and image; the port numbers are common to
    // all. The address is in host byte order, and a descriptor is -1 until it is bound.
    struct Gateway {
        uint32_t address = 0;
        uint8_t mac[6] = {};
        int search = -1;
        int listener = -1;
        int monitor = -1;
        Bytes held;  // the read answer it gives: code 5, length, body
        // Monitor stream.
        bool streaming = false;
        // Where the data goes, taken from the last start that was accepted. A gateway has one
        // stream, so a start from another program takes it over.
        sockaddr_in client{};
        Clock::time_point nextData{};
        Clock::time_point lastHeard{};
        // Goes on counting from one stream to the next, while streamed starts again at 0 with each
        // start.
        uint32_t sequence = 0;
        int streamed = 0;
    };
    // One accepted TCP connection. Bytes gather in `in` until a whole frame is there. `closing`
    // only marks the connection; run() closes and erases it at the end of the pass, so references
    // into the map stay valid while frames are handled.
    struct Connection {
        int fd = -1;
        size_t gateway = 0;
        Bytes in;
        bool closing = false;
    };
    // An action to be run by the loop once its time has come. It outlives the call that queued it,
    // so it must hold copies, not references to locals.
    struct Pending {
        Clock::time_point at;
        std::function<void()> action;
    };

    SimOptions o;
    std::vector<Gateway> gateways;
    // Shared by all gateways: one search heard here is answered by each of them.
    int broadcastFd = -1;
    std::vector<int> subnetBroadcastFds;
    uint16_t port = 0;
    uint16_t monitorPort = 0;
    std::map<int, Connection> connections;
    SimCapture capture;
    std::vector<Pending> pending;

    // Flushed line by line, so that a program reading the output through a pipe sees each event
    // when it happens.
    void say(const std::string& line) const
    {
        if (!o.log)
            return;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    // True when a fault of whatever kind is set for this exchange, or for "all". fault() narrows
    // it to one kind.
    bool faulty(const char* exchange) const
    {
        return !o.fault.empty() && (o.faultOn == "all" || o.faultOn == exchange);
    }
    bool fault(const char* exchange, const char* kind) const { return faulty(exchange) && o.fault == kind; }
    // The "lost" fault: the first request of the exchange is dropped, as a lossy link would.
    bool loseFirst(const char* exchange) { return fault(exchange, "lost") && lost.insert(exchange).second; }
    // The exchanges that have already lost a request. insert() reports true only for a new name,
    // so the second request of the same exchange gets through. The set is common to all gateways.
    std::set<std::string> lost;

    void later(long ms, std::function<void()> action)
    {
        pending.push_back({Clock::now() + std::chrono::milliseconds(ms), std::move(action)});
    }

    // The answer to a read before anything was written: a freshly reset store for the chosen
    // model, encoded as an image. The code is set to the read code because held answers are sent
    // out as they stand.
    Bytes defaultAnswer() const
    {
        State s;
        const auto choice = modelFromName(o.model);
        if (choice)
            chooseModel(s.model, s.flags, *choice);
        s.store().reset(s.model, s.flags);
        const auto layout = imageLayoutFor(s.model, o.firmware).value_or(ImageLayout::Fixed);
        Bytes image = encodeImage(s.store(), layout);
        put32(image, kOffCode, kCodeReadConfig);
        return image;
    }

    // The "store-other" fault: the gateway keeps the image with its first command's mapping
    // address two bytes on, as a gateway with a damaged store would, and answers uploads with it.
    Bytes storedOther(const Bytes& image)
    {
        // The image is decoded into a state set up for the same model and firmware, changed there
        // and encoded again, so the result is a well-formed image that differs in content.
        State s;
        const auto choice = modelFromName(o.model);
        if (choice)
            chooseModel(s.model, s.flags, *choice);
        s.store().reset(s.model, s.flags);
        decodeUploadAnswer(s, o.firmware, image.data(), image.size());
        CONFIG& first = s.store().ports[0];
        // Without a command on the first port there is no address to move, so the image is kept as
        // it came.
        if (first.commandsInUse() == 0) {
            say("store-other: no command to change, stored as sent");
            return image;
        }
        CommandEntry& c = first.commands[0];
        // An address that parses as 100 is stored as 102.
        const int64_t moved = MapAddress::lenient(c.mapAddress) + 2;
        say("store-other: command 1 mapping address " + c.mapAddress + " stored as " +
            MapAddress::textOf(moved));
        c.mapAddress = MapAddress::textOf(moved);
        const auto layout = imageLayoutFor(s.model, o.firmware).value_or(ImageLayout::Fixed);
        Bytes other = encodeImage(s.store(), layout);
        put32(other, kOffCode, kCodeReadConfig);
        return other;
    }

    // Checks the options before it binds sockets, and stops at the first problem with a text in
    // `error`. Sockets bound before a failure are left open for the destructor to close. To be
    // called once, since it appends to the gateways.
    bool setup(std::string& error)
    {
        if (!o.capture.empty() && !capture.open(o.capture, "")) {
            error = "cannot write " + o.capture;
            return false;
        }
        if (!modelFromName(o.model) && modelCode(o.model) == 0) {
            error = "unknown model \"" + o.model + "\"";
            return false;
        }
        if (o.restartSignature.size() != 8) {
            error = "the restart signature must be eight characters";
            return false;
        }
        // True only when the broadcast and each gateway address parse and lie in 127.x.x.x. The
        // namespace is examined only otherwise, so a plain loopback run does not depend on /proc.
        const auto bcast = parseIpv4(o.broadcast);
        bool everyLoopback = bcast && loopback(*bcast);
        for (const std::string& text : o.addresses) {
            const auto a = parseIpv4(text);
            everyLoopback = everyLoopback && a && loopback(*a);
        }
        std::string why;
        const bool isolated = !everyLoopback && isolatedNetwork(why);
        const std::string onlyIsolated =
            "; other addresses only in a network namespace of its own without a default route (" + why + ")";
        if (!bcast || (!loopback(*bcast) && !isolated)) {
            error =
                "the broadcast address must be a loopback address (127.x.x.x)" + (bcast ? onlyIsolated : "");
            return false;
        }
        // What every gateway holds at the start. A file is taken byte for byte, so it must bring
        // its own header, and whatever goes beyond the image buffer's size is cut off.
        Bytes answer;
        if (!o.answerFile.empty()) {
            std::ifstream in(o.answerFile, std::ios::binary);
            if (!in) {
                error = "cannot read \"" + o.answerFile + "\"";
                return false;
            }
            answer.assign(std::istreambuf_iterator<char>(in), {});
            answer.resize(std::min(answer.size(), kImageBufferSize));
        } else {
            answer = defaultAnswer();
        }
        for (size_t i = 0; i < o.addresses.size(); ++i) {
            const auto a = parseIpv4(o.addresses[i]);
            const bool unicast = a && *a != 0 && *a != kLimitedBroadcast && (*a >> 28) != 0xE;
            if (!unicast || (loopback(*a) && (*a & 0xFF) == 0xFF) || (!loopback(*a) && !isolated)) {
                error = "\"" + o.addresses[i] + "\" is not a loopback unicast address (127.x.x.x)" +
                        (unicast && !loopback(*a) ? onlyIsolated : "");
                return false;
            }
            Gateway g;
            g.address = *a;
            g.held = answer;
            const uint8_t mac[6] = {0x00,
                                    0x1a,
                                    0x2b,
                                    static_cast<uint8_t>(*a >> 16),
                                    static_cast<uint8_t>(*a >> 8),
                                    static_cast<uint8_t>(*a)};
            std::memcpy(g.mac, mac, 6);
            if (!o.mac.empty()) {
                unsigned m[6] = {};
                if (std::sscanf(o.mac.c_str(), "%x-%x-%x-%x-%x-%x", &m[0], &m[1], &m[2], &m[3], &m[4],
                                &m[5]) != 6) {
                    error = "bad MAC address \"" + o.mac + "\"";
                    return false;
                }
                // A given MAC belongs to the first gateway; the others add their index to the last
                // byte, without a carry. After aa-bb-cc-dd-ee-ff the second gateway has
                // aa-bb-cc-dd-ee-00.
                for (size_t k = 0; k < 6; ++k)
                    g.mac[k] = static_cast<uint8_t>(m[k] + (k == 5 ? i : 0));
            }
            gateways.push_back(g);
        }
        // Port 0: the first port where the TCP listener, the UDP search socket and the broadcast
        // socket all bind. The broadcast socket takes no SO_REUSEADDR, so two simulators running
        // side by side never share a port and never hear each other's searches.
        const auto bcastAddress = *bcast;
        // Only a free choice of port is worth repeating: the kernel picks a free TCP port, but the
        // same number may be taken for UDP. With a fixed port the first failure ends the loop.
        for (int attempt = 0; attempt < 64 && port == 0; ++attempt) {
            const int l = openBound(SOCK_STREAM, gateways[0].address, o.port, true);
            if (l < 0)
                break;
            const uint16_t p = boundPort(l);
            const int u = openBound(SOCK_DGRAM, gateways[0].address, p, false);
            // Not tried when the search socket failed, so b < 0 below covers both failures.
            const int b = u < 0 ? -1 : openBound(SOCK_DGRAM, bcastAddress, p, false);
            if (b < 0) {
                for (int fd : {l, u})
                    if (fd >= 0)
                        ::close(fd);
                if (o.port != 0)
                    break;
                continue;
            }
            gateways[0].listener = l;
            gateways[0].search = u;
            broadcastFd = b;
            port = p;
        }
        if (port == 0) {
            error = "cannot bind the gateway port " + std::to_string(o.port) + " on " + o.addresses[0] +
                    " and " + o.broadcast;
            return false;
        }
        // The other gateways have to use the number found for the first one. If it is taken on one
        // of their addresses, setup fails and does not look for another.
        for (size_t i = 1; i < gateways.size(); ++i) {
            gateways[i].listener = openBound(SOCK_STREAM, gateways[i].address, port, true);
            gateways[i].search = openBound(SOCK_DGRAM, gateways[i].address, port, false);
            if (gateways[i].listener < 0 || gateways[i].search < 0) {
                error = "cannot bind " + formatIpv4(gateways[i].address) + ":" + std::to_string(port);
                return false;
            }
        }
        // In a namespace the limited broadcast is the search's, but it also sends each subnet's own
        // broadcast: the gateways hear those on their interfaces' broadcast addresses.
        if (isolated && *bcast == kLimitedBroadcast) {
            PosixNetwork net;
            // Two gateways on one subnet share its broadcast address. It is bound once, since a
            // second bind without SO_REUSEADDR would fail.
            std::vector<uint32_t> heard;
            for (const NetworkInterface& i : net.interfaces()) {
                const bool ours = std::any_of(gateways.begin(), gateways.end(),
                                              [&](const Gateway& g) { return g.address == i.address; });
                if (!ours || !i.broadcast ||
                    std::find(heard.begin(), heard.end(), *i.broadcast) != heard.end())
                    continue;
                const int fd = openBound(SOCK_DGRAM, *i.broadcast, port, false);
                if (fd < 0) {
                    error = "cannot bind " + formatIpv4(*i.broadcast) + ":" + std::to_string(port);
                    return false;
                }
                heard.push_back(*i.broadcast);
                subnetBroadcastFds.push_back(fd);
            }
        }
        // Chosen apart from the gateway port. 0 lets the kernel pick, and the number it gives is
        // then bound for the remaining gateways too.
        for (int attempt = 0; attempt < 64 && monitorPort == 0; ++attempt) {
            const int m = openBound(SOCK_DGRAM, gateways[0].address, o.monitorPort, false);
            if (m < 0)
                break;
            gateways[0].monitor = m;
            monitorPort = boundPort(m);
        }
        if (monitorPort == 0) {
            error = "cannot bind the monitor port " + std::to_string(o.monitorPort);
            return false;
        }
        for (size_t i = 1; i < gateways.size(); ++i) {
            gateways[i].monitor = openBound(SOCK_DGRAM, gateways[i].address, monitorPort, false);
            if (gateways[i].monitor < 0) {
                error = "cannot bind the monitor port on " + formatIpv4(gateways[i].address);
                return false;
            }
        }
        return true;
    }

    // Builds the 68-byte answer; bytes not set here stay zero. The faults "wrong-code" and "short"
    // are applied here, the ones about delivery in answerSearch().
    Bytes searchAnswer(const Gateway& g) const
    {
        Bytes b(68, 0);
        put32(b, 0, fault("search", "wrong-code") ? 4 : kCodeSearch);
        // The length without the header: 68 - 8.
        put32(b, 4, 60);
        put32(b, 8, modelCode(o.model));
        // Two 16-bit numbers, not a decimal fraction: "2.10" becomes 00 02 00 0A. A part that
        // cannot be read stays 0.
        unsigned major = 0, minor = 0;
        std::sscanf(o.firmware.c_str(), "%u.%u", &major, &minor);
        b[24] = static_cast<uint8_t>(major >> 8);
        b[25] = static_cast<uint8_t>(major);
        b[26] = static_cast<uint8_t>(minor >> 8);
        b[27] = static_cast<uint8_t>(minor);
        std::memcpy(&b[28], g.mac, 6);
        // Normally the gateway's own address; --answer-ip makes the answer name a different one
        // from the address it is sent from.
        put32(b, 36, o.answerIp.value_or(g.address));
        put32(b, 64, o.remoteAllowed ? 1 : 0);
        // Keeps the code, the length and the model code. The length still says 60, so it promises
        // more than arrives.
        if (fault("search", "short"))
            b.resize(12);
        return b;
    }

    static link::Peer peerOf(const sockaddr_in& a) { return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)}; }
    // The gateway's end as the kernel knows it. For a broadcast socket that is the broadcast
    // address, not a gateway's own.
    static link::Peer localOf(int fd)
    {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        return peerOf(a);
    }
    // Works only for connected TCP sockets. The UDP exchanges have no fixed peer and pass on the
    // sender's address instead.
    static link::Peer remoteOf(int fd)
    {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        getpeername(fd, reinterpret_cast<sockaddr*>(&a), &size);
        return peerOf(a);
    }
    // `program` is the far end in both directions; the gateway's end is looked up from the
    // descriptor, and only when a capture is open.
    void captured(link::LinkKind link, bool received, int fd, link::Peer program, const uint8_t* data,
                  size_t size)
    {
        if (capture.isOpen())
            capture.add(link, received, program, localOf(fd), data, size);
    }

    void answerSearch(size_t gi, const sockaddr_in& to)
    {
        // UDP has no connection to close, so "closed" gives no answer, just as "silent" does.
        if (fault("search", "silent") || fault("search", "closed") || loseFirst("search"))
            return;
        const Bytes answer = searchAnswer(gateways[gi]);
        // Also used for searches that came in by broadcast, so that the answer's source is this
        // gateway's own address.
        const int fd = gateways[gi].search;
        // Holds the descriptor and the address by value, because the "late" fault runs it after
        // this call has returned.
        auto send = [this, fd, to](Bytes b) {
            sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            captured(link::LinkKind::Search, false, fd, peerOf(to), b.data(), b.size());
        };
        if (fault("search", "late")) {
            later(o.lateMs, [send, answer] { send(answer); });
        } else if (fault("search", "split")) {
            // Two datagrams of 34 bytes. The first ends with the MAC (bytes 28 to 33), the second
            // holds the address field and the remote flag.
            send(Bytes(answer.begin(), answer.begin() + 34));
            send(Bytes(answer.begin() + 34, answer.end()));
        } else {
            send(answer);
        }
    }

    // `gi` counts only when `broadcast` is false; a broadcast is answered for each gateway in
    // turn.
    void readSearch(int fd, bool broadcast, size_t gi)
    {
        // Takes at most 64 datagrams in one go, so that a flood of searches cannot keep the loop
        // from the other sockets. The rest is reported by the next poll.
        for (int n = 0; n < 64; ++n) {
            uint8_t buf[256];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t r = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (r < 0)
                return;
            const size_t len = static_cast<size_t>(r);
            captured(link::LinkKind::Search, true, fd, peerOf(from), buf, len);
            const std::string who =
                formatIpv4(ntohl(from.sin_addr.s_addr)) + ":" + std::to_string(ntohs(from.sin_port));
            // The size is tested first, so that get32() has its four bytes.
            if (len < kHeader || get32(buf) != kCodeSearch) {
                say("search ignored " + std::to_string(len) + " bytes from " + who);
                continue;
            }
            // A broadcast names the address it was sent to: the limited one or a subnet's own.
            std::string to;
            if (broadcast) {
                sockaddr_in bound{};
                socklen_t boundSize = sizeof bound;
                getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize);
                to = " to " + formatIpv4(ntohl(bound.sin_addr.s_addr));
            }
            say(std::string(broadcast ? "broadcast" : "search") + " from " + who + to);
            if (broadcast)
                for (size_t i = 0; i < gateways.size(); ++i)
                    answerSearch(i, from);
            else
                answerSearch(gi, from);
        }
    }

    // Sends `bytes` to a connection with the exchange's fault.
    void answer(int fd, const char* exchange, Bytes bytes)
    {
        // Looks the connection up when it runs, not when it is queued: by then it may have been
        // closed and erased, and the bytes are dropped.
        auto send = [this, fd](Bytes b) {
            if (connections.count(fd)) {
                ::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
                captured(link::LinkKind::Config, false, fd, remoteOf(fd), b.data(), b.size());
            }
        };
        if (fault(exchange, "silent"))
            return;
        // The connection is closed at the end of this pass, without an answer. After "silent" it
        // stays open and the program is left waiting.
        if (fault(exchange, "closed")) {
            connections[fd].closing = true;
            return;
        }
        // The length field is left as it was, so the program waits for bytes that do not come. A
        // 16-byte reply is cut to 2 bytes, a 1000-byte image to 500.
        if (fault(exchange, "short"))
            bytes.resize(bytes.size() > 16 ? bytes.size() / 2 : 2);
        if (fault(exchange, "late")) {
            later(o.lateMs, [send, bytes] { send(bytes); });
        } else if (fault(exchange, "split")) {
            // A short answer is cut inside its code, so that a reader that takes the first piece
            // alone sees a wrong code.
            const size_t half = std::min<size_t>(bytes.size() > 16 ? 5 : 2, bytes.size());
            send(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half)));
            // The pause makes it likely that the program reads the pieces separately; sent at
            // once, TCP could deliver them as one.
            later(100, [send, bytes, half] {
                send(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(half), bytes.end()));
            });
        } else {
            send(bytes);
        }
    }

    // Takes whole frames off the front of the buffer and leaves an unfinished one for the next
    // read. With 20 bytes waiting and a length field of 8, the first 16 are a frame and 4 stay. It
    // stops once the connection is closing, so frames behind a "closed" fault are not handled.
    void frames(Connection& c)
    {
        Gateway& g = gateways[c.gateway];
        while (c.in.size() >= kHeader && !c.closing) {
            const uint32_t code = get32(c.in.data());
            // Capped at what the image buffer holds, so a huge length field cannot make the
            // gateway collect bytes without end.
            const size_t body = std::min<size_t>(get32(c.in.data() + 4), kImageBufferSize - kHeader);
            // The restart frame's length field counts its signature; the read request has none.
            if (c.in.size() < kHeader + body)
                return;
            const Bytes frame(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(kHeader + body));
            c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(kHeader + body));
            if (code == kCodeWriteConfig) {
                say("write " + std::to_string(frame.size()) + " bytes");
                // Kept with the read code in place of the write code, ready to be sent as the
                // answer to a read.
                Bytes held = frame;
                put32(held, kOffCode, kCodeReadConfig);
                // Stored before the reply's faults come in: a download whose reply is lost to
                // "silent" or has a wrong code still changes what uploads return.
                g.held = fault("download", "store-other") ? storedOther(held) : held;
                Bytes reply(16, 0);
                put32(reply, 0, fault("download", "wrong-code") ? kCodeReadConfig : kCodeWriteConfig);
                put32(reply, 4, 8);
                answer(c.fd, "download", reply);
            } else if (code == kCodeReadConfig) {
                say("read, answering " + std::to_string(g.held.size()) + " bytes");
                // A copy, so that the wrong code goes into this reply only and not into the held
                // image.
                Bytes reply = g.held;
                if (fault("upload", "wrong-code"))
                    put32(reply, kOffCode, kCodeWriteConfig);
                answer(c.fd, "upload", reply);
            } else if (code == kCodeRestart) {
                // The signature is the whole body, compared as text. No reply is sent in either
                // case; the outcome shows only in the log, and a fault of any kind on this
                // exchange counts as a refusal.
                const std::string signature(frame.begin() + 8, frame.end());
                const bool ok = signature == o.restartSignature && !faulty("restart");
                say(std::string("restart ") + (ok ? "accepted" : "refused") + " signature=" + signature);
            } else {
                say("unknown frame code " + std::to_string(code));
            }
        }
    }

    // Called only for descriptors in the map, so the lookup creates no entry. Reads all that is
    // waiting before it looks for frames, since one frame may come in many pieces.
    void readConnection(int fd)
    {
        Connection& c = connections[fd];
        uint8_t buf[4096];
        bool ended = false;
        for (;;) {
            const ssize_t r = recv(fd, buf, sizeof buf, 0);
            // Zero means that the program closed its side. A negative result, as when nothing is
            // waiting, only ends the reading.
            if (r == 0)
                ended = true;
            if (r <= 0)
                break;
            // Recorded as the pieces came, so one captured entry may be part of a frame or several
            // frames.
            captured(link::LinkKind::Config, true, fd, remoteOf(fd), buf, static_cast<size_t>(r));
            c.in.insert(c.in.end(), buf, buf + r);
        }
        // Frames that came with the close (the restart frame does) are still taken.
        frames(c);
        if (ended) {
            say("connection closed by the program");
            c.closing = true;
        }
    }

    void readMonitor(Gateway& g)
    {
        for (int n = 0; n < 64; ++n) {
            uint8_t buf[64];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t r =
                recvfrom(g.monitor, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (r < 0)
                return;
            const size_t len = static_cast<size_t>(r);
            captured(link::LinkKind::Monitor, true, g.monitor, peerOf(from), buf, len);
            // Set for every datagram, even one ignored below. This alone is what makes a
            // keep-alive prolong the stream.
            g.lastHeard = Clock::now();
            // Start and stop carry the same code and differ in the word at byte 8, hence the need
            // for twelve bytes.
            if (len >= 12 && get32(buf) == kCodeMonitor && get32(buf + 8) == 0xEAEAEAEA) {
                say("monitor start from " + formatIpv4(ntohl(from.sin_addr.s_addr)) + ":" +
                    std::to_string(ntohs(from.sin_port)));
                if (!fault("monitor", "silent") && !loseFirst("monitor")) {
                    g.streaming = true;
                    g.client = from;
                    g.streamed = 0;
                    // The first data comes after 100 ms at the latest, however long the interval:
                    // 1000 gives 100, 20 gives 20.
                    g.nextData =
                        Clock::now() + std::chrono::milliseconds(std::min<long>(o.monitorIntervalMs, 100));
                }
            } else if (len >= 12 && get32(buf) == kCodeMonitor && get32(buf + 8) == 0xF0F0F0F0) {
                say("monitor stop");
                g.streaming = false;
            } else if (len >= 12 && get32(buf) == kCodeMonitorKeepAlive) {
                say("monitor keep-alive");
            } else {
                say("monitor ignored " + std::to_string(len) + " bytes");
            }
        }
    }

    // Sends at most one datagram in a pass, and none before nextData.
    void streamMonitor(Gateway& g, Clock::time_point now)
    {
        if (!g.streaming || now < g.nextData)
            return;
        // The stream simply stops; the program is not told. The "closed" fault does the same after
        // two datagrams.
        if (now - g.lastHeard > kMonitorSilence || (fault("monitor", "closed") && g.streamed >= 2)) {
            g.streaming = false;
            say("monitor stream ended");
            return;
        }
        // The first data's size rounded up to a multiple of four, counted from byte 10: count1 = 5
        // gives 10 + 8 = 18.
        const size_t off2 = 10 + (size_t{o.count1} + 3) / 4 * 4;
        // Large enough for both blocks but never over 600 bytes. The counts in the header are not
        // reduced, so the loops below test against the size as well.
        Bytes d(std::min<size_t>(600, std::max<size_t>(12 + o.count1, off2 + o.count2)), 0);
        put32(d, 0, kCodeMonitor);
        put32(d, 4, static_cast<uint32_t>(d.size() - kHeader));
        d[8] = static_cast<uint8_t>(o.count1 >> 8);
        d[9] = static_cast<uint8_t>(o.count1);
        d[10] = static_cast<uint8_t>(o.count2 >> 8);
        d[11] = static_cast<uint8_t>(o.count2);
        // The values count up from the sequence number, so successive datagrams differ: at
        // sequence 3 they begin 03 04 05. The second block begins at 0x80 more, here 83 84 85,
        // which tells the two apart.
        for (size_t i = 0; i < o.count1 && 12 + i < d.size(); ++i)
            d[12 + i] = static_cast<uint8_t>(g.sequence + i);
        // The second data may start on the counts themselves (count1 0): write it after them.
        for (size_t i = 0; i < o.count2 && off2 + i < d.size(); ++i)
            if (off2 + i >= 12)
                d[off2 + i] = static_cast<uint8_t>(0x80 + g.sequence + i);
        ++g.sequence;
        ++g.streamed;
        sendto(g.monitor, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&g.client),
               sizeof g.client);
        captured(link::LinkKind::Monitor, false, g.monitor, peerOf(g.client), d.data(), d.size());
        // Counted from this pass, not from the time planned, so a delay is not made up for by a
        // burst.
        g.nextData = now + std::chrono::milliseconds(o.monitorIntervalMs);
    }

    // Blocks until stop() is true, the time is up or poll() fails. Within a pass the reads come
    // first, then delayed sends and monitor data, and closing comes last.
    void run(const std::function<bool()>& stop)
    {
        const auto end =
            o.seconds > 0 ? Clock::now() + std::chrono::seconds(o.seconds) : Clock::time_point::max();
        while (!stop() && Clock::now() < end) {
            // Built anew in each pass, because connections come and go. The order matters below:
            // broadcast sockets, then three entries for each gateway, then connections. With one
            // broadcast socket and two gateways, the connections start at 1 + 3 * 2 = 7.
            std::vector<pollfd> fds;
            fds.push_back({broadcastFd, POLLIN, 0});
            for (int fd : subnetBroadcastFds)
                fds.push_back({fd, POLLIN, 0});
            const size_t first = fds.size();
            for (const Gateway& g : gateways) {
                fds.push_back({g.search, POLLIN, 0});
                fds.push_back({g.listener, POLLIN, 0});
                fds.push_back({g.monitor, POLLIN, 0});
            }
            for (const auto& [fd, c] : connections)
                fds.push_back({fd, POLLIN, 0});
            // The longest wait in ms, so that stop(), the end time and the streams are looked at
            // regularly. A delayed action shortens it; one already overdue gives 0, since a
            // negative timeout would make poll() wait without limit.
            int timeout = 50;
            const auto now = Clock::now();
            for (const Pending& p : pending)
                timeout = std::min<int>(
                    timeout,
                    static_cast<int>(std::max<long>(
                        0, std::chrono::duration_cast<std::chrono::milliseconds>(p.at - now).count())));
            // A signal interrupts poll() with EINTR. That is no failure: no entry is marked ready,
            // and the loop condition then asks stop().
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                break;

            for (size_t k = 0; k < first; ++k)
                if (fds[k].revents & POLLIN)
                    readSearch(fds[k].fd, true, 0);
            for (size_t i = 0; i < gateways.size(); ++i) {
                const pollfd* f = &fds[first + 3 * i];
                if (f[0].revents & POLLIN)
                    readSearch(gateways[i].search, false, i);
                if (f[1].revents & POLLIN) {
                    // One connection is accepted per pass; others wait in the backlog and are
                    // reported again. The new one is not in `fds` yet, so it is first read in the
                    // next pass.
                    const int c =
                        accept4(gateways[i].listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (c >= 0) {
                        say("connection accepted on " + formatIpv4(gateways[i].address));
                        connections[c] = Connection{c, i, {}, false};
                    }
                }
                if (f[2].revents & POLLIN)
                    readMonitor(gateways[i]);
            }
            // Hang-ups and errors are also read, so that recv() finds the end of the connection.
            // Nothing has been erased since the list was built, so each descriptor is still in the
            // map.
            for (size_t k = first + 3 * gateways.size(); k < fds.size(); ++k)
                if (fds[k].revents & (POLLIN | POLLHUP | POLLERR))
                    readConnection(fds[k].fd);

            const auto t = Clock::now();
            // Due actions are moved out of the list before one of them runs, so an action may
            // itself call later() without upsetting this loop. They run in the order they were
            // queued.
            std::vector<Pending> due;
            for (auto it = pending.begin(); it != pending.end();) {
                if (it->at <= t) {
                    due.push_back(std::move(*it));
                    it = pending.erase(it);
                } else {
                    ++it;
                }
            }
            for (Pending& p : due)
                p.action();
            for (Gateway& g : gateways)
                streamMonitor(g, t);
            // The only place where a connection is closed while running. Delayed sends due in this
            // pass have already gone out; later ones no longer find the connection.
            for (auto it = connections.begin(); it != connections.end();) {
                if (it->second.closing) {
                    ::close(it->first);
                    it = connections.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    // Also cleans up after a setup() that failed halfway, which is why descriptors still at -1 are
    // skipped.
    ~Impl()
    {
        for (auto& [fd, c] : connections)
            ::close(fd);
        for (Gateway& g : gateways)
            for (int fd : {g.search, g.listener, g.monitor})
                if (fd >= 0)
                    ::close(fd);
        if (broadcastFd >= 0)
            ::close(broadcastFd);
        for (int fd : subnetBroadcastFds)
            ::close(fd);
    }
};

// Only stores the options; nothing is opened or checked before setup().
GatewaySim::GatewaySim(SimOptions options) : impl_(std::make_unique<Impl>())
{
    impl_->o = std::move(options);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
GatewaySim::~GatewaySim() = default;

bool GatewaySim::setup(std::string& error)
{
    return impl_->setup(error);
}

// 0 until setup() has bound the gateway port; afterwards the real number, also when the options
// asked for port 0.
uint16_t GatewaySim::port() const
{
    return impl_->port;
}

uint16_t GatewaySim::monitorPort() const
{
    return impl_->monitorPort;
}

void GatewaySim::run(const std::function<bool()>& stop)
{
    impl_->run(stop);
}

}  // namespace tk880::sim
