#pragma once
// File names are bytes on Linux, and a name unpacked from an archive made on another system may
// not be UTF-8 (GBK names from a Windows zip). The program keeps such a path in a QString without
// losing a byte: valid UTF-8 is decoded as usual, and each byte that is not becomes a lone
// surrogate U+DC80..U+DCFF, which no real text holds. The path goes back to exactly its bytes for
// the file system, and is shown with a replacement character for each such byte.

#include <QByteArray>
#include <QString>

namespace tk880 {

// The path of the file system's bytes, keeping every byte (see above).
QString pathFromLocalBytes(const QByteArray& bytes);

// The bytes of a path made by pathFromLocalBytes (or of any ordinary text), for the file system.
QByteArray localBytesOfPath(const QString& path);

// The path as a person reads it: each byte that was not UTF-8 shown as U+FFFD.
QString shownPath(const QString& path);

// Whether the path holds bytes that are not UTF-8 (and so cannot be kept as plain text).
bool pathHasRawBytes(const QString& path);

}  // namespace tk880
