// Capture files read back: the block structure, the synthesized IPv4/UDP/TCP headers with their
// checksums and sequence numbers, and the frames the reader gives again.

#include "link/Pcapng.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tk880::link {
namespace {

using Bytes = std::vector<uint8_t>;

// The memcpy allows any alignment and takes the bytes in host order. The caller must keep at + 4
// within the buffer.
uint32_t le32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// The upper half is widened before the shift, because 0xC0A8 << 16 would not fit an int.
uint32_t be32(const uint8_t* p)
{
    return uint32_t{be16(p)} << 16 | be16(p + 2);
}

// The ones' complement sum, written out here so the writer's own is not its judge.
uint32_t onesSum(const uint8_t* p, size_t n, uint32_t sum = 0)
{
    // An odd last byte counts as the high half of a word whose low half is zero. The fold is a
    // loop because adding the carry can carry again: 0x1FFFF gives 0x10000, then 1. Summed over
    // data that includes its own correct checksum, the result is 0xFFFF, which the tests look for.
    for (size_t i = 0; i < n; i += 2)
        sum += static_cast<uint32_t>(p[i] << 8 | (i + 1 < n ? p[i + 1] : 0));
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return sum;
}

// Interface 0 carries the IP packets and interface 1 the serial records; data is without the
// block's padding.
struct Packet {
    uint32_t interface;
    Bytes data;
};

FrameEntry entry(int64_t us, LinkKind link, Direction d, Bytes bytes, Verdict v = Verdict::Ok)
{
    FrameEntry e;
    e.us = us;
    e.link = link;
    e.direction = d;
    e.bytes = std::move(bytes);
    e.verdict = v;
    e.peer = {0x7F000003, 18801};
    e.local = {0, 10002};
    return e;
}

// Logs one session with traffic on the search, config and serial links and writes it to a capture
// in memory, which both tests then read. The order of the entries fixes the packet numbers the
// first test uses.
class Capture : public ::testing::Test {
protected:
    Capture()
    {
        session = log.begin("download", "/dev/pts/4");
        const auto add = [&](FrameEntry e) { log.record(*session, std::move(e)); };
        add(entry(100, LinkKind::Search, Direction::Sent, {0, 0, 0, 3, 0, 0, 0, 0}));
        add(entry(900, LinkKind::Search, Direction::Received, Bytes(68, 7)));  // odd sum positions too
        FrameEntry image = entry(1000, LinkKind::Config, Direction::Sent, Bytes(1845, 0x5A));
        image.local = {0x7F000001, 45678};
        add(image);
        // This header and the eight zero bytes after it are one answer arriving in two pieces.
        // Both take the image's local endpoint, so all three belong to one connection.
        FrameEntry a = entry(3000, LinkKind::Config, Direction::Received, {0, 0, 0, 6, 0, 0, 0, 8});
        a.local = image.local;
        add(a);
        FrameEntry b = entry(3100, LinkKind::Config, Direction::Received, Bytes(8, 0), Verdict::Ok);
        b.local = image.local;
        add(b);
        add(entry(4000, LinkKind::Serial, Direction::Sent, {0x01, 0x00, 0x01}));
        FrameEntry t = entry(304000, LinkKind::Serial, Direction::Event, {}, Verdict::Timeout);
        t.limitMs = 300;
        add(t);
        // The request went out at 4000 us, so this reply comes after 400 ms, 100 over the limit of
        // 300.
        FrameEntry late =
            entry(404000, LinkKind::Serial, Direction::Received, {0x01, 0x00, 0x02}, Verdict::Late);
        late.limitMs = 300;
        late.lateMs = 100;
        add(late);
        CaptureOptions o;
        o.epochOffsetUs = 1'700'000'000'000'000;
        file = writePcapng(*session, o);
    }

    // Walks the blocks the way any reader does, checking each one's two lengths.
    std::vector<Packet> packets(std::vector<uint16_t>& linkTypes) const
    {
        std::vector<Packet> out;
        size_t at = 0;
        EXPECT_EQ(le32(file, 0), 0x0A0D0D0Au);
        EXPECT_EQ(le32(file, 8), 0x1A2B3C4Du);
        while (at < file.size()) {
            const uint32_t type = le32(file, at), length = le32(file, at + 4);
            EXPECT_EQ(length % 4, 0u);
            EXPECT_LE(at + length, file.size());
            // The checks above do not stop the walk, so this must: a length of 0 would never move
            // on, and one past the end would read outside the file.
            if (length < 12 || at + length > file.size())
                break;
            EXPECT_EQ(le32(file, at + length - 4), length) << "block at " << at;
            if (type == 1)
                linkTypes.push_back(static_cast<uint16_t>(le32(file, at + 8) & 0xFFFF));
            // The interface number is at offset 8, the captured size at 20 and the packet at 28.
            // The captured size, not the block's length, marks where the data ends and the padding
            // begins.
            if (type == 6) {
                const uint32_t captured = le32(file, at + 20);
                out.push_back(
                    {le32(file, at + 8), Bytes(file.begin() + static_cast<long>(at) + 28,
                                               file.begin() + static_cast<long>(at + 28 + captured))});
            }
            at += length;
        }
        EXPECT_EQ(at, file.size());
        return out;
    }

