/*
 * Reads and writes 16- and 32-bit values, most significant byte first, at a given byte offset.
 * Access goes through at(), so an offset past the end throws std::out_of_range instead of growing
 * the vector.
 */
#pragma once
// Shared helpers of the Ethernet image tests: the test support and big-endian byte access.

#include "model/ChoiceFields.h"
#include "ethernet/EthernetProtocol.h"

#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tk880::test {

inline uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    // Widened before the shift, because a byte of 0x80 or more moved up 24 places as an int would
    // reach the sign bit.
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 |
           b.at(at + 3);
}

inline uint16_t be16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1));
}

inline void putBe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline void putBe16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b.at(at) = static_cast<uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<uint8_t>(v);
}

}  // namespace tk880::test
