#pragma once
// Opening local files with the desktop's program for their type.

#include <QString>

#include <optional>

namespace tk880 {

// Whether the desktop names a default program for the MIME type (or one of its aliases);
// nothing when it cannot tell (no xdg-mime).
std::optional<bool> desktopHandlesType(const QString& mimeType);

// Opens the file with the desktop's program for its type. False when the desktop has none for
// it or could not start it. Web pages go to the browser even without a registered default, as
// the desktop's opener falls back to one.
bool openLocalFile(const QString& path);

}  // namespace tk880
