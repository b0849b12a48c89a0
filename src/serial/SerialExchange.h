#pragma once
// One request and its reply, with the gateways' timing: the queued byte count is polled every
// 50 ms until the first bytes are there or the time limit has passed, a short reply gets one
// more interval to arrive whole, and the read takes what is queued (at most the buffer).

#include "SerialFrame.h"
#include "SerialProtocol.h"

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
ExchangeResult exchange(SerialLine& line, Clock& clock, const Bytes& request, Ms limit,
                        size_t capacity, ExchangeVariant variant = ExchangeVariant::Poll);

}  // namespace tk880::serial