    FrameLog log{[] { return 0; }};
    std::shared_ptr<SessionLog> session;
    Bytes file;
};

TEST_F(Capture, BlocksAndHeadersAreSoundAndTheStreamAddsUp)
{
    std::vector<uint16_t> linkTypes;
    const std::vector<Packet> ps = packets(linkTypes);
    EXPECT_EQ(linkTypes, (std::vector<uint16_t>{228, 147}));
    // Two datagrams, the handshake, one segment out and two back; three serial records.
    ASSERT_EQ(ps.size(), 2u + 3u + 3u + 3u);
    std::vector<std::pair<uint32_t, uint32_t>> segments;  // seq, payload size of the data segments
    for (const Packet& p : ps) {
        if (p.interface == 1)
            continue;
        const uint8_t* ip = p.data.data();
        // Version 4 with a header of five words, 20 bytes. The fixed offsets below rest on this,
        // hence ASSERT.
        ASSERT_EQ(ip[0], 0x45);
        EXPECT_EQ(be16(ip + 2), p.data.size());
        EXPECT_EQ(onesSum(ip, 20), 0xFFFFu) << "IP header checksum";
        const uint32_t src = be32(ip + 12), dst = be32(ip + 16);
        const size_t l4 = p.data.size() - 20;
        // UDP and TCP checksums also cover the addresses, the protocol and the length, so these
        // start the sum.
        const uint32_t pseudo =
            (src >> 16) + (src & 0xFFFF) + (dst >> 16) + (dst & 0xFFFF) + ip[9] + static_cast<uint32_t>(l4);
        EXPECT_EQ(onesSum(ip + 20, l4, pseudo), 0xFFFFu) << "UDP/TCP checksum, protocol " << int{ip[9]};
        if (ip[9] == 17) {
            EXPECT_EQ(be16(ip + 24), l4);
        } else {
            ASSERT_EQ(ip[9], 6);
            const uint8_t* t = ip + 20;
            // The handshake's packets have a 20-byte TCP header and no payload, so they are left
            // out here.
            if (l4 > 20)
                segments.emplace_back(be32(t + 4), static_cast<uint32_t>(l4 - 20));
            // The server side's acknowledgement covers every byte the client sent before.
        }
    }
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].second, 1845u);
    EXPECT_EQ(segments[2].first, segments[1].first + segments[1].second)
        << "the answer's two pieces follow on";
    // The serial records: direction, verdict, then the frame.
    EXPECT_EQ(ps[8].data, (Bytes{0, 0, 0, 0, 0x01, 0x00, 0x01}));
    // Byte 0 is 0 for sent, 1 for received and 2 for an event. An event has no frame, so its
    // record is the four leading bytes alone.
    EXPECT_EQ(ps[9].data, (Bytes{2, static_cast<uint8_t>(Verdict::Timeout), 0, 0}));
    EXPECT_EQ(ps[10].data, (Bytes{1, static_cast<uint8_t>(Verdict::Late), 0, 0, 0x01, 0x00, 0x02}));
}

TEST_F(Capture, ReadsBackAsTheLogWasAndRefusesADamagedFile)
{
    const CaptureRead r = readPcapng(file.data(), file.size());
    EXPECT_EQ(r.error, "");
    std::vector<FrameEntry> want = session->frames();
    ASSERT_EQ(r.frames.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const FrameEntry& got = r.frames[i].entry;
        EXPECT_EQ(got.us, want[i].us + 1'700'000'000'000'000) << i;
        EXPECT_EQ(got.link, want[i].link) << i;
        EXPECT_EQ(got.direction, want[i].direction) << i;
        EXPECT_EQ(got.verdict, want[i].verdict) << i;
        EXPECT_EQ(got.bytes, want[i].bytes) << i;
        // The serial records checked above hold neither the limit nor the lateness, so both must
        // come back from elsewhere in the file.
        EXPECT_EQ(got.limitMs, want[i].limitMs) << i;
        EXPECT_EQ(got.lateMs, want[i].lateMs) << i;
        if (got.link != LinkKind::Serial) {
            EXPECT_EQ(got.peer.address, want[i].peer.address) << i;
            EXPECT_EQ(got.peer.port, want[i].peer.port) << i;
        }
    }
    EXPECT_EQ(r.frames.back().device, "/dev/pts/4");

    // The last cut leaves one byte of the final block's closing length, so even a file with all
    // its packets whole must be refused.
    for (size_t cut : {size_t{5}, size_t{40}, file.size() - 3}) {
        const CaptureRead damaged = readPcapng(file.data(), cut);
        EXPECT_NE(damaged.error, "") << cut;
    }
    Bytes other = file;
    other[0] = 0xD4;  // a classic pcap's magic is no pcapng
    EXPECT_EQ(readPcapng(other.data(), other.size()).error, "not a pcapng file");
}

}  // namespace
}  // namespace tk880::link
