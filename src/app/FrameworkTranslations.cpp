#include "FrameworkTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace tk880 {

bool installFrameworkTranslations(QCoreApplication& application, const QString& directory)
{
    const QString folder =
        directory.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : directory;
    // The exact file only: QTranslator would otherwise fall back to shorter names such as
    // qtbase.qm, which is not Chinese.
    const QString path = QDir(folder).filePath(QString::fromUtf8(kFrameworkTranslation));
    if (!QFileInfo(path).isFile())
        return false;
    auto* translator = new QTranslator(&application);
    if (!translator->load(path)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace tk880
