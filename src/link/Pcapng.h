#pragma once
// Capture files of a session's frames that packet analysers open: pcapng with one interface of
// raw IPv4 packets for the Ethernet frames (UDP datagrams and a TCP stream whose sequence
// numbers add up, with real addresses, ports and checksums) and one of a user link type for the
// serial frames, each behind a 4-byte header: direction, verdict, two bytes zero. Each packet's
// comment keeps the frame log's link and verdict, so reading a capture back gives the log again.

#include "FrameLog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk880::link {

constexpr uint16_t kLinkTypeIpv4 = 228;
constexpr uint16_t kLinkTypeUser0 = 147;
constexpr size_t kSerialHeaderSize = 4;
constexpr uint8_t kSerialToGateway = 0;
constexpr uint8_t kSerialFromGateway = 1;
constexpr uint8_t kSerialEvent = 2;

struct CaptureOptions {
    // Added to the log's monotonic microseconds to give the file's wall-clock times.
    int64_t epochOffsetUs = 0;
    // The program's own address for a peer; loopback peers get 127.0.0.1 when it gives nothing.
    std::function<uint32_t(uint32_t peer)> localAddress;
};

std::vector<uint8_t> writePcapng(const SessionLog& session, const CaptureOptions& options = {});

// The same file written as the frames come, for a process that may be ended at any moment: the
// header first, then each frame's packets, each part appended to what was written before.
class PcapngStream {
public:
    explicit PcapngStream(CaptureOptions options = {});
    ~PcapngStream();
    PcapngStream(const PcapngStream&) = delete;
    PcapngStream& operator=(const PcapngStream&) = delete;

    std::vector<uint8_t> header(const std::string& serialDevice) const;
    // The packets of one frame. `peerOpens` marks a TCP peer that connected to this end (a
    // gateway's view), so the handshake starts from it.
    std::vector<uint8_t> frame(const FrameEntry& e, bool peerOpens = false);

private:
    struct State;
    CaptureOptions options_;
    std::unique_ptr<State> state_;
};

// A frame read back from a capture.
struct CapturedFrame {
    FrameEntry entry;
    std::string device;  // serial frames: the interface's name
};

struct CaptureRead {
    std::vector<CapturedFrame> frames;
    std::string error;  // empty when the file was read whole
};

CaptureRead readPcapng(const uint8_t* data, size_t size);

// The Internet checksum (ones' complement sum of 16-bit words) over `data`, added to `sum`.
uint16_t internetChecksum(const uint8_t* data, size_t size, uint32_t sum = 0);

}  // namespace tk880::link
