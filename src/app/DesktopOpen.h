#pragma once
// Opening local files with the desktop's program for their type.

#include <QString>

class QUrl;

#include <optional>

namespace tk880 {

// Whether the desktop names a default program for the MIME type (or one of its aliases);
// nothing when it cannot tell (no xdg-mime).
std::optional<bool> desktopHandlesType(const QString& mimeType);

// Starts the system's default web browser (x-www-browser) on the address, given as its one
// argument with no shell in between. False when there is none or it could not be started.
bool startDefaultBrowser(const QUrl& url);

// Opens the file with the desktop's program for its type. False when the desktop has none for
// it or could not start it. Web pages go to a browser even without a registered default or a
// desktop opener. Asks the desktop first (desktopHandlesType), which can take seconds.
bool openLocalFile(const QString& path);

// The opening step alone, without asking first: the desktop's opener, and for web pages the
// browser when that fails. For the UI thread, once the question was answered elsewhere.
bool openWithDesktop(const QString& path);

}  // namespace tk880
