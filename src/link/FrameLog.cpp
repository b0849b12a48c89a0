/*
 * Stores the frames of each session and keeps the whole log within a bound of sessions and frames.
 * Frames come in through FrameLog::record, which hands them to the SessionLog, updates the
 * log-wide count, trims, and then tells the listener. Each class has its own mutex; where both are
 * held the log's is taken first, so a SessionLog method must not call into FrameLog. Readers get
 * copies or shared pointers, so a session trimmed from the log lives on for whoever still holds
 * it.
 */
#include "FrameLog.h"

#include <algorithm>
#include <chrono>

namespace tk880::link {

// The capture writer puts these names into packet comments and the reader matches them exactly, so
// a changed name is no longer recognised in captures already saved.
const char* linkName(LinkKind link)
{
    switch (link) {
    case LinkKind::Search: return "search";
    case LinkKind::Config: return "config";
    case LinkKind::Monitor: return "monitor";
    case LinkKind::Serial: return "serial";
    }
    return "?";
}

const char* directionName(Direction d)
{
    switch (d) {
    case Direction::Sent: return "sent";
    case Direction::Received: return "received";
    case Direction::Event: return "event";
    }
    return "?";
}

// A two-word name needs its first word listed in parseComment (Pcapng.cpp), which splits comments
// at spaces.
const char* verdictName(Verdict v)
{
    switch (v) {
    case Verdict::Ok: return "ok";
    case Verdict::BadChecksum: return "bad checksum";
    case Verdict::WrongCode: return "wrong code";
    case Verdict::Short: return "short";
    case Verdict::Late: return "late";
    case Verdict::UnexpectedPeer: return "unexpected peer";
    case Verdict::Timeout: return "timeout";
    case Verdict::Closed: return "closed";
    }
    return "?";
}

int64_t steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

SessionLog::SessionLog(uint64_t id, std::string title, std::string device, int64_t startUs)
    : id_(id), title_(std::move(title)), device_(std::move(device)), startUs_(startUs)
{}

std::vector<FrameEntry> SessionLog::frames(size_t from) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // `from` counts every frame ever added, so a view's position survives trimming.
    const size_t start = from > dropped_ ? from - dropped_ : 0;
    // With 5 frames dropped and from = 7, start is 2; a position among the dropped ones starts at
    // the oldest frame still stored, and one at or past the end gives an empty list.
    if (start >= frames_.size())
        return {};
    return {frames_.begin() + static_cast<std::ptrdiff_t>(start), frames_.end()};
}

size_t SessionLog::frameCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_ + frames_.size();
}

SessionCounters SessionLog::counters() const
{
    std::vector<int64_t> trips;
    SessionCounters c;
    {
        // Only the copy is made under the lock; sorting comes after its release, so a long session
        // does not hold up add().
        std::lock_guard<std::mutex> lock(mutex_);
        c = counters_;
        trips = roundTripsUs_;
    }
    if (!trips.empty()) {
        std::sort(trips.begin(), trips.end());
        const auto ms = [](int64_t us) { return static_cast<double>(us) / 1000.0; };
        c.roundTrips.count = static_cast<int>(trips.size());
        c.roundTrips.minMs = ms(trips.front());
        c.roundTrips.maxMs = ms(trips.back());
        // Sorted trips of 1, 2, 3 and 10 ms give mid = 2 and a median of (2 + 3) / 2 = 2.5 ms; an
        // odd count takes the middle one.
        const size_t mid = trips.size() / 2;
        c.roundTrips.medianMs = trips.size() % 2 ? ms(trips[mid]) : (ms(trips[mid - 1]) + ms(trips[mid])) / 2;
    }
    return c;
}

int64_t SessionLog::lastReceivedUs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastReceivedUs_;
}

std::string SessionLog::peerText(const FrameEntry& e) const
{
    if (e.link == LinkKind::Serial)
        return device_;
    const uint32_t a = e.peer.address;
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
           std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF) + ":" +
           std::to_string(e.peer.port);
}

