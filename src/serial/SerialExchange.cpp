#include "SerialExchange.h"

#include "SerialJudge.h"
#include "SerialLine.h"

#include "model/Clock.h"

#include <algorithm>

namespace tk880::serial {

namespace {

void readInto(SerialLine& line, Bytes& into, size_t count, size_t capacity)
{
    const size_t room = capacity > into.size() ? capacity - into.size() : 0;
    const size_t want = std::min(count, room);
    if (want == 0)
        return;
    const size_t at = into.size();
    into.resize(at + want);
    into.resize(at + line.read(into.data() + at, want));
}

ExchangeResult stopped()
{
    return {ExchangeResult::Status::Stopped, {}};
}

ExchangeResult timedOut()
{
    return {ExchangeResult::Status::Timeout, {}};
}

// Bytes queued before the request are left over from an earlier exchange (a late reply, or
// what did not fit its buffer): they are dropped here, so they can never pass for this reply.
// False when the line refused the request.
bool send(SerialLine& line, const Bytes& request)
{
    line.clearErrors();
    // A line that never stops sending is not drained for ever: at most one driver queue's worth.
    for (int round = 0; round < 64 && line.queued() != 0; ++round) {
        uint8_t sink[64];
        if (line.read(sink, sizeof sink) == 0)
            break;
    }
    return line.write(request.data(), request.size());
}

}  // namespace

Ms fastByteGap(int baud)
{
    // 10 bits a character at 8N1, four characters, rounded up to whole milliseconds.
    const long long gap = baud > 0 ? (40'000LL + baud - 1) / baud : 0;
    return std::max(Ms{gap}, Ms{20});
}

ExchangeResult exchangeFast(SerialLine& line, Clock& clock, const Bytes& request, Ms limit, size_t capacity,
                            const FastReading& reading)
{
    if (!send(line, request))
        return timedOut();
    const Ms t0 = clock.now();
    Ms lastByte = t0;
    Bytes reply;
    for (;;) {
        const Ms now = clock.now();
        // The same limit as the polling grid: a reply whose first byte is in by `limit` is read.
        if (reply.empty() && now - t0 > limit)
            return timedOut();
        const size_t had = reply.size();
        readInto(line, reply, line.queued(), capacity);
        if (reply.size() != had)
            lastByte = now;
        if (!reply.empty()) {
            const size_t whole = reading.replyLength(reply.data(), reply.size());
            if (reply.size() >= capacity || (whole != kLengthNotYet && reply.size() >= whole) ||
                now - lastByte > reading.byteGap)
                return {ExchangeResult::Status::Reply, std::move(reply)};
        }
        if (!clock.sleepFor(kFastTick))
            return stopped();
    }
}

ExchangeResult exchange(SerialLine& line, Clock& clock, const Bytes& request, Ms limit, size_t capacity,
                        ExchangeVariant variant)
{
    // Bytes queued right after the write are the start of an early reply and are kept: a
    // gateway that answers while this thread is held up is still heard.
    if (!send(line, request))
        return timedOut();
    Bytes early;
    const size_t queuedAfterWrite = line.queued();
    if (queuedAfterWrite != 0)
        readInto(line, early, queuedAfterWrite, capacity);

    // The polls keep to a 50 ms grid from t0, and the time limit is judged on that grid: a
    // sleep that wakes a little late neither shifts the later polls nor turns a reply that
    // came in time into a timeout.
    const Ms t0 = clock.now();
    int polls = 0;
    const auto pause = [&] {
        ++polls;
        const Ms wait = t0 + polls * kPollInterval - clock.now();
        return clock.sleepFor(std::max(wait, Ms{0}));
    };
    const auto elapsed = [&] { return polls * kPollInterval; };
    Bytes reply;
    size_t n = 0;

    if (!early.empty()) {
        // The reply has begun: the settle step (none after ReadDeviceInfo, which waits its 50 ms
        // anyway), then whatever else has arrived.
        reply = std::move(early);
        if ((variant == ExchangeVariant::DeviceInfo || reply.size() < kSettleBelow) && !pause())
            return stopped();
        readInto(line, reply, line.queued(), capacity);
        return {ExchangeResult::Status::Reply, std::move(reply)};
    }

    if (variant == ExchangeVariant::DeviceInfo) {
        if (!pause())
            return stopped();
        n = line.queued();
        while (n == 0) {
            if (!pause())
                return stopped();
            n = line.queued();
            if (n == 0 && elapsed() > kReplyLimit)
                return timedOut();
        }
        readInto(line, reply, n, capacity);
        return {ExchangeResult::Status::Reply, std::move(reply)};
    }

    for (;;) {
        n = line.queued();
        if (!pause())
            return stopped();
        if (elapsed() > limit) {
            if (n == 0)
                return timedOut();
            break;
        }
        if (n != 0)
            break;
    }
    if (n < kSettleBelow) {
        if (!pause())
            return stopped();
        n = line.queued();
    }
    readInto(line, reply, n, capacity);
    return {ExchangeResult::Status::Reply, std::move(reply)};
}

}  // namespace tk880::serial
