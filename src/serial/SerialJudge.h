#pragma once
// The two judges of replies: each returns the reply's code when the frame is well formed for
// its direction, else 0, and keeps the fields of a good reply. A judge reads only the bytes it
// was given: a reply shorter than its own fields is refused.

#include "protocol/SerialProtocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tk880::serial {

using Record = std::array<uint8_t, kRecordSize>;

// What a download keeps of its replies.
struct DownloadReplies {
    std::array<uint8_t, kDeviceInfoLength> deviceInfo{};
    uint8_t e1 = 0;
    uint8_t e2 = 0;
};

// What an upload keeps: cleared at the start of every upload.
struct UploadTables {
    std::array<uint8_t, kDeviceInfoLength> deviceInfo{};
    std::array<uint8_t, kDeviceNetLength> deviceNet{};
    std::array<uint8_t, kProfibusLengthType3> profibus{};
    std::array<std::array<uint8_t, kBlockSize>, kPortCount> modbusBlocks{};
    std::array<uint16_t, kPortCount> commandCounts{};
    std::array<std::array<Record, kMaxCommandIndex>, kPortCount> records{};
};

uint8_t judgeDownloadReply(const uint8_t* reply, size_t size, DownloadReplies& kept);

// `deviceType` is the mode in force when the exchange runs: it decides the parameter-block form
// and the Profibus reply.
uint8_t judgeUploadReply(const uint8_t* reply, size_t size, int deviceType, UploadTables& kept);

// How many bytes the reply that begins with `size` bytes at `reply` has in all: its own frame
// (by its L), and at least what its judge reads for its code; kLengthNotYet while code and L
// have not both arrived.
constexpr size_t kLengthNotYet = 0;
size_t downloadReplyLength(const uint8_t* reply, size_t size);
size_t uploadReplyLength(const uint8_t* reply, size_t size, int deviceType);

// A second line for the message of a refused reply, telling apart what came back: an error
// reply (with the gateway's two codes), a frame whose checksum or length is wrong, or a sound
// frame of another request or of the `expected` one in a form the mode does not take. Empty when
// nothing came.
std::string replyFault(const uint8_t* reply, size_t size, uint8_t expected);

}  // namespace tk880::serial
