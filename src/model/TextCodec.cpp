/*
 * Converts text between UTF-8, UTF-16LE and GBK, and makes outside text printable for messages.
 * Reading GBK indexes a compiled table directly through decodePair; writing goes through gbkCode,
 * whose reverse table is built from that same table when first needed. utf8ToGbk and
 * utf16leToUtf8ForGbk both ask gbkCode, so they agree on which characters beyond ASCII GBK can
 * hold. nextCodePoint is the strict UTF-8 reader behind utf8ToGbk, which gives up on a bad byte,
 * and shownText, which escapes it.
 */
#include "TextCodec.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace tk880 {

namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;
// 0xFE - 0x40 + 1 = 191 columns per lead byte. The span has no gap at 0x7F, so the table needs an
// entry there too.
constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;
// U+0000 can mark an empty entry because bytes below 0x80 are handled before any table lookup.
constexpr char32_t kNone = 0;
constexpr char32_t kEuro = 0x20AC;

#include "GbkTable.inc"

static_assert(sizeof kGbkToUnicode / sizeof kGbkToUnicode[0] == (kLastLead - kFirstLead + 1) * kTrails,
              "one entry per two-byte code");

char32_t decodePair(unsigned lead, unsigned trail)
{
    if (lead < kFirstLead || lead > kLastLead || trail < kFirstTrail || trail > kLastTrail)
        return kNone;
    // One row of 191 entries per lead byte: 81 40 is entry 0, and 82 41 is entry 1 * 191 + 1 =
    // 192.
    return kGbkToUnicode[(lead - kFirstLead) * kTrails + (trail - kFirstTrail)];
}

// The reverse direction, made from the compiled table on the first text written (a few
// microseconds), so reading needs no set-up at all.
struct GbkEncoder {
    // Holds all 65536 BMP values, so code() can index it with any cp below 0x10000 unchecked.
    std::vector<uint16_t> fromUnicode = std::vector<uint16_t>(0x10000, 0);  // 0: none
    // The few two-byte codes GB18030 gives characters beyond the BMP (FE51, ...).
    std::vector<std::pair<char32_t, uint16_t>> fromSupplementary;

    GbkEncoder()
    {
        // The euro sign is the single-byte code 0x80, which lies outside the lead range and so is
        // not produced by the loop below.
        fromUnicode[kEuro] = 0x80;
        for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
            for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
                const char32_t u = decodePair(lead, trail);
                if (u == kNone)
                    continue;
                // The smallest pair is 0x8140, so a value above 0xFF means two bytes to utf8ToGbk.
                // A character listed twice in the table would keep its later code.
                const auto gbk = static_cast<uint16_t>((lead << 8) | trail);
                if (u < 0x10000)
                    fromUnicode[u] = gbk;
                else
                    fromSupplementary.emplace_back(u, gbk);
            }
        }
    }

    uint16_t code(char32_t cp) const
    {
        if (cp < 0x10000)
            return fromUnicode[cp];
        // A linear search is enough for the few characters beyond the BMP.
        for (const auto& [u, c] : fromSupplementary)
            if (u == cp)
                return c;
        return 0;
    }
};

const GbkEncoder& encoder()
{
    // Built once, on the first call; the language makes this initialisation safe when threads race
    // for it.
    static const GbkEncoder e;
    return e;
}

