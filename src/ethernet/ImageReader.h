#pragma once
// Read access to received bytes: big-endian fields at absolute offsets. Bytes beyond what was
// received read as zero, so a short answer decodes like one padded with zeros.

#include <cstddef>
#include <cstdint>

namespace tk880 {

class ImageReader {
public:
    ImageReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    uint8_t u8(size_t offset) const { return offset < size_ ? data_[offset] : 0; }
    uint16_t u16(size_t offset) const { return static_cast<uint16_t>(u8(offset) << 8 | u8(offset + 1)); }
    uint32_t u32(size_t offset) const { return static_cast<uint32_t>(u16(offset)) << 16 | u16(offset + 2); }

private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace tk880
