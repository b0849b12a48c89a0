#pragma once
// The application with its settings in a temporary folder and every question answered by the
// prompter's script, shared by the tests of the running main window.

#include "app/CHalyardApp.h"
#include "app/CHalyardView.h"
#include "app/CMainFrame.h"

#include "editor/ConfigEditor.h"

#include <QAction>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace tk880::test {

struct AppHarness {
    QTemporaryDir dir;
    std::unique_ptr<CHalyardApp> app;

    AppHarness()
    {
        app = std::make_unique<CHalyardApp>(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        app->prompter().setScripted(true);
        // The tests say what the desktop knows; nothing asks the machine's own.
        app->setHelpProbe([](const QString&) { return std::optional<bool>(); });
    }

    bool start(std::optional<DeviceChoice> model, const QStringList& files = {})
    {
        app->prompter().setNextModel(model);
        return app->initInstance(QStringList{QStringLiteral("tk880")} + files);
    }

    CMainFrame& frame() const { return *app->mainFrame(); }
    ConfigEditor& editor() const { return app->view()->editor(); }
    State& state() const { return app->state(); }
    QAction* action(int id) const { return frame().action(id); }
};

}  // namespace tk880::test
