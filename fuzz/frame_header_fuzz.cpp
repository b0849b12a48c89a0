// Parses arbitrary bytes as the header of an Ethernet frame and runs the read-answer checks that
// follow it: a header is read only from 8 bytes or more, encodes back to exactly those bytes, and
// the checks accept only what the header's code and length allow.

#include "ethernet/FrameHeader.h"
#include "ethernet/ReadAnswer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto header = tk880::FrameHeader::parse(data, size);
    if (size < 8) {
        if (header)
            __builtin_trap();
    } else {
        if (!header)
            __builtin_trap();
        const auto bytes = header->encode();
        if (std::memcmp(bytes.data(), data, bytes.size()) != 0)
            __builtin_trap();
    }

    const auto refused = tk880::checkReadAnswer(data, size);
    if (!refused) {
        // Accepted: code 5 and exactly 8 + the 16-bit length in bytes 6..7.
        if (!header || header->code != 5 || size != 8 + (header->bodyLength & 0xFFFFu))
            __builtin_trap();
    } else if (refused->empty()) {
        __builtin_trap();
    }
    return 0;
}
