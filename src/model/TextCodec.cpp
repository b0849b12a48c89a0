#include "TextCodec.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace tk880 {

namespace {

constexpr const char* kGbk = "CP936";

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// One iconv descriptor per direction and thread: opening one costs far more than a conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in; on a bad or incomplete sequence calls onError(out) and skips `skip` bytes, or
    // returns false when skip is 0.
    template <typename OnError>
    bool convert(std::string_view in, std::string& out, size_t skip, OnError onError)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.clear();
        out.reserve(in.size() * 2 + 4);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[512];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            if (skip == 0)
                return false;
            onError(out);
            const size_t n = std::min(skip, srcLeft);
            src += n;
            srcLeft -= n;
        }
        return true;
    }

private:
    iconv_t cd_;
};

Converter& fromGbk()
{
    thread_local Converter c("UTF-8", kGbk);
    return c;
}

Converter& toGbk()
{
    thread_local Converter c(kGbk, "UTF-8");
    return c;
}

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

}  // namespace

std::string gbkToUtf8(std::string_view gbk)
{
    if (isAscii(gbk))
        return std::string(gbk);
    std::string out;
    fromGbk().convert(gbk, out, 1, [](std::string& o) { o += '?'; });
    return out;
}

std::optional<std::string> utf8ToGbk(std::string_view utf8)
{
    if (isAscii(utf8))
        return std::string(utf8);
    std::string out;
    if (!toGbk().convert(utf8, out, 0, [](std::string&) {}))
        return std::nullopt;
    return out;
}

std::string utf16leToUtf8ForGbk(std::string_view utf16le)
{
    std::string out;
    const size_t units = utf16le.size() / 2;
    auto unit = [&](size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(utf16le[2 * i]) |
                                     (static_cast<unsigned char>(utf16le[2 * i + 1]) << 8));
    };
    std::string one;
    for (size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        char32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += '?';
            continue;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        one.clear();
        appendUtf8(one, cp);
        out += utf8ToGbk(one) ? one : std::string("?");
    }
    return out;
}

}  // namespace tk880
