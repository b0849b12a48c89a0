#include "CommandBytes.h"

#include "TextNumber.h"

#include <limits>

namespace tk880 {

namespace {

// Counts are 16-bit on every link; clamping keeps the arithmetic below far from overflow.
int64_t clampedCount(std::string_view text)
{
    const int64_t v = leadingDecimal(text);
    constexpr int64_t kLimit = int64_t{1} << 40;
    return v < -kLimit ? -kLimit : v > kLimit ? kLimit : v;
}

int64_t bytesForBits(int64_t bits)
{
    // A negative count must not reach the division: 9 bits give 2 bytes, -9 bits give 0.
    return bits <= 0 ? 0 : (bits + 7) / 8;
}

}  // namespace

CommandDirection commandDirection(std::string_view functionCode)
{
    switch (leadingDecimal(functionCode)) {
    case 1:
    case 2:
    case 3:
    case 4: return CommandDirection::Input;
    case 5:
    case 6:
    case 15:
    case 16: return CommandDirection::Output;
    default: return CommandDirection::None;
    }
}

int64_t commandByteCount(std::string_view functionCode, std::string_view dataCount, std::string_view mapBit)
{
    const int64_t count = clampedCount(dataCount);
    const int64_t bit = clampedCount(mapBit);
    switch (leadingDecimal(functionCode)) {
    case 1:
    case 2:
    case 15: return bytesForBits(count + bit);
    case 3:
    case 4:
    case 6:
    case 16: return bytesForBits(16 * count);
    case 5: return bytesForBits(bit + 1);
    default: return 0;
    }
}

std::optional<int64_t> followingByteCount(std::string_view functionCode, std::string_view dataCount,
                                          std::string_view mapBit)
{
    // The data count is tested separately because function code 5 would yield a byte count even
    // with DataCount 0.
    if (commandDirection(functionCode) == CommandDirection::None || leadingDecimal(dataCount) <= 0)
        return std::nullopt;
    return commandByteCount(functionCode, dataCount, mapBit);
}

std::optional<int64_t> downloadByteCount(std::string_view functionCode, std::string_view dataCount)
{
    const int64_t count = clampedCount(dataCount);
    switch (leadingDecimal(functionCode)) {
    case 1:
    case 2:
    case 15: return count / 8 + 1;
    case 3:
    case 4:
    case 16: return count * 2;
    case 5: return 1;
    case 6: return 2;
    default: return std::nullopt;
    }
}

}  // namespace tk880
