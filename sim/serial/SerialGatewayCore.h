#pragma once
// The gateway side of the serial configuration protocol, without the line: it takes one whole
// request frame and gives the reply the gateway would send (or none), keeping what is written
// so an upload reads it back. Faults make it misbehave on chosen requests.

#include "serial/SerialFrame.h"
#include "serial/SerialJudge.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace tk880 {
struct State;
}

namespace tk880::sim {

using serial::Bytes;

struct GatewayFault {
    enum class Kind {
        None,
        Silent,     // no reply
        Late,       // the reply comes after `lateMs`
        Checksum,   // the reply's checksum is wrong
        Error,      // an error reply (code | 0x80) with E1 = `e1`
        Truncated,  // only the first half of the reply
        WrongForm,  // the Modbus parameter block in the other form (long for short and back)
    };
    Kind kind = Kind::None;
    int onCode = -1;  // the request code it applies to; -1 for every request
    int lateMs = 350;
    int e1 = 1;
};

// Parses "silent", "late", "checksum", "error", "truncated", "wrong-form".
std::optional<GatewayFault::Kind> faultKindFromName(const std::string& name);

class SerialGatewayCore {
public:
    struct Reply {
        Bytes bytes;
        std::chrono::milliseconds delay;
    };

    // `deviceType` 0..3; `deviceCode` overrides D0 of the device information (normally type + 1).
    explicit SerialGatewayCore(int deviceType, int deviceCode = -1);

    void setFault(const GatewayFault& fault) { fault_ = fault; }
    // How long the gateway works on a request before its reply starts: `delay` for every code,
    // or for one request code. Writes take longer than reads by default, as a gateway stores
    // them before it answers.
    void setReplyDelay(std::chrono::milliseconds delay) { delays_.fill(delay); }
    void setReplyDelay(uint8_t code, std::chrono::milliseconds delay) { delays_[code] = delay; }
    std::chrono::milliseconds replyDelay(uint8_t code) const { return delays_[code]; }

    // Bytes of the frame that starts `data`: known once code and L are there (0 before).
    static size_t frameLength(const uint8_t* data, size_t size);

    // One whole request; nothing for a frame it ignores (bad checksum, unknown code) or when the
    // fault says so.
    std::optional<Reply> handle(const Bytes& request);

    // Takes the configuration of a project as if it had been downloaded.
    void load(const State& state);

    int deviceType() const { return type_; }
    const serial::UploadTables& memory() const { return memory_; }

private:
    Bytes answer(const Bytes& request);
    Bytes errorReply(uint8_t code, uint8_t e1) const;
    Bytes parameterReply(int port, bool longForm) const;
    Bytes packetReply(int port, int packet) const;

    int type_;
    int deviceCode_;
    GatewayFault fault_;
    std::array<std::chrono::milliseconds, 256> delays_;
    serial::UploadTables memory_;  // the gateway's tables, in the upload's layout
};

}  // namespace tk880::sim
