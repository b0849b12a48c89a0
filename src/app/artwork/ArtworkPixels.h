#pragma once
// The form the program's pictures are saved in at build time: the pixels as the program shows
// them, so reading one back needs no image decoder (the resource compiler compresses the file).

#include <QByteArray>
#include <QImage>

namespace tk880::artwork {

// "TKPX", then width, height and QImage format as 32-bit numbers and the rows of 32-bit pixels,
// all in the machine's byte order (the program is built where it runs). Empty for an image that
// is null or not of 32-bit pixels.
QByteArray encodePixels(const QImage& image);
// The image saved by encodePixels; a null image when `bytes` are not such a picture.
QImage decodePixels(const QByteArray& bytes);

}  // namespace tk880::artwork
