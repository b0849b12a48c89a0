#include "model/TextCodec.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

std::string utf16le(std::u16string_view s)
{
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

TEST(TextCodec, GbkRoundTrip)
{
    EXPECT_EQ(utf8ToGbk("开启"), std::string("\xBF\xAA\xC6\xF4"));
    EXPECT_EQ(gbkToUtf8("\xBF\xAA\xC6\xF4"), "开启");
    EXPECT_EQ(utf8ToGbk("EtherNet/IP从站"), std::string("EtherNet/IP\xB4\xD3\xD5\xBE"));
    EXPECT_EQ(utf8ToGbk(""), std::string());
    EXPECT_EQ(gbkToUtf8("abc"), "abc");
}

TEST(TextCodec, CharactersGbkCannotHoldAreRefused)
{
    EXPECT_FALSE(utf8ToGbk("节点😀").has_value());
    EXPECT_FALSE(utf8ToGbk("\xC3\x28").has_value());  // not UTF-8
}

TEST(TextCodec, BadGbkBytesBecomeQuestionMarks)
{
    EXPECT_EQ(gbkToUtf8("a\xFF" "b"), "a?b");
    EXPECT_EQ(gbkToUtf8("\xBF\xAA\xC6"), "开?");  // cut in the middle of a character
}

TEST(TextCodec, UnicodeTaggedTextKeepsOnlyWhatGbkHolds)
{
    EXPECT_EQ(utf16leToUtf8ForGbk(utf16le(u"节点1")), "节点1");
    EXPECT_EQ(utf16leToUtf8ForGbk(utf16le(u"a😀b")), "a?b");          // surrogate pair, one '?'
    EXPECT_EQ(utf16leToUtf8ForGbk(utf16le(u"\xD800x")), "?x");         // lone surrogate
    EXPECT_EQ(utf16leToUtf8ForGbk(utf16le(u"\x0E01")), "?");           // Thai: not in GBK
}

}  // namespace
}  // namespace tk880
