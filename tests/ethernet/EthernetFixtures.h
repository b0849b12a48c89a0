#pragma once
// Shared helpers of the Ethernet image tests: the test support and big-endian byte access.

#include "model/ChoiceFields.h"
#include "protocol/EthernetProtocol.h"

#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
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

// One big-endian field of an image: its offset, width in bytes and value.
struct ImageField {
    size_t offset;
    size_t width;
    uint32_t value;
    const char* what = "";
};

inline uint32_t fieldAt(const std::vector<uint8_t>& b, size_t at, size_t width)
{
    return width == 1 ? b.at(at) : width == 2 ? be16(b, at) : be32(b, at);
}

// A table of fields, each compared with the image's bytes.
inline void expectFields(const std::vector<uint8_t>& b, std::initializer_list<ImageField> fields)
{
    for (const ImageField& f : fields)
        EXPECT_EQ(fieldAt(b, f.offset, f.width), f.value) << "offset " << f.offset << " " << f.what;
}

// A table of fields, each written into the image.
inline void putFields(std::vector<uint8_t>& b, std::initializer_list<ImageField> fields)
{
    for (const ImageField& f : fields) {
        if (f.width == 1)
            b.at(f.offset) = static_cast<uint8_t>(f.value);
        else if (f.width == 2)
            putBe16(b, f.offset, static_cast<uint16_t>(f.value));
        else
            putBe32(b, f.offset, f.value);
    }
}

// A table of port slots and their texts: set into the port, or compared with it.
using SlotTexts = std::initializer_list<std::pair<Slot, const char*>>;

inline void setSlots(CONFIG& port, SlotTexts texts)
{
    for (const auto& [slot, text] : texts)
        port[slot] = text;
}

inline void expectSlots(const CONFIG& port, SlotTexts texts)
{
    for (const auto& [slot, text] : texts)
        EXPECT_EQ(port[slot], text) << slotName(static_cast<int>(slot));
}

}  // namespace tk880::test
