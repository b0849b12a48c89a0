// The checks of typed grid values and their conversions.

#include "editor/ValueChecks.h"
#include "model/ModelState.h"

#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tk880 {
namespace {

using test::ScriptedPrompter;

// Both bounds belong to the range, and text after the number is ignored, so 500ms counts as 500.
TEST(ValueChecks, LooseReadsTheLeadingNumber)
{
    EXPECT_TRUE(looseInRange("500ms", 300, 60000));
    EXPECT_TRUE(looseInRange(" +300", 300, 60000));
    EXPECT_FALSE(looseInRange("299", 300, 60000));
    EXPECT_TRUE(looseInRange("60000", 300, 60000));
    EXPECT_FALSE(looseInRange("60001", 300, 60000));
    EXPECT_TRUE(looseInRange("abc", 0, 2500));  // no digits reads as 0
    // Together with the line above this pins the value 0 for text without digits: it lies within 0
    // to 2500 but below 1.
    EXPECT_FALSE(looseInRange("abc", 1, 255));
    EXPECT_FALSE(looseInRange("99999999999999999999999", 0, 65535));  // saturates, never wraps
}

// A number is canonical when it is typed exactly as it would be printed back: no plus sign,
// spaces, leading zeros or negative zero. No range is applied, so -3 passes, but twenty nines
// exceed 64 bits and fail.
TEST(ValueChecks, CanonicalNumber)
{
    for (const char* ok : {"0", "7", "40001", "-3", "65535"})
        EXPECT_TRUE(isCanonicalNumber(ok)) << ok;
    for (const char* bad : {"", "0040001", "+5", " 5", "5 ", "5x", "-0", "00", "99999999999999999999"})
        EXPECT_FALSE(isCanonicalNumber(bad)) << bad;
}

// Separates the ways to fail. Digits outside the range give the range message, even when the
// number is far too long to store, and any other character gives the illegal-character message. A
// minus sign counts as such a character, so -5 is not reported as out of range.
TEST(ValueChecks, NamedRangeMessages)
{
    ScriptedPrompter r;
    EXPECT_TRUE(namedRangeCheck("248", "输入字节数Instance102", 5, 248, r));
    EXPECT_TRUE(namedRangeCheck("5", "输入字节数Instance102", 5, 248, r));
    EXPECT_TRUE(r.shown.empty());
    EXPECT_FALSE(namedRangeCheck("4", "输入字节数Instance102", 5, 248, r));
    EXPECT_FALSE(namedRangeCheck("2x", "输入字节数Instance102", 5, 248, r));
    EXPECT_FALSE(namedRangeCheck("-5", "输出字节数Instance101", 1, 244, r));
    EXPECT_FALSE(namedRangeCheck("", "输入字节数Instance102", 5, 248, r));  // silent
    EXPECT_FALSE(namedRangeCheck("99999999999999999999999", "输出字节数Instance101", 1, 244, r));
    // Four messages for five rejected values, in the order of the calls: the empty text is refused
    // without one.
    const std::vector<std::string> expected = {
        "\"输入字节数Instance102\"数据越界,范围5～248",
        "\"输入字节数Instance102\"含有非法字符",
        "\"输出字节数Instance101\"含有非法字符",
        "\"输出字节数Instance101\"数据越界,范围1～244",
    };
    EXPECT_EQ(r.shown, expected);
}

// Exactly four parts of digits are needed, each worth 0 to 255. Leading zeros are allowed at any
// length, so the value decides and not the number of digits: 0255 passes, 0000000256 fails. 65536
// would come out as 0 if it were cut to 16 bits.
TEST(ValueChecks, Ipv4Address)
{
    for (const char* ok :
         {"1.2.3.4", "1.2.3.0255", "192.168.0.10", "0.0.0.0", "255.255.255.255", "001.002.003.004"})
        EXPECT_TRUE(isIpv4Address(ok)) << ok;
    for (const char* bad : {"1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.65536", "", "1..2.3", "1.2.3.",
                            ".1.2.3", "1.2.3.4 ", "a.b.c.d", "1.2.3.-4", "1000.1.1.1", "1.2.3.0000000256"})
        EXPECT_FALSE(isIpv4Address(bad)) << bad;
}

// One trailing H of either case is dropped and the digits are returned in lower case, so 1AH
// becomes 1a. Leading zeros, spaces and a second h are refused, as are twenty f digits, which need
// 80 bits.
TEST(ValueChecks, HexAddressMustBeCanonical)
{
    struct Case {
        const char* typed;
        const char* canonical;  // nullptr: rejected
    };
    const Case cases[] = {
        {"1A", "1a"},      {"1AH", "1a"},
        {"1ah", "1a"},     {"0", "0"},
        {"0H", "0"},       {"4010", "4010"},
        {"0x1a", nullptr}, {"01a", nullptr},
        {"", nullptr},     {"1a h", nullptr},
        {"g", nullptr},    {"1ahh", nullptr},
        {" 1a", nullptr},  {"ffffffffffffffffffff", nullptr},
    };
    for (const Case& c : cases) {
        const auto hex = parseHexAddress(c.typed);
        if (!c.canonical) {
            EXPECT_FALSE(hex.has_value()) << c.typed;
            // A rejected text has no result, so the checks below must not touch it.
            continue;
        }
        ASSERT_TRUE(hex.has_value()) << c.typed;
        EXPECT_EQ(hex->text, c.canonical);
        // Derives the number again from the expected text, so text and value cannot drift apart:
        // 1a must give 26.
        EXPECT_EQ(hex->value, std::stoll(c.canonical, nullptr, 16));
    }
}

// One prefix is accepted and the rest must pass the stricter rules above. Without its prefix 0x01a
// leaves 01a, which has a leading zero, and 0x0x1 leaves a second prefix; both are refused.
TEST(ValueChecks, TypedHexAddressMayStartWith0x)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0x1a", "1a"},  {"0X1A", "1a"},     {"0x1AH", "1a"},    {"1A", "1a"},
        {"0x", nullptr}, {"0x01a", nullptr}, {"0x0x1", nullptr}, {"x1a", nullptr},
    };
    for (const auto& [typed, canonical] : cases) {
        const auto hex = parseTypedHexAddress(typed);
        ASSERT_EQ(hex.has_value(), canonical != nullptr) << typed;
        if (canonical) {
            EXPECT_EQ(hex->text, canonical) << typed;
        }
    }
}

