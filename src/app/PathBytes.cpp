/*
 * Converts between raw file name bytes and QString by scanning for valid UTF-8 and mapping each
 * other byte to one code unit. The decoder, the encoder and the two queries agree through `isRaw`
 * and its range, so a change to the mapping must be made on both sides.
 */
#include "PathBytes.h"

namespace tk880 {

namespace {

// ASCII bytes are valid by themselves, so only 0x80 to 0xFF can be raw, which gives 0xDC80 to
// 0xDCFF.
constexpr char16_t kRawFirst = 0xDC80;
constexpr char16_t kRawLast = 0xDCFF;

// The look back matters for characters such as U+1F480, stored as D83D DC80: its second half lies
// in the raw range but belongs to a pair.
bool isRaw(QChar c, const QString& path, qsizetype i)
{
    // A low surrogate is a raw byte only when no high surrogate stands before it.
    return c.unicode() >= kRawFirst && c.unicode() <= kRawLast && (i == 0 || !path[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at `i` (strict: no overlongs, surrogates or values past
// U+10FFFF), or 0.
qsizetype utf8Length(const QByteArray& b, qsizetype i)
{
    // Plain char may be signed, which would turn bytes from 0x80 up into negative values.
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    const unsigned c = at(i);
    qsizetype n;
    char32_t cp;
    char32_t min;
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > b.size())
        return 0;
    for (qsizetype k = 1; k < n; ++k) {
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    // For example E0 80 80 gives 0, below the minimum 0x800, and ED A0 80 gives the surrogate
    // 0xD800; both are refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

QString pathFromLocalBytes(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype n = utf8Length(bytes, i);
        if (n == 0) {
            // Only this one byte is consumed, and decoding tries again at the next: 0xD6 becomes
            // U+DCD6.
            out += QChar(static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        qsizetype end = i + n;
        while (end < bytes.size()) {
            const qsizetype m = utf8Length(bytes, end);
            if (m == 0)
                break;
            end += m;
        }
        out += QString::fromUtf8(bytes.constData() + i, end - i);
        i = end;
    }
    return out;
}

QByteArray localBytesOfPath(const QString& path)
{
    QByteArray out;
    qsizetype start = 0;  // the run of ordinary text not yet converted
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isRaw(path[i], path, i))
            continue;
        out += path.mid(start, i - start).toUtf8();
        // The low eight bits are the original byte: U+DCD6 gives back 0xD6.
        out += static_cast<char>(path[i].unicode() & 0xFF);
        start = i + 1;
    }
    out += path.mid(start).toUtf8();
    return out;
}

QString shownPath(const QString& path)
{
    QString out = path;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (isRaw(path[i], path, i))
            out[i] = QChar::ReplacementCharacter;
    return out;
}

bool pathHasRawBytes(const QString& path)
{
    for (qsizetype i = 0; i < path.size(); ++i)
        if (isRaw(path[i], path, i))
            return true;
    return false;
}

}  // namespace tk880
