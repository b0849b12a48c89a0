/*
 * Forwards each call to the inner line and builds log entries from the bytes that pass. A write
 * closes the exchange before it and opens a new one; reads add to reply_, from which takeFrames
 * cuts complete frames, and closeExchange records what is left over, late or absent. writeUs_ is
 * -1 while no exchange is open, and answered_ tells whether the open one has a recorded reply.
 * Without a session the calls are only passed on.
 */
#include "RecordingLine.h"

#include "protocol/SerialProtocol.h"

#include "model/Clock.h"

#include "link/FrameDecoder.h"

#include <algorithm>

namespace tk880::serial {

using link::Direction;
using link::FrameEntry;
using link::LinkKind;
using link::Verdict;

RecordingLine::RecordingLine(SerialLine& inner, link::FrameLog& log,
                             std::shared_ptr<link::SessionLog> session)
    : inner_(inner), log_(log), session_(std::move(session))
{}

RecordingLine::~RecordingLine()
{
    // Runs without a clock, so it does not wait, but it may still read from the inner line and
    // write to the log; both must outlive this object.
    finish();
}

void RecordingLine::clearErrors()
{
    inner_.clearErrors();
    draining_ = true;
}

bool RecordingLine::write(const uint8_t* data, size_t size)
{
    const bool ok = inner_.write(data, size);
    if (!session_)
        return ok;
    const int64_t now = log_.now();
    // Has to come before the fields below are overwritten, because it judges the previous exchange
    // by its own write time and limit.
    closeExchange();
    FrameEntry e;
    e.us = now;
    e.link = LinkKind::Serial;
    e.direction = Direction::Sent;
    e.bytes.assign(data, data + size);
    // A request counts as a retry when its bytes equal those of the request just before it; the
    // first one never does.
    const bool retry = !lastRequest_.empty() && lastRequest_ == e.bytes;
    lastRequest_ = e.bytes;
    log_.record(*session_, std::move(e), retry);
    writeUs_ = now;
    requestCode_ = size > 0 ? data[kOffCode] : 0;
    limitMs_ = static_cast<int>((requestCode_ == kReadCommandPacket ? kPacketLimit : kReplyLimit).count());
    answered_ = false;
    draining_ = false;
    return ok;
}

size_t RecordingLine::queued()
{
    return inner_.queued();
}

size_t RecordingLine::read(uint8_t* data, size_t size)
{
    const size_t n = inner_.read(data, size);
    if (!session_ || n == 0)
        return n;
    const int64_t now = log_.now();
    // Bytes read while draining, or before any request, are no answer to the open exchange, so
    // they are kept apart from reply_ with the time of the first of them.
    if (draining_ || writeUs_ < 0) {
        if (leftover_.empty())
            leftoverUs_ = now;
        leftover_.insert(leftover_.end(), data, data + n);
        return n;
    }
    if (reply_.empty())
        replyStartUs_ = now;
    reply_.insert(reply_.end(), data, data + n);
    takeFrames();
    return n;
}

void RecordingLine::finish(Clock* clock, std::chrono::milliseconds grace)
{
    if (!session_)
        return;
    // A reply that only came after the exchange gave up is still waiting in the driver.
    if (writeUs_ >= 0 && !answered_ && reply_.empty()) {
        // Polls until bytes are queued, the grace is used up or sleepFor returns false.
        if (clock)
            for (Ms waited{0}; inner_.queued() == 0 && waited < grace; waited += kPollInterval)
                if (!clock->sleepFor(kPollInterval))
                    break;
        if (clock && inner_.queued() != 0)
            clock->sleepFor(kPollInterval);  // let the rest of it in
        uint8_t buffer[kPacketBufferSize];
        // Reads only when something is queued, and only once, up to the size of the buffer.
        const size_t n = inner_.queued() ? inner_.read(buffer, sizeof buffer) : 0;
        if (n > 0) {
            leftoverUs_ = log_.now();
            leftover_.assign(buffer, buffer + n);
        }
    }
    closeExchange();
    // With no exchange open, a second call, such as the destructor's after an earlier finish, does
    // not record the same timeout again.
    writeUs_ = -1;
}

void RecordingLine::closeExchange()
{
    if (writeUs_ < 0) {
        leftover_.clear();
        return;
    }
    // Comes before the timeout test: recordReply sets answered_, so a reply that stopped short is
    // not logged as a timeout as well.
    if (!reply_.empty()) {
        // The rest of a reply that stopped before the length it gave.
        recordReply(std::move(reply_), Verdict::Short, replyStartUs_);
        // A vector that was moved from has no guaranteed content, so it is emptied before the next
        // reply.
        reply_.clear();
    }
    if (!answered_) {
        FrameEntry e;
        // The timeout is dated to the moment the limit ran out, not to when it was noticed: a
        // write at 1,000,000 µs with a limit of 200 ms gives 1,200,000.
        e.us = writeUs_ + int64_t{limitMs_} * 1000;
        e.link = LinkKind::Serial;
        e.direction = Direction::Event;
        e.verdict = Verdict::Timeout;
        e.limitMs = limitMs_;
        log_.record(*session_, std::move(e));
    }
    if (!leftover_.empty()) {
        FrameEntry e;
        e.us = leftoverUs_;
        e.link = LinkKind::Serial;
        e.direction = Direction::Received;
        e.verdict = Verdict::Late;
        e.limitMs = limitMs_;
        // The drain sees it only at the next request; it came at the latest then.
        e.lateMs = std::max(0, static_cast<int>((leftoverUs_ - writeUs_) / 1000) - limitMs_);
        e.bytes = std::move(leftover_);
        leftover_.clear();
        log_.record(*session_, std::move(e));
    }
}

void RecordingLine::takeFrames()
{
    // The first test makes sure the length byte has arrived before it is read. The loop handles
    // several frames in one read and leaves an incomplete one in reply_ for the next.
    while (reply_.size() > kOffLength && reply_.size() >= frameSize(reply_[kOffLength])) {
        const size_t size = frameSize(reply_[kOffLength]);
        std::vector<uint8_t> frame(reply_.begin(), reply_.begin() + static_cast<std::ptrdiff_t>(size));
        reply_.erase(reply_.begin(), reply_.begin() + static_cast<std::ptrdiff_t>(size));
        Verdict v = link::judgeBytes(LinkKind::Serial, frame.data(), frame.size());
        const uint8_t code = frame[kOffCode];
        // The request's error code is a valid answer too. The code is compared only when the bytes
        // were judged Ok, so an earlier verdict is not replaced.
        if (v == Verdict::Ok && code != requestCode_ && code != errorCode(requestCode_))
            v = Verdict::WrongCode;
        recordReply(std::move(frame), v, replyStartUs_);
        replyStartUs_ = log_.now();
    }
}

void RecordingLine::recordReply(std::vector<uint8_t> bytes, Verdict verdict, int64_t at)
{
    FrameEntry e;
    e.us = at;
    e.link = LinkKind::Serial;
    e.direction = Direction::Received;
    e.verdict = verdict;
    e.bytes = std::move(bytes);
    int64_t roundTrip = -1;
    // Only the first reply after a write gets a round trip; further ones are recorded with -1.
    if (!answered_) {
        roundTrip = at - writeUs_;
        answered_ = true;
    }
    log_.record(*session_, std::move(e), false, roundTrip);
}

}  // namespace tk880::serial
