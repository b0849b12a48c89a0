/*
 * Pins how numbers and IPv4 addresses are read from stored texts and written back. Number parsing
 * takes the leading part that fits and falls back to 0, while address parsing accepts the whole
 * text or rejects it.
 */
#include "model/FieldText.h"

#include "model/TextNumber.h"

#include <gtest/gtest.h>

#include <limits>

namespace tk880 {
namespace {

TEST(FieldText, LeadingNumbers)
{
    EXPECT_EQ(leadingDecimal(" 12"), 12);
    EXPECT_EQ(leadingDecimal("\t-7x"), -7);
    EXPECT_EQ(leadingDecimal("+3"), 3);
    EXPECT_EQ(leadingDecimal("12.5"), 12);
    EXPECT_EQ(leadingDecimal("abc"), 0);
    EXPECT_EQ(leadingDecimal(""), 0);
    // The space after the sign ends the number before any digit is read.
    EXPECT_EQ(leadingDecimal("- 1"), 0);
    // Values beyond int64_t stop at its limits instead of wrapping.
    EXPECT_EQ(leadingDecimal("99999999999999999999999"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(leadingDecimal("-99999999999999999999999"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(leadingHex("4010"), 0x4010);
    EXPECT_EQ(leadingHex("F3H"), 0xF3);
    EXPECT_EQ(leadingHex("aBz"), 0xAB);
    EXPECT_EQ(leadingHex("0x10"), 0);  // no prefix in the store: only the 0 counts
}

TEST(FieldText, Ipv4)
{
    // The first part becomes the highest byte: 192, 168, 0, 20 are C0, A8, 00, 14.
    EXPECT_EQ(ipv4FromText("192.168.0.20"), 0xC0A80014u);
    EXPECT_EQ(ipv4FromText("0.0.0.0"), 0u);
    for (const char* bad : {"", "0", "1.2.3", "1.2.3.256", "1.2.3.4 ", "a.b.c.d", "1.2.3.4.5"})
        EXPECT_EQ(ipv4FromText(bad), kInvalidIpv4) << '"' << bad << '"';
    EXPECT_EQ(ipv4Text(0xC0A80014u), "192.168.0.20");
    EXPECT_EQ(ipv4Text(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(hexText(0), "0");
    EXPECT_EQ(hexText(0xF3), "f3");
    EXPECT_EQ(decimalText(4294967295u), "4294967295");
}

}  // namespace
}  // namespace tk880