// Expects a valid character and checks nothing. U+20AC, for example, takes the three-byte branch
// and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Lies above U+10FFFF, so it cannot be mistaken for a decoded character.
constexpr char32_t kBad = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at `i` (strict: no overlongs, no surrogates, at most U+10FFFF) and
// advances `i`; kBad for an invalid one (then `i` moves by one byte).
char32_t nextCodePoint(std::string_view s, size_t& i)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c0 = b(i);
    if (c0 < 0x80) {
        ++i;
        return c0;
    }
    size_t n;
    char32_t cp;
    char32_t min;
    // C0 and C1 could only start overlong forms, and F5 and above would exceed U+10FFFF, so they
    // fall to the last branch together with stray continuation bytes.
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        n = 2, cp = c0 & 0x1F, min = 0x80;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        n = 3, cp = c0 & 0x0F, min = 0x800;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        n = 4, cp = c0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kBad;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
    // is not read past it.
    if (i + n > s.size()) {
        ++i;
        return kBad;
    }
    for (size_t k = 1; k < n; ++k) {
        const unsigned c = b(i + k);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return kBad;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Catches what the lead byte cannot show: E0 9F BF decodes to 0x7FF, below min 0x800, and ED
    // A0 80 to the surrogate D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kBad;
    }
    i += n;
    return cp;
}

// The GBK code of a character, 0 when GBK cannot hold it.
uint16_t gbkCode(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<uint16_t>(cp);
    return encoder().code(cp);
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk)
{
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    for (size_t i = 0; i < gbk.size();) {
        const unsigned c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            // Runs of ASCII are copied at once.
            size_t j = i + 1;
            while (j < gbk.size() && static_cast<unsigned char>(gbk[j]) < 0x80)
                ++j;
            out.append(gbk.data() + i, j - i);
            i = j;
            continue;
        }
        if (c == 0x80) {
            appendUtf8(out, kEuro);
            ++i;
            continue;
        }
        // A lead byte at the very end has no partner and counts as undecodable.
        const char32_t u = i + 1 < gbk.size() ? decodePair(c, static_cast<unsigned char>(gbk[i + 1])) : kNone;
        if (u == kNone) {
            out += '?';
            // Skips the lead byte alone, so the next byte is read afresh: 81 31 becomes "?1" and
            // the digit survives.
            ++i;
            continue;
        }
        appendUtf8(out, u);
        i += 2;
    }
    return out;
}

std::optional<std::string> utf8ToGbk(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            size_t j = i + 1;
            while (j < utf8.size() && static_cast<unsigned char>(utf8[j]) < 0x80)
                ++j;
            out.append(utf8.data() + i, j - i);
            i = j;
            continue;
        }
        const char32_t cp = nextCodePoint(utf8, i);
        const uint16_t code = cp == kBad ? 0 : gbkCode(cp);
        if (code == 0)
            return std::nullopt;
        // ASCII was copied above, so the one single-byte code arriving here is the euro's 0x80.
        // Pairs go out lead byte first.
        if (code > 0xFF)
            out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return out;
}

std::string utf16leToUtf8ForGbk(std::string_view utf16le)
{
    std::string out;
    // An odd last byte is ignored.
    const size_t units = utf16le.size() / 2;
    auto unit = [&](size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(utf16le[2 * i]) |
                                     (static_cast<unsigned char>(utf16le[2 * i + 1]) << 8));
    };
    for (size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        char32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; the extra step of i
            // consumes the low half.
            cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += '?';
            continue;
        }
        if (gbkCode(cp) == 0)
            out += '?';
        else
            appendUtf8(out, cp);
    }
    return out;
}

std::string shownText(std::string_view text, size_t maxChars)
{
    std::string out;
    size_t chars = 0;
    char hex[12];
    for (size_t i = 0; i < text.size();) {
        // Tested while text remains, so a text of exactly maxChars characters gets no "…". An
        // escape or a bad byte counts as one character, however many it prints.
        if (chars == maxChars) {
            out += "…";
            break;
        }
        const size_t start = i;
        const char32_t cp = nextCodePoint(text, i);
        ++chars;
        if (cp == kBad) {
            // nextCodePoint has already moved i, so the offending byte is the one at start.
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[start]));
            out += hex;
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(cp));
            out += hex;
        } else if (cp >= 0x80 && cp < 0xA0) {
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(cp));
            out += hex;
        } else {
            out.append(text.data() + start, i - start);
        }
    }
    return out;
}

}  // namespace tk880
