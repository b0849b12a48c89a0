// The Tools command "文挡输出(&O)" in the running main window, offscreen, with every question
// answered by the prompter's script.

#include "../app/AppHarness.h"
#include "ExportFixtures.h"

#include "app/CommandTable.h"
#include "app/ExportCommand.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace tk880 {
namespace {

namespace fs = std::filesystem;

// Runs the export in a live main window and checks the written workbook, the questions asked and
// whether the result is opened. SetUp starts the application for one model, points the template
// folder into the harness's own directory and turns opening off. A test queues the answer to the
// save dialog with setNextPath, exports through the menu action or through exportDocument with its
// own opener, and then reads shown() for what the user would have seen. Earlier entries stay in
// that list until clearShown.
class ExportCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps references to argc and argv for as long as it lives, so they are
        // static and not locals of this call.
        static int argc = 1;
        static char name[] = "export_command_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows a single application object in a process, so one that already exists is used.
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    // The application goes before the process ends, so the font caches it holds are released.
    static void TearDownTestSuite() { delete QApplication::instance(); }

    void SetUp() override
    {
        ASSERT_TRUE(h.start(ModelChoice::Kvs600qt));
        settings().setValue(QString::fromUtf8(kExportTemplateFolderKey),
                            h.dir.filePath(QStringLiteral("templates")));
        settings().setValue(QString::fromUtf8(kExportOpenKey), false);
        // The folder exists but is empty. The program's own template is used until a test puts a
        // file here.
        QDir(h.dir.path()).mkpath(QStringLiteral("templates"));
    }

    QSettings& settings() { return h.app->settings(); }
    std::string path(const char* name) const
    {
        // Converts to the bytes the file system uses, so the result fits both std::filesystem
        // calls and comparisons with paths in messages.
        return QFile::encodeName(h.dir.filePath(QString::fromUtf8(name))).toStdString();
    }
    const std::vector<GuiPrompter::Shown>& shown() { return h.app->prompter().shown(); }

    test::AppHarness h;
};

TEST_F(ExportCommand, ToolsCommandWritesTheWorkbook)
{
    test::putNode(h.state(), 0, "9", "10.0.0.9");
    h.app->prompter().clearShown();
    h.app->prompter().setNextPath(QString::fromStdString(path("report.xlsx")));
    h.action(cmd::Export)->trigger();

    // The save dialog is the sole entry: with opening turned off, a successful export brings up no
    // message.
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, "savefile");
    EXPECT_EQ(shown()[0].text, "Excel File(*.xlsx)");
    const nlohmann::json book = exporttest::readWorkbook(path("report.xlsx"), h.dir.path().toStdString());
    ASSERT_FALSE(book.is_null());
    // B7 is the address of the first node, in the second column of the first node row.
    EXPECT_EQ(book["cells"]["以太网"]["B7"]["value"], "9");
    EXPECT_FALSE(h.state().flags.modified);  // the configuration is only read
}

TEST_F(ExportCommand, OpensTheWorkbookWhenTheSettingSaysSo)
{
    std::vector<QString> opened;
    const auto opener = [&](const QString& p) {
        opened.push_back(p);
        return true;
    };
    h.app->prompter().setNextPath(QString::fromStdString(path("a.xlsx")));
    EXPECT_TRUE(exportDocument(*h.app, opener));
    // The first export ran with the opening setting off, so the opener must not have been called
    // although a workbook was written.
    EXPECT_TRUE(opened.empty());

    settings().setValue(QString::fromUtf8(kExportOpenKey), true);
    h.app->prompter().setNextPath(QString::fromStdString(path("b.xlsx")));
    EXPECT_TRUE(exportDocument(*h.app, opener));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(QFile::encodeName(opened[0]).toStdString(), path("b.xlsx"));

    // Cancel in the dialog: nothing written, nothing said, nothing opened.
    h.app->prompter().clearShown();
    // No path is queued for this call, and the prompter then answers the save dialog as cancelled.
    EXPECT_FALSE(exportDocument(*h.app, opener));
    // The one entry is the dialog itself, and the one opened path is still that of b.xlsx.
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ExportCommand, AWrittenWorkbookIsNamedAndSaysWhenNothingCouldOpenIt)
{
    settings().setValue(QString::fromUtf8(kExportOpenKey), true);
    const QString file = QString::fromStdString(path("named.xlsx"));
    h.app->prompter().clearShown();
    h.app->prompter().setNextPath(file);
    // The result tells whether the workbook was written. An opener that fails does not turn it
    // into false.
    EXPECT_TRUE(exportDocument(*h.app, [](const QString&) { return false; }));
    EXPECT_TRUE(fs::exists(path("named.xlsx")));
    EXPECT_EQ(h.frame().statusBar()->currentMessage(),
              QStringLiteral("文档已输出到 ") + QDir::toNativeSeparators(file));
    // The save dialog comes first, then the message that gives the path and asks the user to open
    // the file.
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].kind, "inform");
    EXPECT_EQ(shown()[1].text, "文档已输出到：" + QDir::toNativeSeparators(file).toStdString() +
                                   "\n没有能打开该工作簿的程序，请用电子表格程序打开它。");

    // Opened: nothing to say beyond the status bar.
    h.app->prompter().clearShown();
    // The same path again, so this export also runs over a workbook that already exists.
    h.app->prompter().setNextPath(file);
    EXPECT_TRUE(exportDocument(*h.app, [](const QString&) { return true; }));
    EXPECT_EQ(shown().size(), 1u);
}

TEST_F(ExportCommand, DamagedTemplateIsOneMessageAndTheProgramGoesOn)
{
    // The name is the one the layout of this model looks for, so this file is taken before the
    // program's own template.
    const std::string damaged = path("templates/KVS-600QT.xlsx");
    std::ofstream(damaged) << "damaged";
    settings().setValue(QString::fromUtf8(kExportOpenKey), true);
    bool opened = false;
    h.app->prompter().clearShown();
    h.app->prompter().setNextPath(QString::fromStdString(path("out.xlsx")));
    // The lambda notes the call and returns true. It must not run, because a failed export leaves
    // nothing to open.
    EXPECT_FALSE(exportDocument(*h.app, [&](const QString&) { return opened = true; }));

    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].kind, "inform");
    // The message must quote the full path of the damaged file, so the user can tell which
    // template to replace.
    EXPECT_NE(shown()[1].text.find("“" + damaged + "”已损坏"), std::string::npos) << shown()[1].text;
    EXPECT_FALSE(opened);
    EXPECT_FALSE(fs::exists(path("out.xlsx")));

    // Still running: with the damaged file gone the program's own template is used.
    ASSERT_NE(h.app->mainFrame(), nullptr);
    fs::remove(damaged);
    // The menu action does not take the test's opener, so opening is turned off before it is
    // triggered.
    settings().setValue(QString::fromUtf8(kExportOpenKey), false);
    h.app->prompter().setNextPath(QString::fromStdString(path("out.xlsx")));
    h.action(cmd::Export)->trigger();
    EXPECT_TRUE(fs::exists(path("out.xlsx")));
}

}  // namespace
}  // namespace tk880
