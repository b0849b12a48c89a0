#pragma once
// Walking UTF-8 text one character at a time.

#include <cstddef>

namespace tk880 {

// Bytes of the UTF-8 sequence that starts with `lead`; 1 for a byte that cannot start one, so a
// walk over damaged text still moves forward.
constexpr size_t utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

}  // namespace tk880
