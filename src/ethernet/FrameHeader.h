#pragma once
// The 8-byte header that starts every Ethernet frame: command code and body length, big-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tk880 {

struct FrameHeader {
    uint32_t code = 0;
    uint32_t bodyLength = 0;

    std::array<uint8_t, 8> encode() const;
    // Nothing when fewer than 8 bytes were given.
    static std::optional<FrameHeader> parse(const uint8_t* data, size_t size);

    bool operator==(const FrameHeader& o) const { return code == o.code && bodyLength == o.bodyLength; }
};

}  // namespace tk880
