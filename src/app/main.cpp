#include "CHalyardApp.h"
#include "FrameworkTranslations.h"
#include "PathBytes.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHelp =
    "usage: tk880 [FILE.chg]\n"
    "       tk880 --help | --version\n"
    "\n"
    "The TK-880 configuration program. It asks for the gateway model, then opens FILE.chg, or a\n"
    "new configuration of that model when no file is given or it cannot be opened.\n"
    "\n"
    "options:\n"
    "  -h, --help     show this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) and environment (QT_QPA_PLATFORM,\n"
    "QT_SCALE_FACTOR, QT_FONT_DPI) apply as well. The settings are kept in\n"
    "~/.config/Local AppWizard-Generated Applications/TK-880.conf.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Answered before any window system is asked for, so they work without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tk880 %s\n", TK880_VERSION);
        return 0;
    }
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
