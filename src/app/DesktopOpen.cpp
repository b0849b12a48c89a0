/*
 * Opens local files through the desktop, after finding out whether it has a program for their
 * type. The answer has three values, yes, no and unknown, and only a clear no stops the opening.
 * HTML pages skip the question and fall back to the default browser.
 */
#include "DesktopOpen.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tk880 {

namespace {

// Nothing means the query did not finish; an empty string means it ran and named no program. One
// call can block for about seconds at each wait, so not on the UI thread.
std::optional<QString> queryDefault(const QString& program, const QString& mimeType)
{
    QProcess query;
    query.start(program, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForStarted(3000) || !query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return std::nullopt;
    }
    // Trimming removes the line end, so that an answer without a name counts as empty.
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

}  // namespace

std::optional<bool> desktopHandlesType(const QString& mimeType)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty())
        return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    QStringList names{mimeType};
    if (type.isValid())
        names += type.aliases();
    // One finished query is enough for a no: if one name times out and another comes back empty,
    // the result is false; if all time out, it is nothing.
    bool told = false;
    for (const QString& name : names) {
        const std::optional<QString> handler = queryDefault(program, name);
        if (handler && !handler->isEmpty())
            return true;
        told |= handler.has_value();
    }
    return told ? std::optional<bool>(false) : std::nullopt;
}

bool startDefaultBrowser(const QUrl& url)
{
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("x-www-browser"));
    return !browser.isEmpty() && url.isValid() &&
           QProcess::startDetached(browser, {url.toString(QUrl::FullyEncoded)});
}

bool openLocalFile(const QString& path)
{
    // The desktop's opener reports success once it has started, even when it then finds no
    // program for the file: ask first, so that the caller can offer something else.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    const bool page = type.inherits(QStringLiteral("text/html"));
    // An empty optional is not equal to false, so an unknown answer goes on to the opener.
    if (!page && desktopHandlesType(type.name()) == false)
        return false;
    return openWithDesktop(path);
}

bool openWithDesktop(const QString& path)
{
    const bool page = QMimeDatabase().mimeTypeForFile(path).inherits(QStringLiteral("text/html"));
    const QUrl url = QUrl::fromLocalFile(path);
    return QDesktopServices::openUrl(url) || (page && startDefaultBrowser(url));
}

}  // namespace tk880
