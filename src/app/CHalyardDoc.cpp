/*
 * Keeps the document's file path and announces the title derived from it each time that path is
 * set or cleared.
 */
#include "CHalyardDoc.h"

#include "PathBytes.h"

#include <QFileInfo>

namespace tk880 {

QString CHalyardDoc::title() const
{
    return path_.isEmpty() ? QString::fromUtf8(kUntitled) : shownPath(QFileInfo(path_).fileName());
}

void CHalyardDoc::reset()
{
    path_.clear();
    Q_EMIT titleChanged(title());
}

void CHalyardDoc::setPath(const QString& path)
{
    path_ = QFileInfo(path).absoluteFilePath();
    Q_EMIT titleChanged(title());
}

}  // namespace tk880