TEST(ValueChecks, PlcAddressRangesPerFunctionCode)
{
    struct Case {
        const char* fc;
        int64_t value;
        int64_t converted;  // -1: not a PLC address
    };
    // Each range starts at its base plus one, and the result counts from 0: 40001 becomes 0 and
    // 49999 becomes 9998. The base itself, such as 40000, and the next round number are outside.
    // Code 1 refuses both values tried.
    const Case cases[] = {
        {"5", 1, 0},      {"15", 9999, 9998}, {"5", 0, -1},       {"15", 10000, -1}, {"2", 10001, 0},
        {"2", 10000, -1}, {"2", 20000, -1},   {"2", 19999, 9998}, {"4", 30001, 0},   {"4", 30000, -1},
        {"4", 40000, -1}, {"3", 40001, 0},    {"6", 49999, 9998}, {"16", 40000, -1}, {"16", 50000, -1},
        {"1", 5, -1},     {"1", 40001, -1},   {"3", 5, -1},
    };
    for (const Case& c : cases) {
        const auto converted = plcToProtocolAddress(c.fc, c.value);
        // Valid results start at 0, so -1 is free to mark a rejection, both in the table and in
        // value_or.
        if (c.converted < 0)
            EXPECT_FALSE(converted.has_value()) << c.fc << " " << c.value;
        else
            EXPECT_EQ(converted.value_or(-1), c.converted) << c.fc << " " << c.value;
    }
}

TEST(ValueChecks, DataCountLimitsPerMode)
{
    ModelState m;
    struct Case {
        int type;
        int flag;
        const char* fc;
        int64_t limit;  // -1: none
    };
    // The limit depends on device type and function code, and for type 4 also on the flag: 112
    // registers without it, 122 with it. Codes 5 and 6 have no limit, nor has type 5.
    const Case cases[] = {
        {0, 0, "3", 36},    {1, 0, "4", 56},  {3, 0, "16", 56}, {2, 0, "3", 127},  {4, 0, "3", 112},
        {4, 1, "16", 122},  {0, 0, "1", 400}, {1, 0, "2", 400}, {3, 0, "15", 400}, {4, 1, "1", 400},
        {2, 0, "15", 2000}, {4, 1, "5", -1},  {4, 1, "6", -1},  {5, 0, "3", -1},
    };
    for (const Case& c : cases) {
        m.deviceType = c.type;
        m.modelFlag = c.flag;
        const auto limit = dataCountLimit(m, c.fc);
        EXPECT_EQ(limit.value_or(-1), c.limit) << c.type << "/" << c.flag << " fc " << c.fc;
    }
}

TEST(ValueChecks, MappingWindowsPerDeviceType)
{
    struct Case {
        int type;
        const char* fc;
        int64_t address;
        bool inside;
    };
    // Most pairs sit on either side of a window's edge, as 0x01FF and 0x0200 do for type 4. Reads
    // use the low window and writes the one at 0x4000, so an address that suits a write fails for
    // a read. Type 0 reads begin at 0x0002.
    const Case cases[] = {
        {0, "3", 0x0001, false}, {0, "3", 0x0002, true},  {0, "3", 0x009F, true},   {0, "3", 0x00A0, false},
        {0, "16", 0x0000, true}, {0, "16", 0x406F, true}, {0, "16", 0x4070, false}, {0, "3", 0x4000, false},
        {1, "1", 0x006F, true},  {1, "1", 0x0070, false}, {3, "5", 0x4000, true},   {3, "5", 0x3FFF, false},
        {2, "4", 0x0BFF, true},  {2, "4", 0x0C00, false}, {2, "15", 0x4BFF, true},  {2, "15", 0x4C00, false},
        {4, "3", 0x01FF, true},  {4, "3", 0x0200, false}, {4, "6", 0x4010, true},   {4, "6", 0x41FF, true},
        {4, "6", 0x4200, false}, {4, "2", 0x4010, false}, {4, "16", -1, false},
    };
    ModelState m;
    for (const Case& c : cases) {
        m.deviceType = c.type;
        const auto inside = mapAddressInWindow(m, c.fc, c.address);
        ASSERT_TRUE(inside.has_value());
        EXPECT_EQ(*inside, c.inside) << c.type << " fc " << c.fc << " " << std::hex << c.address;
    }
    // A type without windows gives no answer at all, which callers have to tell apart from an
    // address that lies outside.
    m.deviceType = 5;
    EXPECT_FALSE(mapAddressInWindow(m, "3", 0).has_value());
}

}  // namespace
}  // namespace tk880
