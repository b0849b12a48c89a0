#include "RecentFiles.h"

#include "PathBytes.h"

#include <climits>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tk880 {

namespace {
const QString kGroup = QStringLiteral("Recent File List");

// Keys count from 1: index 0 is "File1".
QString key(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

QString normalised(const QString& path)
{
    if (!pathHasRawBytes(path))
        return QFileInfo(path).absoluteFilePath();
    // QFileInfo would replace the bytes that are not UTF-8; the same by hand, from the bytes of
    // the working folder (which may hold such bytes too).
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return QDir::cleanPath(pathFromLocalBytes(QByteArray(cwd)) + QLatin1Char('/') + path);
}
}  // namespace

RecentFiles::RecentFiles(QSettings& settings) : settings_(settings)
{
    settings_.beginGroup(kGroup);
    for (int i = 0; i < kSize; ++i) {
        // A name that is not UTF-8 is kept as its bytes (see save()).
        const QVariant value = settings_.value(key(i));
        const QString path = value.typeId() == QMetaType::QByteArray ? pathFromLocalBytes(value.toByteArray())
                                                                     : value.toString();
        if (!path.isEmpty() && !paths_.contains(path))
            paths_.append(path);
    }
    settings_.endGroup();
}

void RecentFiles::add(const QString& path)
{
    const QString full = normalised(path);
    paths_.removeAll(full);
    paths_.prepend(full);
    while (paths_.size() > kSize)
        paths_.removeLast();
    save();
}

void RecentFiles::remove(const QString& path)
{
    // Loaded entries are kept as they were stored, perhaps not in absolute form, so the path is
    // also removed as given.
    if (paths_.removeAll(normalised(path)) + paths_.removeAll(path) > 0)
        save();
}

void RecentFiles::save()
{
    settings_.beginGroup(kGroup);
    settings_.remove(QString());
    for (int i = 0; i < paths_.size(); ++i)
        settings_.setValue(key(i), pathHasRawBytes(paths_[i]) ? QVariant(localBytesOfPath(paths_[i]))
                                                              : QVariant(paths_[i]));
    settings_.endGroup();
    settings_.sync();
}

}  // namespace tk880
