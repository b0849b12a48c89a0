/*
 * Stores a picture as a 16-byte header followed by its rows of 32-bit pixels, and rebuilds it from
 * those bytes. Both directions rely on the same offsets (magic at 0, width at 4, height at 8,
 * format at 12) and on the same format check, so a change to one must be matched in the other.
 * Failure is reported by an empty result.
 */
#include "ArtworkPixels.h"

#include <cstdint>
#include <cstring>

namespace tk880::artwork {

namespace {

constexpr char kMagic[4] = {'T', 'K', 'P', 'X'};
constexpr qsizetype kHeader = 16;
// Larger than any picture of the program; keeps the size arithmetic far from overflow.
constexpr uint32_t kMaxSide = 4096;

// The row size is computed as four bytes a pixel, so a format of another depth must not be
// admitted here.
bool thirtyTwoBit(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return true;
    default: return false;
    }
}

}  // namespace

QByteArray encodePixels(const QImage& image)
{
    if (image.isNull() || !thirtyTwoBit(image.format()))
        return {};
    const auto width = static_cast<uint32_t>(image.width());
    const auto height = static_cast<uint32_t>(image.height());
    const auto format = static_cast<uint32_t>(image.format());
    const qsizetype row = static_cast<qsizetype>(width) * 4;
    QByteArray bytes(kHeader + row * static_cast<qsizetype>(height), Qt::Uninitialized);
    char* out = bytes.data();
    std::memcpy(out, kMagic, 4);
    std::memcpy(out + 4, &width, 4);
    std::memcpy(out + 8, &height, 4);
    std::memcpy(out + 12, &format, 4);
    // Copied row by row because a QImage may pad its rows in memory, while the saved rows are
    // exactly width * 4 bytes.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out + kHeader + row * y, image.constScanLine(y), static_cast<size_t>(row));
    return bytes;
}

QImage decodePixels(const QByteArray& bytes)
{
    if (bytes.size() < kHeader || std::memcmp(bytes.constData(), kMagic, 4) != 0)
        return {};
    uint32_t width = 0, height = 0, format = 0;
    std::memcpy(&width, bytes.constData() + 4, 4);
    std::memcpy(&height, bytes.constData() + 8, 4);
    std::memcpy(&format, bytes.constData() + 12, 4);
    const auto imageFormat = static_cast<QImage::Format>(format);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        format >= static_cast<uint32_t>(QImage::NImageFormats) || !thirtyTwoBit(imageFormat))
        return {};
    const qsizetype row = static_cast<qsizetype>(width) * 4;
    // The size must match exactly, which keeps the copy below inside the array: a 16 x 16 picture
    // takes 16 + 64 * 16 = 1040 bytes.
    if (bytes.size() != kHeader + row * static_cast<qsizetype>(height))
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), imageFormat);
    // A QImage whose memory cannot be allocated is null.
    if (image.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + kHeader + row * y, static_cast<size_t>(row));
    return image;
}

}  // namespace tk880::artwork
