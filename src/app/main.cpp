#include "CHalyardApp.h"
#include "FrameworkTranslations.h"
#include "PathBytes.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    tk880::installFrameworkTranslations(application);
    // Ties the windows to the installed desktop entry (its icon and name in the shell).
    QGuiApplication::setDesktopFileName(QStringLiteral("tk880"));
    QApplication::setApplicationName(QString::fromUtf8(tk880::CHalyardApp::kSettingsApplication));
    QApplication::setOrganizationName(QString::fromUtf8(tk880::CHalyardApp::kSettingsOrganisation));
    tk880::CHalyardApp app;
    // From argv itself (what QApplication left of it), so a file name that is not UTF-8 keeps
    // its bytes; QApplication::arguments() would have replaced them.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << tk880::pathFromLocalBytes(QByteArray(argv[i]));
    if (!app.initInstance(arguments))
        return 0;
    return application.exec();
}
