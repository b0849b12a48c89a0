/*
 * Runs the workbook export from the question for a file name to opening the result. The path comes
 * from the prompter, the template folders from the settings and the program's directory, and the
 * export module writes the file. A cancelled dialog or a failed write returns false; once the
 * workbook exists the result is true, whatever happens when it is opened.
 */
#include "ExportCommand.h"

#include "CHalyardApp.h"
#include "CMainFrame.h"
#include "DesktopOpen.h"
#include "ExportModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace tk880 {

bool exportDocument(CHalyardApp& app, const std::function<bool(const QString&)>& opener)
{
    const std::optional<QString> path =
        app.prompter().askSaveFile(QString::fromUtf8(kExportFilter), QString::fromUtf8(kExportSuffix));
    if (!path)
        return false;

    QSettings& settings = app.settings();
    // QSettings uses the default only when the key is absent. The default is an argument, so it is
    // computed either way and the export module is loaded here at the latest.
    const QString userDir = settings
                                .value(QString::fromUtf8(kExportTemplateFolderKey),
                                       QString::fromStdString(defaultUserTemplateDirInModule()))
                                .toString();
    const TemplateFolders folders{QFile::encodeName(userDir).toStdString(),
                                  QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()};
    std::string error;
    if (!exportWorkbookInModule(app.state(), folders, QFile::encodeName(*path).toStdString(), error)) {
        app.prompter().inform(error, kAppTitle, PromptIcon::Warning);
        return false;
    }

    const QString shown = QDir::toNativeSeparators(*path);
    if (CMainFrame* frame = app.mainFrame())
        frame->showStatus(QStringLiteral("文档已输出到 ") + shown, kExportStatusMilliseconds);
    // Without a spreadsheet program for the file there is nothing to open: the workbook is saved
    // all the same, and the user learns where it is.
    if (settings.value(QString::fromUtf8(kExportOpenKey), true).toBool()) {
        // An empty std::function tests false, which selects the desktop's handler.
        const bool opened = opener ? opener(*path) : openWithDesktop(*path);
        if (!opened)
            app.prompter().inform("文档已输出到：" + shown.toStdString() +
                                      "\n没有能打开该工作簿的程序，请用电子表格程序打开它。",
                                  kAppTitle, PromptIcon::Information);
    }
    return true;
}

}  // namespace tk880
