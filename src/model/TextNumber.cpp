/*
 * Reads the leading number of a text in base 10 or 16 with one shared loop that stops at the first
 * character that is no digit of the base.
 */
#include "TextNumber.h"

#include <limits>

namespace tk880 {

namespace {

int digitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // Rejects letters in base 10: 'a' is 10, which is not below 10.
    return v < base ? v : -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int64_t leadingNumber(std::string_view text, int base)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate towards the sign's side so INT64_MIN is reachable and nothing overflows.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0)
            break;
        if (negative) {
            // Tests before multiplying. In base 10, with value -922337203685477580, a digit 8
            // gives exactly INT64_MIN, while a digit 9 makes the limit -922337203685477579 and
            // returns kMin.
            if (value < (kMin + d) / base)
                return kMin;
            value = value * base - d;
        } else {
            if (value > (kMax - d) / base)
                return kMax;
            value = value * base + d;
        }
    }
    return value;
}

}  // namespace

int64_t leadingDecimal(std::string_view text)
{
    return leadingNumber(text, 10);
}

int64_t leadingHex(std::string_view text)
{
    // A "0x" prefix is not skipped: "0x10" stops at the x and gives 0.
    return leadingNumber(text, 16);
}

}  // namespace tk880
