/*
 * Converts the command code and body length to and from eight big-endian bytes.
 */
#include "FrameHeader.h"

#include "ImageReader.h"
#include "protocol/EthernetProtocol.h"

namespace tk880 {

std::array<uint8_t, 8> FrameHeader::encode() const
{
    std::array<uint8_t, 8> out{};
    for (int i = 0; i < 4; ++i) {
        // The shifts 24, 16, 8 and 0 put the highest byte first: 0x01020304 becomes 01 02 03 04.
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(code >> (24 - 8 * i));
        out[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(bodyLength >> (24 - 8 * i));
    }
    return out;
}

std::optional<FrameHeader> FrameHeader::parse(const uint8_t* data, size_t size)
{
    if (!data || size < kFrameHeaderSize)
        return std::nullopt;
    const ImageReader in(data, size);
    return FrameHeader{in.u32(kOffCode), in.u32(kOffBodyLength)};
}

}  // namespace tk880
