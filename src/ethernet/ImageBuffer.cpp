/*
 * Splits numbers into big-endian bytes: put32 calls put16, which calls put8, where the bounds
 * check and the masking to 8 bits happen.
 */
#include "ImageBuffer.h"

#include <algorithm>

namespace tk880 {

void ImageBuffer::put8(size_t offset, uint64_t value)
{
    // Checked per byte, so a number that straddles the end keeps its leading bytes that fit.
    if (offset < data_.size())
        data_[offset] = static_cast<uint8_t>(value & 0xFF);
}

void ImageBuffer::put16(size_t offset, uint64_t value)
{
    put8(offset, value >> 8);
    put8(offset + 1, value);
}

void ImageBuffer::put32(size_t offset, uint64_t value)
{
    put16(offset, value >> 16);
    put16(offset + 2, value);
}

std::vector<uint8_t> ImageBuffer::bytes(size_t length) const
{
    length = std::min(length, data_.size());
    return std::vector<uint8_t>(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace tk880