void SessionLog::add(FrameEntry e, bool retry, int64_t roundTripUs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An event stays out of the frame and byte counts, but its verdict still counts below as a
    // timeout or failure.
    if (e.direction != Direction::Event) {
        ++counters_.frames;
        counters_.bytes += e.bytes.size();
    }
    if (e.direction == Direction::Received)
        lastReceivedUs_ = e.us;
    counters_.retries += retry ? 1u : 0u;
    counters_.timeouts += e.verdict == Verdict::Timeout ? 1u : 0u;
    counters_.checksumErrors += e.verdict == Verdict::BadChecksum ? 1u : 0u;
    counters_.failures += isFailure(e.verdict) ? 1u : 0u;
    if (roundTripUs >= 0)
        roundTripsUs_.push_back(roundTripUs);
    frames_.push_back(std::move(e));
}

size_t SessionLog::stored() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_.size();
}

// dropped_ grows by what is erased, so frameCount() does not shift; the counters and round trips
// go on covering the dropped frames.
size_t SessionLog::dropOldest(size_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t n = std::min(count, frames_.size());
    frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(n));
    dropped_ += n;
    return n;
}

FrameLog::FrameLog(MicroClock clock, size_t maxFrames, size_t maxSessions)
    : clock_(std::move(clock)),
      maxFrames_(std::max<size_t>(maxFrames, 1)),
      maxSessions_(std::max<size_t>(maxSessions, 1))
{}

// Turning it off only stops new sessions; one already begun keeps recording.
void FrameLog::setEnabled(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = on;
}

bool FrameLog::enabled() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return enabled_;
}

void FrameLog::setLimits(size_t maxFrames, size_t maxSessions)
{
    std::lock_guard<std::mutex> lock(mutex_);
    maxFrames_ = std::max<size_t>(maxFrames, 1);
    maxSessions_ = std::max<size_t>(maxSessions, 1);
    trimLocked();
}

std::shared_ptr<SessionLog> FrameLog::begin(const std::string& title, const std::string& device)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!enabled_)
        return nullptr;
    auto s = std::make_shared<SessionLog>(nextId_++, title, device, clock_());
    sessions_.push_back(s);
    trimLocked();
    return s;
}

std::vector<std::shared_ptr<SessionLog>> FrameLog::sessions() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {sessions_.begin(), sessions_.end()};
}

std::shared_ptr<SessionLog> FrameLog::latest() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.empty() ? nullptr : sessions_.back();
}

void FrameLog::record(SessionLog& session, FrameEntry e, bool retry, int64_t roundTripUs)
{
    // The listener and its copy of the frame are taken under the lock but used after it, so a
    // listener may call back into the log without deadlock. A listener replaced meanwhile can
    // still get this one frame.
    Listener listener;
    FrameEntry copy;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listener = listener_;
        if (listener)
            copy = e;
        session.add(std::move(e), retry, roundTripUs);
        // A session already trimmed away still counts its own frames, but no longer the log's.
        if (!sessions_.empty() && session.id() >= sessions_.front()->id())
            ++total_;
        if (total_ > maxFrames_)
            trimLocked();
    }
    if (listener)
        listener(session, copy);
}

void FrameLog::setListener(Listener listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

// Called with mutex_ held. With a limit of 100, sessions of 60 and 50 frames lose the first and
// leave 50; a lone session of 103 loses its 3 oldest.
void FrameLog::trimLocked()
{
    while (sessions_.size() > maxSessions_) {
        total_ -= std::min(total_, sessions_.front()->stored());
        sessions_.pop_front();
    }
    // Whole old sessions go first; the newest loses its oldest frames only when it alone is over.
    while (total_ > maxFrames_ && sessions_.size() > 1) {
        total_ -= std::min(total_, sessions_.front()->stored());
        sessions_.pop_front();
    }
    if (total_ > maxFrames_ && !sessions_.empty())
        total_ -= sessions_.back()->dropOldest(total_ - maxFrames_);
}

}  // namespace tk880::link
