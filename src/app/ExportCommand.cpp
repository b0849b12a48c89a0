/*
 * Runs the export from start to end: ask for the target file, settle the template folders, have
 * the export module write the workbook, then open it if the settings say so. Cancelling returns
 * false without a message.
 */
#include "ExportCommand.h"

#include "CHalyardApp.h"
#include "ExportModule.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QSettings>
#include <QUrl>

namespace tk880 {

bool exportDocument(CHalyardApp& app, const std::function<bool(const QString&)>& opener)
{
    const std::optional<QString> path =
        app.prompter().askSaveFile(QString::fromUtf8(kExportFilter), QString::fromUtf8(kExportSuffix));
    if (!path)
        return false;

    QSettings& settings = app.settings();
    // The default is an ordinary argument, evaluated even when the setting exists, so the export
    // module is loaded here at the latest.
    const QString userDir = settings
                                .value(QString::fromUtf8(kExportTemplateFolderKey),
                                       QString::fromStdString(defaultUserTemplateDirInModule()))
                                .toString();
    // encodeName gives the paths in the byte form the file system uses, which the export's
    // std::string paths need for non-ASCII names.
    const TemplateFolders folders{QFile::encodeName(userDir).toStdString(),
                                  QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()};
    std::string error;
    if (!exportWorkbookInModule(app.state(), folders, QFile::encodeName(*path).toStdString(), error)) {
        app.prompter().inform(error, kAppTitle, PromptIcon::Warning);
        return false;
    }

    // Without a spreadsheet program registered for the file there is nothing to open: the
    // workbook is saved all the same.
    if (settings.value(QString::fromUtf8(kExportOpenKey), true).toBool()) {
        if (opener)
            opener(*path);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(*path));
    }
    // The opener's result does not count: the workbook is already written.
    return true;
}

}  // namespace tk880
