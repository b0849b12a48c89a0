#include "model/TextCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <set>
#include <vector>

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
    EXPECT_EQ(gbkToUtf8("a\xFF"
                        "b"),
              "a?b");
    EXPECT_EQ(gbkToUtf8("\xBF\xAA\xC6"), "开?");  // cut in the middle of a character
}

TEST(TextCodec, UnicodeTaggedTextKeepsOnlyWhatGbkHolds)
{
    EXPECT_EQ(utf16leToUtf8ForGbk(utf16le(u"节点1")), "节点1");
    EXPECT_EQ(utf16leToUtf8ForGbk(utf16le(u"a😀b")), "a?b");     // surrogate pair, one '?'
    EXPECT_EQ(utf16leToUtf8ForGbk(utf16le(u"\xD800x")), "?x");  // lone surrogate
    EXPECT_EQ(utf16leToUtf8ForGbk(utf16le(u"\x0E01")), "?");    // Thai: not in GBK
}

// Texts written on a Windows PC keep their bytes through load and save: every two-byte code
// (lead 81..FE, trail 40..FE without 7F) but GB18030's second euro, and the one-byte euro.
TEST(TextCodec, EveryTwoByteCodeKeepsItsBytes)
{
    int defined = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string bytes = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = gbkToUtf8(bytes);
            if (lead == 0xA2 && trail == 0xE3) {
                EXPECT_EQ(utf8, "??");  // the euro is 0x80
                continue;
            }
            ASSERT_EQ(utf8.find('?'), std::string::npos) << std::hex << lead << trail;
            ASSERT_EQ(utf8ToGbk(utf8), bytes) << std::hex << lead << trail;
            ++defined;
        }
    }
    EXPECT_EQ(defined, 126 * 190 - 1);
    EXPECT_EQ(gbkToUtf8("\x80"), "€");
    EXPECT_EQ(utf8ToGbk("€"), std::string("\x80"));
}

// The compiled-in table is iconv's code page 936, with GB18030 where CP936 has no character and
// the character is not already had from another code: checked here against the converters.
TEST(TextCodec, TwoByteCodesAreWhatIconvSays)
{
    const auto viaIconv = [](iconv_t cd, const std::string& in) -> std::string {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char out[16] = {};
        char* src = const_cast<char*>(in.data());
        char* dst = out;
        size_t srcLeft = in.size();
        size_t dstLeft = sizeof out;
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
            return {};
        return std::string(out, sizeof out - dstLeft);
    };
    iconv_t cp936 = iconv_open("UTF-8", "CP936");
    iconv_t gb18030 = iconv_open("UTF-8", "GB18030");
    ASSERT_NE(cp936, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(gb18030, reinterpret_cast<iconv_t>(-1));
    std::set<std::string> fromCp936;
    std::vector<std::string> gaps;
    int checked = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string bytes = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string want = viaIconv(cp936, bytes);
            if (want.empty() || want == "\uFFFD") {
                gaps.push_back(bytes);
                continue;
            }
            fromCp936.insert(want);
            ASSERT_EQ(gbkToUtf8(bytes), want) << std::hex << lead << trail;
            ++checked;
        }
    }
    for (const std::string& bytes : gaps) {
        const std::string want = viaIconv(gb18030, bytes);
        const bool taken = want.empty() || want == "\uFFFD" || want == "€" || fromCp936.count(want);
        ASSERT_EQ(gbkToUtf8(bytes), taken ? "??" : want)
            << std::hex << (bytes[0] & 0xFF) << (bytes[1] & 0xFF);
        ++checked;
    }
    iconv_close(cp936);
    iconv_close(gb18030);
    EXPECT_EQ(checked, 126 * 190);
}

// Codes glibc's code page 936 lacks, read and written in bulk with the text around them.
TEST(TextCodec, CodesOutsideGlibcCodePageKeepTheirBytes)
{
    const struct {
        const char* gbk;
        const char* utf8;
    } cases[] = {
        {"\xA8\xBF", "ǹ"},     {"\xFE\x50", "⺁"},     {"\xA1\xA4", "·"},
        {"\xA1\xAA", "—"},     {"\xAA\xA1", "\uE000"},  // user-defined area
        {"\xFE\x51", nullptr},                          // beyond the BMP in GB18030: still kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gbk);
        const std::string text = std::string("a") + c.gbk + "节点" + c.gbk + "\x80z";
        const std::string utf8 = gbkToUtf8(text);
        if (c.utf8) {
            EXPECT_EQ(gbkToUtf8(c.gbk), c.utf8);
        }
        EXPECT_EQ(utf8.find('?'), std::string::npos) << utf8;
        EXPECT_EQ(utf8ToGbk(utf8), text);
    }
}

// Nothing is written that only GB18030's four-byte form could hold, and bad UTF-8 is refused.
TEST(TextCodec, RefusesWhatTwoByteCodesCannotHold)
{
    for (const char* text :
         {"\u00E4", "\u0E01", "\U0001F600", "a\xC0\x80", "\xED\xA0\x80", "\xE8\x8A", "\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(utf8ToGbk(text).has_value());
    }
}

TEST(TextCodec, ShownTextEscapesControlsAndShortens)
{
    const struct {
        std::string text;
        size_t max;
        std::string shown;
    } cases[] = {
        {"abc", 60, "abc"},
        {"a\nb\x1B[2J", 60, "a\\nb\\x1B[2J"},
        {std::string("x\0y", 3), 60, "x\\x00y"},
        {"\xC2\x85|\x7F", 60, "\\u0085|\\x7F"},
        {"\xFF节", 60, "\\xFF节"},
        {"节点节点", 2, "节点…"},
        {std::string(100, 'k'), 60, std::string(60, 'k') + "…"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownText(c.text, c.max), c.shown) << c.text;
}

}  // namespace
}  // namespace tk880
