#pragma once
// A memory-mapping address (MapAddress, StatusAddress) as the store holds it: hexadecimal text in
// lower case, without prefix or leading zeros. Parsed here, once, for every reader:
//
//   reader                          reading   "1aH"  "001a"  "1a zz"  "zz"
//   typed cell, problems list       strict    0x1a   none    none     none
//   downloads, conflict map, frames lenient   0x1a   0x1a    0x1a     0
//
// The lenient reading (the leading hexadecimal number, anything after it ignored, none = 0) is
// how the gateways' tools have always read stored addresses, so old project files download as
// they always did; what it reads must still fit the frame's 16 bits, or the encoder refuses it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tk880 {

struct MapAddress {
    std::string text;  // the canonical form
    int64_t value = 0;

    // The canonical text of a value: lower-case digits, "0" for zero.
    static std::string textOf(int64_t value);
    // Strict: the canonical form, optionally followed by "h" or "H" (a cell's text taken over
    // unchanged); case does not matter.
    static std::optional<MapAddress> parse(std::string_view text);
    // As typed: also with a leading "0x" as programmers write it.
    static std::optional<MapAddress> parseTyped(std::string_view text);
    // Lenient, as the downloads and the conflict map read stored text (table above).
    static int64_t lenient(std::string_view text);
};

}  // namespace tk880
