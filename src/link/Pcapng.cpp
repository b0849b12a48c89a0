/*
 * Writes session frames as a pcapng capture and reads captures back. PcapngStream gives the bytes
 * in pieces: header() first, then one frame() call per entry in recorded order, since the stream
 * carries the IP id and TCP sequence numbers from call to call. Ethernet frames get constructed
 * IPv4 and UDP or TCP headers on interface 0, serial frames a small header of their own on
 * interface 1. Verdict and limits travel in a text comment on the packet, which parseComment reads
 * back. Without that comment, readPcapng judges an IPv4 packet's link and direction from its
 * protocol and ports.
 */
#include "Pcapng.h"

#include "protocol/EthernetProtocol.h"

#include <cstring>
#include <map>
#include <sstream>

namespace tk880::link {

namespace {

// This value reads the same in either byte order, so a section is recognised before its order is
// known; kByteOrderMagic then tells the order.
constexpr uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr uint32_t kInterfaceDescription = 1;
constexpr uint32_t kEnhancedPacket = 6;
constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr uint16_t kOptEnd = 0;
constexpr uint16_t kOptComment = 1;
constexpr uint16_t kOptIfName = 2;
constexpr uint8_t kProtoTcp = 6;
constexpr uint8_t kProtoUdp = 17;
constexpr size_t kIpHeader = 20;
constexpr size_t kUdpHeader = 8;
constexpr size_t kTcpHeader = 20;
constexpr uint8_t kTcpSyn = 0x02;
constexpr uint8_t kTcpAck = 0x10;
constexpr uint8_t kTcpPsh = 0x08;
constexpr uint8_t kTcpFin = 0x01;

// Builds the file's blocks in little-endian order; the packet headers inside them are big-endian
// and use put16be and put32be instead.
class Out {
public:
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) { le(v, 2); }
    void u32(uint32_t v) { le(v, 4); }
    void bytes(const uint8_t* p, size_t n) { b.insert(b.end(), p, p + n); }
    // Rounds up to a multiple of 4 with zeros: 5 bytes become 8, 8 stay 8. It counts from the
    // start of this buffer, so each block body is built in an Out of its own.
    void pad() { b.resize((b.size() + 3) / 4 * 4, 0); }
    void option(uint16_t code, const std::string& text)
    {
        u16(code);
        // The length is that of the text alone; a reader rounds it up itself to skip the padding.
        u16(static_cast<uint16_t>(text.size()));
        bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        pad();
    }
    std::vector<uint8_t> b;

private:
    void le(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
};

void put16be(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

void put32be(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    put16be(b, at, v >> 16);
    put16be(b, at + 2, v & 0xFFFF);
}

uint32_t get32be(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t get16be(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// A block: type, total length, body, total length again.
void block(Out& file, uint32_t type, const std::vector<uint8_t>& body)
{
    // 12 is the type and the two lengths, 4 bytes each: a body of 28 gives 40. The body must
    // already be padded to 4, as readPcapng refuses other lengths.
    const uint32_t total = static_cast<uint32_t>(12 + body.size());
    file.u32(type);
    file.u32(total);
    file.bytes(body.data(), body.size());
    file.u32(total);
}

std::vector<uint8_t> ipPacket(uint8_t proto, uint32_t src, uint32_t dst, uint16_t id,
                              const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> p(kIpHeader, 0);
    // Version 4 and a header of 5 four-byte words, the 20 bytes of kIpHeader.
    p[0] = 0x45;
    put16be(p, 2, static_cast<uint32_t>(kIpHeader + payload.size()));
    put16be(p, 4, id);
    put16be(p, 6, 0x4000);  // don't fragment
    p[8] = 64;
    p[9] = proto;
    put32be(p, 12, src);
    put32be(p, 16, dst);
    // Comes after every other header field, while bytes 10 and 11 are still zero, because the sum
    // covers the whole header.
    put16be(p, 10, internetChecksum(p.data(), kIpHeader));
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// UDP and TCP checksums also cover the addresses, protocol and length. The result is left
// unfolded, as the starting sum for internetChecksum.
uint32_t pseudoSum(uint32_t src, uint32_t dst, uint8_t proto, size_t length)
{
    return (src >> 16) + (src & 0xFFFF) + (dst >> 16) + (dst & 0xFFFF) + proto +
           static_cast<uint32_t>(length);
}

std::vector<uint8_t> udp(uint32_t src, uint16_t sport, uint32_t dst, uint16_t dport,
                         const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> u(kUdpHeader, 0);
    put16be(u, 0, sport);
    put16be(u, 2, dport);
    put16be(u, 4, static_cast<uint32_t>(kUdpHeader + data.size()));
    u.insert(u.end(), data.begin(), data.end());
    uint16_t sum = internetChecksum(u.data(), u.size(), pseudoSum(src, dst, kProtoUdp, u.size()));
    // In UDP over IPv4 a checksum field of zero means none was computed, so a computed zero is
    // sent as 0xFFFF, its equal in ones' complement.
    put16be(u, 6, sum == 0 ? 0xFFFF : sum);
    return u;
}

std::vector<uint8_t> tcp(uint32_t src, uint16_t sport, uint32_t dst, uint16_t dport, uint32_t seq,
                         uint32_t ack, uint8_t flags, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> t(kTcpHeader, 0);
    put16be(t, 0, sport);
    put16be(t, 2, dport);
    put32be(t, 4, seq);
    put32be(t, 8, ack);
    t[12] = 5 << 4;
    t[13] = flags;
    put16be(t, 14, 0xFFFF);
    t.insert(t.end(), data.begin(), data.end());
    put16be(t, 16, internetChecksum(t.data(), t.size(), pseudoSum(src, dst, kProtoTcp, t.size())));
    return t;
}

// Gives for example "tk880 link=config dir=received verdict=late limit=500 late=20"; zero limits
// are left out. parseComment must be kept in step with this format.
std::string comment(const FrameEntry& e)
{
    std::string c = std::string("tk880 link=") + linkName(e.link) + " dir=" + directionName(e.direction) +
                    " verdict=" + verdictName(e.verdict);
    if (e.limitMs)
        c += " limit=" + std::to_string(e.limitMs);
    if (e.lateMs)
        c += " late=" + std::to_string(e.lateMs);
    return c;
}

// Fills in only what it recognises. A comment that does not start with the word tk880 leaves the
// entry as it was, and haveLink turns true only for a known link name, which tells readPcapng not
// to guess from the ports.
void parseComment(const std::string& c, FrameEntry& e, bool& haveLink)
{
    std::istringstream in(c);
    std::string word;
    in >> word;
    if (word != "tk880")
        return;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = word.substr(0, eq);
        std::string value = word.substr(eq + 1);
        if (key == "verdict") {
            // Verdict names may hold a space: "bad checksum", "wrong code", "unexpected peer".
            if (value == "bad" || value == "wrong" || value == "unexpected") {
                std::string rest;
                in >> rest;
                value += " " + rest;
            }
            // Runs up to the last enumerator, so a verdict added after Closed needs this bound
            // moved, here and in the serial branch of readPcapng. An unknown name keeps the
            // verdict already set.
            for (uint8_t v = 0; v <= static_cast<uint8_t>(Verdict::Closed); ++v)
                if (value == verdictName(static_cast<Verdict>(v)))
                    e.verdict = static_cast<Verdict>(v);
        } else if (key == "link") {
            for (uint8_t l = 0; l <= static_cast<uint8_t>(LinkKind::Serial); ++l)
                if (value == linkName(static_cast<LinkKind>(l))) {
                    e.link = static_cast<LinkKind>(l);
                    haveLink = true;
                }
        } else if (key == "dir") {
            e.direction = value == "sent"       ? Direction::Sent
                          : value == "received" ? Direction::Received
                                                : Direction::Event;
        } else if (key == "limit") {
            e.limitMs = std::atoi(value.c_str());
        } else if (key == "late") {
            e.lateMs = std::atoi(value.c_str());
        }
    }
}

void packet(Out& file, uint32_t interface, int64_t us, const std::vector<uint8_t>& data,
            const std::string& note)
{
    Out body;
    body.u32(interface);
    // 64-bit microseconds, upper half first. The interface blocks carry no resolution option, and
    // microseconds are pcapng's default.
    const uint64_t t = static_cast<uint64_t>(us);
    body.u32(static_cast<uint32_t>(t >> 32));
    body.u32(static_cast<uint32_t>(t));
    body.u32(static_cast<uint32_t>(data.size()));
    body.u32(static_cast<uint32_t>(data.size()));
    body.bytes(data.data(), data.size());
    body.pad();
    if (!note.empty())
        body.option(kOptComment, note);
    body.u16(kOptEnd);
    body.u16(0);
    block(file, kEnhancedPacket, body.b);
}

void interfaceBlock(Out& file, uint16_t linkType, const std::string& name)
{
    Out body;
    body.u16(linkType);
    body.u16(0);
    body.u32(0);  // no snapshot limit
    if (!name.empty())
        body.option(kOptIfName, name);
    body.u16(kOptEnd);
    body.u16(0);
    block(file, kInterfaceDescription, body.b);
}

// One TCP connection as the capture shows it: the handshake, then each side's bytes in order.
struct TcpFlow {
    uint32_t clientSeq = 1000;
    uint32_t serverSeq = 50000;
    bool open = false;
};

}  // namespace

// Ones' complement of the ones' complement sum of big-endian 16-bit words, starting from sum.
// Bytes 45 00 00 1C add up to 0x451C and give 0xBAE3.
uint16_t internetChecksum(const uint8_t* data, size_t size, uint32_t sum)
{
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    // A last odd byte counts as the high half of a word padded with zero.
    if (size % 2)
        sum += static_cast<uint32_t>(data[size - 1] << 8);
    // A fold can itself carry, hence the loop: 0x1FFFF becomes 0x10000 and then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// Kept across frame() calls, so one stream must serve the whole capture; a fresh one would repeat
// the handshakes and restart the sequence numbers.
struct PcapngStream::State {
    uint16_t ipId = 1;
    std::map<uint64_t, TcpFlow> flows;
};

PcapngStream::PcapngStream(CaptureOptions options)
    : options_(std::move(options)), state_(std::make_unique<State>())
{}

PcapngStream::~PcapngStream() = default;

std::vector<uint8_t> PcapngStream::header(const std::string& serialDevice) const
{
    Out file;
    Out body;
    body.u32(kByteOrderMagic);
    body.u16(1);
    body.u16(0);
    // All ones in both halves say that the length is unknown, so frames can be appended as they
    // come.
    body.u32(0xFFFFFFFF);  // section length not given
    body.u32(0xFFFFFFFF);
    body.u16(kOptEnd);
    body.u16(0);
    block(file, kSectionHeader, body.b);
    // IPv4 must stay first and serial second: their order gives them the numbers 0 and 1 that
    // frame() passes to packet().
    interfaceBlock(file, kLinkTypeIpv4, "tk880-ethernet");
    interfaceBlock(file, kLinkTypeUser0, serialDevice.empty() ? "tk880-serial" : serialDevice);
    return file.b;
}

std::vector<uint8_t> PcapngStream::frame(const FrameEntry& e, bool peerOpens)
{
    Out file;
    const int64_t us = e.us + options_.epochOffsetUs;
    const std::string note = comment(e);
    if (e.link == LinkKind::Serial) {
        // Direction and verdict go into the first two bytes and the frame's own bytes follow the
        // header. On reading, these two win over the comment.
        std::vector<uint8_t> d(kSerialHeaderSize, 0);
        d[0] = e.direction == Direction::Sent       ? kSerialToGateway
               : e.direction == Direction::Received ? kSerialFromGateway
                                                    : kSerialEvent;
        d[1] = static_cast<uint8_t>(e.verdict);
        d.insert(d.end(), e.bytes.begin(), e.bytes.end());
        packet(file, 1, us, d, note);
        return file.b;
    }
    if (e.direction == Direction::Event)
        return {};  // no packet to show; the serial interface carries its events, IPv4 cannot
    uint32_t local = e.local.address;
    // For an entry without a local address the callback, if set, is asked for the one facing this
    // peer; a loopback peer falls back to 127.0.0.1. Otherwise the packet shows 0.0.0.0.
    if (local == 0 && options_.localAddress)
        local = options_.localAddress(e.peer.address);
    if (local == 0 && (e.peer.address >> 24) == 127)
        local = 0x7F000001;
    const bool out = e.direction == Direction::Sent;
    const uint32_t src = out ? local : e.peer.address;
    const uint32_t dst = out ? e.peer.address : local;
    const uint16_t sport = out ? e.local.port : e.peer.port;
    const uint16_t dport = out ? e.peer.port : e.local.port;
    uint16_t& ipId = state_->ipId;
    if (e.link != LinkKind::Config) {
        packet(file, 0, us, ipPacket(kProtoUdp, src, dst, ipId++, udp(src, sport, dst, dport, e.bytes)),
               note);
        return file.b;
    }
    // One flow per peer address, peer port and local port, packed as 32, 16 and 16 bits so that
    // they cannot overlap. Both directions of a connection meet on the same key, as the peer is
    // the remote end in either.
    TcpFlow& f =
        state_->flows[(uint64_t{e.peer.address} << 32) | (uint64_t{e.peer.port} << 16) | e.local.port];
    // "client" is the end that opened the connection.
    const bool localIsClient = !peerOpens;
    // Writes one segment from either end and moves that end's sequence number on by the data size,
    // plus 1 for a SYN or FIN. The acknowledgement is the other end's next number, so segments
    // must be made in stream order.
    const auto seg = [&](bool fromClient, uint8_t flags, const std::vector<uint8_t>& data,
                         const std::string& n) {
        const bool fromLocal = fromClient == localIsClient;
        const uint32_t a = fromLocal ? local : e.peer.address;
        const uint32_t b = fromLocal ? e.peer.address : local;
        const uint16_t pa = fromLocal ? e.local.port : e.peer.port;
        const uint16_t pb = fromLocal ? e.peer.port : e.local.port;
        uint32_t& seq = fromClient ? f.clientSeq : f.serverSeq;
        const uint32_t ack = fromClient ? f.serverSeq : f.clientSeq;
        packet(file, 0, us,
               ipPacket(kProtoTcp, a, b, ipId++,
                        tcp(a, pa, b, pb, seq, (flags & kTcpAck) ? ack : 0, flags, data)),
               n);
        seq += static_cast<uint32_t>(data.size()) + ((flags & (kTcpSyn | kTcpFin)) ? 1 : 0);
    };
    // The first frame of a flow brings its handshake, with the same time stamp: SYN moves 1000 to
    // 1001, SYN-ACK 50000 to 50001, and the ACK moves nothing. Ten bytes from the client then take
    // it from 1001 to 1011.
    if (!f.open) {
        seg(true, kTcpSyn, {}, "");
        seg(false, kTcpSyn | kTcpAck, {}, "");
        seg(true, kTcpAck, {}, "");
        f.open = true;
    }
    // The first argument is true when the client is the sender, whichever end is local: a received
    // frame with peerOpens set also comes from the client.
    seg(out == localIsClient, kTcpPsh | kTcpAck, e.bytes, note);
    return file.b;
}

std::vector<uint8_t> writePcapng(const SessionLog& session, const CaptureOptions& options)
{
    PcapngStream stream(options);
    std::vector<uint8_t> file = stream.header(session.device());
    for (const FrameEntry& e : session.frames()) {
        const std::vector<uint8_t> p = stream.frame(e);
        file.insert(file.end(), p.begin(), p.end());
    }
    return file;
}

// Stops at the first malformed block with error set; frames read before it stay in the result.
// Block types it does not know are skipped by their length.
CaptureRead readPcapng(const uint8_t* data, size_t size)
{
    CaptureRead r;
    struct Interface {
        uint16_t linkType;
        std::string name;
    };
    std::vector<Interface> interfaces;
    size_t at = 0;
    bool section = false;
    while (at < size) {
        if (size - at < 12) {
            r.error = "a block is cut off at byte " + std::to_string(at);
            return r;
        }
        uint32_t type, length;
        std::memcpy(&type, data + at, 4);
        std::memcpy(&length, data + at + 4, 4);
        // The lower bound keeps bodySize from wrapping below zero, and the upper one keeps the
        // trailer inside the data.
        if (length < 12 || length % 4 || length > size - at) {
            r.error = "block at byte " + std::to_string(at) + " has a bad length " + std::to_string(length);
            return r;
        }
        uint32_t trailer;
        std::memcpy(&trailer, data + at + length - 4, 4);
        if (trailer != length) {
            r.error = "block at byte " + std::to_string(at) + " ends with another length";
            return r;
        }
        const uint8_t* body = data + at + 8;
        const size_t bodySize = length - 12;
        const size_t blockAt = at;
        at += length;
        if (!section && type != kSectionHeader) {
            r.error = "not a pcapng file";
            return r;
        }
        if (type == kSectionHeader) {
            uint32_t magic = 0;
            if (bodySize >= 4)
                std::memcpy(&magic, body, 4);
            if (magic != kByteOrderMagic) {
                r.error = "only little-endian pcapng sections are read";
                return r;
            }
            section = true;
            // Interface numbers start over in every section.
            interfaces.clear();
        } else if (type == kInterfaceDescription && bodySize >= 8) {
            Interface i{static_cast<uint16_t>(body[0] | body[1] << 8), {}};
            for (size_t o = 8; o + 4 <= bodySize;) {
                const uint16_t code = static_cast<uint16_t>(body[o] | body[o + 1] << 8);
                const uint16_t len = static_cast<uint16_t>(body[o + 2] | body[o + 3] << 8);
                if (code == kOptEnd || o + 4 + len > bodySize)
                    break;
                if (code == kOptIfName)
                    i.name.assign(reinterpret_cast<const char*>(body + o + 4), len);
                // Values are padded to 4 but the stored length is not: len = 5 moves on by 4 + 8 =
                // 12.
                o += 4 + (len + 3u) / 4 * 4;
            }
            interfaces.push_back(i);
        } else if (type == kEnhancedPacket && bodySize >= 20) {
            uint32_t iface, hi, lo, captured;
            std::memcpy(&iface, body, 4);
            std::memcpy(&hi, body + 4, 4);
            std::memcpy(&lo, body + 8, 4);
            std::memcpy(&captured, body + 12, 4);
            if (iface >= interfaces.size() || captured > bodySize - 20) {
                r.error = "packet at byte " + std::to_string(blockAt) + " names no interface or is cut off";
                return r;
            }
            const uint8_t* p = body + 20;
            std::string note;
            // Options start after the padded packet: 61 captured bytes put them at 20 + 64 = 84.
            for (size_t o = 20 + (captured + 3u) / 4 * 4; o + 4 <= bodySize;) {
                const uint16_t code = static_cast<uint16_t>(body[o] | body[o + 1] << 8);
                const uint16_t len = static_cast<uint16_t>(body[o + 2] | body[o + 3] << 8);
                if (code == kOptEnd || o + 4 + len > bodySize)
                    break;
                if (code == kOptComment)
                    note.assign(reinterpret_cast<const char*>(body + o + 4), len);
                o += 4 + (len + 3u) / 4 * 4;
            }
            CapturedFrame f;
            f.entry.us = static_cast<int64_t>((uint64_t{hi} << 32) | lo);
            bool haveLink = false;
            parseComment(note, f.entry, haveLink);
            const Interface& i = interfaces[iface];
            if (i.linkType == kLinkTypeUser0 && captured >= kSerialHeaderSize) {
                f.entry.link = LinkKind::Serial;
                f.entry.direction = p[0] == kSerialToGateway     ? Direction::Sent
                                    : p[0] == kSerialFromGateway ? Direction::Received
                                                                 : Direction::Event;
                // The byte comes from the file, so its range is checked before the cast; outside
                // it, the verdict from the comment stays.
                if (p[1] <= static_cast<uint8_t>(Verdict::Closed))
                    f.entry.verdict = static_cast<Verdict>(p[1]);
                f.entry.bytes.assign(p + kSerialHeaderSize, p + captured);
                f.device = i.name;
                r.frames.push_back(std::move(f));
            } else if (i.linkType == kLinkTypeIpv4 && captured >= kIpHeader && (p[0] >> 4) == 4) {
                const size_t ihl = size_t{p[0] & 0x0Fu} * 4;
                // The IP length leaves out padding captured behind the packet, and the captured
                // size bounds it when the packet was cut short.
                const size_t total = std::min<size_t>(get16be(p + 2), captured);
                const uint8_t proto = p[9];
                const size_t l4 = proto == kProtoUdp ? kUdpHeader : kTcpHeader;
                // Also makes sure that a whole minimal header is there before t[12] is read below.
                if (ihl < kIpHeader || total < ihl + l4)
                    continue;  // not a packet this program writes
                const uint8_t* t = p + ihl;
                const size_t head =
                    proto == kProtoTcp ? size_t{static_cast<uint8_t>(t[12] >> 4)} * 4 : kUdpHeader;
                if (total < ihl + head || (proto != kProtoTcp && proto != kProtoUdp))
                    continue;
                // A total of 48 with a 20-byte IP header and an 8-byte UDP header leaves 20 bytes
                // of payload.
                const size_t payload = total - ihl - head;
                if (proto == kProtoTcp && payload == 0)
                    continue;  // handshake and acknowledgements
                const uint32_t src = get32be(p + 12), dst = get32be(p + 16);
                const uint16_t sport = get16be(t), dport = get16be(t + 2);
                if (!haveLink) {
                    // A capture made by another tool: the default ports tell the protocol.
                    f.entry.link = proto == kProtoTcp ? LinkKind::Config
                                   : (sport == kMonitorUdpPort || dport == kMonitorUdpPort)
                                       ? LinkKind::Monitor
                                       : LinkKind::Search;
                    const bool fromGateway = sport == kConfigTcpPort || sport == kMonitorUdpPort;
                    f.entry.direction = fromGateway ? Direction::Received : Direction::Sent;
                }
                // Direction is settled by now, from the comment or the ports, and decides which
                // end is the peer.
                const bool received = f.entry.direction == Direction::Received;
                f.entry.peer = received ? Peer{src, sport} : Peer{dst, dport};
                f.entry.local = received ? Peer{dst, dport} : Peer{src, sport};
                f.entry.bytes.assign(t + head, t + head + payload);
                r.frames.push_back(std::move(f));
            }
        }
    }
    // Reached without a section only by empty input; anything else has already returned from the
    // loop.
    if (!section)
        r.error = "not a pcapng file";
    return r;
}

}  // namespace tk880::link
