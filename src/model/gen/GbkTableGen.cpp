// Writes the two-byte half of code page 936 as a C++ table, at build time, from the system's
// iconv: glibc's CP936 first, and GB18030 for the two-byte codes CP936 lacks (A8 BF, the FE 50
// block, ...). The program then needs no converter at run time and pays nothing to start.
// Usage: tk880_gbk_table_gen OUT.inc

#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <map>
#include <vector>

namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;
constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;
constexpr char32_t kEuro = 0x20AC;

struct Tables {
    std::vector<char32_t> toUnicode = std::vector<char32_t>((kLastLead - kFirstLead + 1) * kTrails, 0);
    std::map<char32_t, uint16_t> fromUnicode{{kEuro, 0x80}};

    // Converts every two-byte code with the converter `from`, keeping codes already known.
    bool fill(const char* from, bool gapsOnly)
    {
        iconv_t cd = iconv_open("UTF-32LE", from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            return false;
        for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
            for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
                if (trail == 0x7F)
                    continue;
                char32_t& slot = toUnicode[(lead - kFirstLead) * kTrails + (trail - kFirstTrail)];
                if (gapsOnly && slot != 0)
                    continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                unsigned char out[8] = {};
                char* src = in;
                char* dst = reinterpret_cast<char*>(out);
                size_t srcLeft = 2;
                size_t dstLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) ||
                    sizeof out - dstLeft != 4)
                    continue;  // undefined, or more than one character
                const char32_t u = static_cast<char32_t>(uint32_t{out[0]} | (uint32_t{out[1]} << 8) |
                                                         (uint32_t{out[2]} << 16) | (uint32_t{out[3]} << 24));
                if ((u >= 0xD800 && u <= 0xDFFF) || u < 0x80 || u == 0xFFFD || u > 0x10FFFF)
                    continue;
                // A character two codes map to (GB18030's A2E3 is the euro of 0x80) could be
                // written with one of them only; the second code stays undefined.
                if (fromUnicode.count(u))
                    continue;
                slot = u;
                fromUnicode[u] = static_cast<uint16_t>((lead << 8) | trail);
            }
        }
        iconv_close(cd);
        return true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.inc\n", argv[0]);
        return 2;
    }
    Tables t;
    if (!t.fill("CP936", false) || !t.fill("GB18030", true)) {
        std::fprintf(stderr, "%s: iconv knows no CP936 or GB18030\n", argv[0]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Generated at build time by tk880_gbk_table_gen from iconv; not edited by hand.\n"
                 "// The character of each two-byte code (lead 81..FE, trail 40..FE), 0 where none.\n"
                 "constexpr char32_t kGbkToUnicode[%zu] = {\n",
                 t.toUnicode.size());
    for (size_t i = 0; i < t.toUnicode.size(); ++i)
        std::fprintf(out, "0x%X,%s", static_cast<unsigned>(t.toUnicode[i]), i % 12 == 11 ? "\n" : "");
    std::fprintf(out, "};\n");
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
