#pragma once
// A zeroed buffer of the protocol's 8000 bytes that images are written into. Writes past its end
// are dropped, so no image can grow beyond it.

#include "protocol/EthernetProtocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk880 {

class ImageBuffer {
public:
    void put8(size_t offset, uint64_t value);
    void put16(size_t offset, uint64_t value);  // big-endian, low-order 16 bits
    void put32(size_t offset, uint64_t value);  // big-endian, low-order 32 bits

    // The first `length` bytes (at most the buffer size).
    std::vector<uint8_t> bytes(size_t length) const;

private:
    std::array<uint8_t, kImageBufferSize> data_{};
};

}  // namespace tk880
