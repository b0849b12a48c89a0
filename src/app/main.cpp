#include "CHalyardApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(tk880::CHalyardApp::kSettingsApplication));
    QApplication::setOrganizationName(QString::fromUtf8(tk880::CHalyardApp::kSettingsOrganisation));
    tk880::CHalyardApp app;
    if (!app.initInstance(QApplication::arguments()))
        return 0;
    return application.exec();
}
