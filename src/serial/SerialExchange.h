#pragma once
// One request and its reply, with the gateways' timing: the queued byte count is polled every
// 50 ms until the first bytes are there or the time limit has passed, a short reply gets one
// more interval to arrive whole, and the read takes what is queued (at most the buffer).

#include "SerialFrame.h"
#include "protocol/SerialProtocol.h"

#include <functional>

namespace tk880 {
class Clock;
}

namespace tk880::serial {

class SerialLine;

// Bytes queued right after the write start the reply in every variant (polling is skipped);
// TakeQueued names the exchanges where the gateways' own tools rely on that.
enum class ExchangeVariant {
    Poll,        // the ordinary exchange
    DeviceInfo,  // the first exchange of a sequence: 50 ms, then polls, no settle step
    TakeQueued,  // the upload after ReadDeviceInfo, and ClearCommands
};

struct ExchangeResult {
    enum class Status { Reply, Timeout, Stopped };
    Status status = Status::Timeout;
    // The bytes judged: what this exchange read for its reply, at most the buffer size.
    Bytes reply;

    bool ok() const { return status == Status::Reply; }
};

// `limit` is 300 ms, or 1000 ms for command packets; `capacity` the receive buffer's size. Bytes
// left queued from before the request are dropped first. A cancelled clock ends the exchange as
// Stopped. A request the line refuses is a timeout: no reply can come.
ExchangeResult exchange(SerialLine& line, Clock& clock, const Bytes& request, Ms limit, size_t capacity,
                        ExchangeVariant variant = ExchangeVariant::Poll);

// The fast exchange reads a reply as soon as it is whole instead of on the 50 ms grid. It sends
// the same request after the same drain; `limit` still bounds the wait for the first byte, and a
// reply that stops short is judged as it came once no byte has arrived for `byteGap`.
struct FastReading {
    // The reply's whole length from its first bytes (kLengthNotYet until it is known: SerialJudge.h).
    std::function<size_t(const uint8_t*, size_t)> replyLength;
    Ms byteGap;
};

// How often the fast exchange looks at the queue.
constexpr Ms kFastTick{1};

// The byte gap that ends a reply at `baud` (8N1): four character times, but never less than
// 20 ms, since USB adapters hand received bytes over in bursts up to 16 ms apart.
Ms fastByteGap(int baud);

ExchangeResult exchangeFast(SerialLine& line, Clock& clock, const Bytes& request, Ms limit, size_t capacity,
                            const FastReading& reading);

// How a session reads its replies: the exchange above by default, or the fast one at the line's
// baud. Every request, its order and every message stay the same.
struct ExchangePace {
    bool fast = false;
    int baud = kLineBaud;
};

}  // namespace tk880::serial
