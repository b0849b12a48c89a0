/*
 * Converts between hexadecimal text and numbers. The strict reading turns the text into a value
 * and back, and accepts it only if the result matches, so leading zeros or stray characters are
 * refused.
 */
#include "MapAddress.h"

#include "TextNumber.h"

#include <cctype>
#include <cstdio>

namespace tk880 {

std::string MapAddress::textOf(int64_t value)
{
    char buffer[24];
    // Negating value + 1 stays in range even for the lowest int64_t; the 1 is added back unsigned.
    // -26 gives 25 + 1, "-1a".
    if (value < 0)
        std::snprintf(buffer, sizeof buffer, "-%llx", static_cast<unsigned long long>(-(value + 1)) + 1ULL);
    else
        std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(value));
    return buffer;
}

std::optional<MapAddress> MapAddress::parse(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    MapAddress result;
    result.value = leadingHex(lower);
    result.text = textOf(result.value);
    if (lower != result.text && lower != result.text + "h")
        return std::nullopt;
    return result;
}

std::optional<MapAddress> MapAddress::parseTyped(std::string_view text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    return parse(text);
}

int64_t MapAddress::lenient(std::string_view text)
{
    return leadingHex(text);
}

}  // namespace tk880
