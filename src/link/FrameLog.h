#pragma once
// The frame log both links write to: every datagram, stream chunk and serial frame a session
// sends or receives, with its time, peer, bytes and verdict, plus the events where nothing came.
// Sessions write through recording decorators of their transports, so recording never changes
// what they send or when; the log keeps the last sessions within a bound of frames, and the
// view, the CLI's trace and the capture writer read it from any thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tk880::link {

enum class LinkKind : uint8_t { Search, Config, Monitor, Serial };
enum class Direction : uint8_t { Sent, Received, Event };
enum class Verdict : uint8_t { Ok, BadChecksum, WrongCode, Short, Late, UnexpectedPeer, Timeout, Closed };

const char* linkName(LinkKind link);
const char* directionName(Direction d);
const char* verdictName(Verdict v);
inline bool isFailure(Verdict v)
{
    return v != Verdict::Ok;
}

// An IPv4 endpoint (host byte order) or, on the serial link, nothing: the session names the device.
struct Peer {
    uint32_t address = 0;
    uint16_t port = 0;
};

struct FrameEntry {
    int64_t us = 0;  // monotonic, from the log's time source
    LinkKind link = LinkKind::Config;
    Direction direction = Direction::Sent;
    Verdict verdict = Verdict::Ok;
    Peer peer;  // the remote end; the local end is `local`
    Peer local;
    int limitMs = 0;  // Late and Timeout: the limit that applied
    int lateMs = 0;   // Late: how far past it
    std::vector<uint8_t> bytes;
};

struct RoundTrips {
    int count = 0;
    double minMs = 0;
    double medianMs = 0;
    double maxMs = 0;
};

struct SessionCounters {
    size_t frames = 0;
    size_t bytes = 0;
    size_t retries = 0;
    size_t timeouts = 0;
    size_t checksumErrors = 0;
    size_t failures = 0;  // every verdict but Ok
    RoundTrips roundTrips;
};

// One user action (a search, a download, a monitor run...) and its frames.
class SessionLog {
public:
    SessionLog(uint64_t id, std::string title, std::string device, int64_t startUs);

    uint64_t id() const { return id_; }
    const std::string& title() const { return title_; }
    // The serial device path, empty on Ethernet.
    const std::string& device() const { return device_; }
    int64_t startUs() const { return startUs_; }

    // Frames from `from` on (a view polls with the count it already has).
    std::vector<FrameEntry> frames(size_t from = 0) const;
    size_t frameCount() const;
    SessionCounters counters() const;
    // The newest received frame's time, or -1 when nothing came.
    int64_t lastReceivedUs() const;
    std::string peerText(const FrameEntry& e) const;

private:
    friend class FrameLog;
    void add(FrameEntry e, bool retry, int64_t roundTripUs);
    size_t dropOldest(size_t count);
    size_t stored() const;

    const uint64_t id_;
    const std::string title_;
    const std::string device_;
    const int64_t startUs_;
    mutable std::mutex mutex_;
    std::deque<FrameEntry> frames_;
    size_t dropped_ = 0;
    SessionCounters counters_;
    std::vector<int64_t> roundTripsUs_;
    int64_t lastReceivedUs_ = -1;
};

// Microseconds on a monotonic scale; tests give one that follows their fake clock.
using MicroClock = std::function<int64_t()>;
int64_t steadyMicroseconds();

class FrameLog {
public:
    static constexpr size_t kDefaultMaxFrames = 20000;
    static constexpr size_t kDefaultMaxSessions = 10;

    explicit FrameLog(MicroClock clock = steadyMicroseconds, size_t maxFrames = kDefaultMaxFrames,
                      size_t maxSessions = kDefaultMaxSessions);

    void setEnabled(bool on);
    bool enabled() const;
    void setLimits(size_t maxFrames, size_t maxSessions);
    int64_t now() const { return clock_(); }

    // A new session; nothing while recording is off (the decorators then record nothing).
    std::shared_ptr<SessionLog> begin(const std::string& title, const std::string& device = {});
    std::vector<std::shared_ptr<SessionLog>> sessions() const;
    std::shared_ptr<SessionLog> latest() const;

    // Called by the recorders; `retry` marks a request sent again unchanged, `roundTripUs` >= 0
    // the time from the request to this, its first answer.
    void record(SessionLog& session, FrameEntry e, bool retry = false, int64_t roundTripUs = -1);
    // Called once per recorded frame, after it is stored (the CLI's trace prints from here).
    using Listener = std::function<void(const SessionLog&, const FrameEntry&)>;
    void setListener(Listener listener);

private:
    void trimLocked();

    MicroClock clock_;
    mutable std::mutex mutex_;
    bool enabled_ = true;
    size_t maxFrames_;
    size_t maxSessions_;
    size_t total_ = 0;
    uint64_t nextId_ = 1;
    std::deque<std::shared_ptr<SessionLog>> sessions_;
    Listener listener_;
};

}  // namespace tk880::link
