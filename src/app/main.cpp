#include "CHalyardApp.h"
#include "FrameworkTranslations.h"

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
    if (!app.initInstance(QApplication::arguments()))
        return 0;
    return application.exec();
}
