#pragma once
// Numbers held as store text are converted only when a value is checked or encoded: the leading
// number counts (leading blanks skipped, an optional sign, then digits), anything after it is
// ignored, and text without such a number gives 0.

#include <cstdint>
#include <string_view>

namespace tk880 {

// Leading decimal number of `text`. Saturates at the int64 range instead of overflowing.
int64_t leadingDecimal(std::string_view text);

// Leading hexadecimal number (digits 0-9, a-f, A-F, no prefix), as mapping addresses are held.
int64_t leadingHex(std::string_view text);

}  // namespace tk880
