// The Tools commands "CSV输出(&V)" and "导入(&I)..." in the running main window, offscreen: the
// preview lists refused cells and changes, "取消" changes nothing, "导入" is one undo step.

#include "../app/AppHarness.h"
#include "support/CliRunner.h"
#include "support/GeneratedConfigs.h"

#include "model/FileIo.h"

#include "app/CommandTable.h"
#include "app/ImportCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tk880 {
namespace {

// One QApplication serves the suite, and each test gets its own main window through `h`.
class ImportCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, because QApplication keeps references to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "import_command_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    // Runs after the last test's fixture is gone, as widgets must not outlive the application.
    static void TearDownTestSuite() { delete QApplication::instance(); }

    void SetUp() override
    {
        ASSERT_TRUE(h.start(ModelChoice::Kvs600qt));
        const State typical = test::ethernetConfig(ModelChoice::Kvs600qt, "2.0", test::ConfigSize::Typical);
        // Written straight into the store and not through an edit, so the editor has to be told to
        // rebuild. `modified` is cleared last, so that a test sees only the changes it makes
        // itself.
        h.state().store() = typical.store();
        h.editor().rebuildAll();
        h.state().flags.modified = false;
    }

    QString path(const char* name) const { return h.dir.filePath(QString::fromUtf8(name)); }

    // Writes the CSV through the Tools command and returns it.
    std::string exportCsv()
    {
        // The answer to the file prompt is set before the command runs, so no dialog waits for a
        // user.
        h.app->prompter().setNextPath(path("a.csv"));
        h.action(cmd::ExportCsv)->trigger();
        return test::readFile(QFile::encodeName(path("a.csv")).toStdString());
    }

    void writeCsv(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(writeFileAtomically(QFile::encodeName(path("b.csv")).toStdString(), text, error))
            << error;
    }

    test::AppHarness h;
};

// The first Ethernet command's data count 1 becomes 3.
std::string editedCount(std::string csv, const char* count)
{
    const std::string from = "以太网命令列表,1,1,192.168.0.20,3,100,1,2,";
    // Only the count cell changes and the byte count cell keeps 2: with "200" the row goes on
    // 100,200,2.
    csv.replace(csv.find(from), from.size(),
                std::string("以太网命令列表,1,1,192.168.0.20,3,100,") + count + ",2,");
    return csv;
}

TEST_F(ImportCommand, CancelChangesNothingAndImportIsOneUndoStep)
{
    const std::string csv = exportCsv();
    ASSERT_FALSE(csv.empty());
    EXPECT_FALSE(h.state().flags.modified);
    writeCsv(editedCount(csv, "3"));
    // Kept to show that a cancelled import leaves store and history as they were.
    const ConfigStore before = h.state().store();
    const size_t steps = h.editor().history().stepCount();

    // Filled inside the callback and compared after importDocument has returned.
    QStringList listed;
    h.app->prompter().setNextPath(path("b.csv"));
    // The callback stands in for the user: it gets the dialog, clicks, and returns the dialog's
    // result, which decides whether the changes are applied.
    EXPECT_FALSE(importDocument(*h.app, [&](ImportPreviewDialog& d) {
        for (int i = 0; i < d.changeList()->count(); ++i)
            listed << d.changeList()->item(i)->text();
        EXPECT_TRUE(d.importButton()->isEnabled());
        // The box for a partial import stays hidden when no cell was refused.
        EXPECT_TRUE(d.partialBox()->isHidden());
        d.cancelButton()->click();
        return d.result();
    }));
    // The comparison's lines: the count, and the byte count that follows it.
    EXPECT_EQ(
        listed,
        (QStringList{
            QStringLiteral("以太网 / 节点-192.168.0.20-1 / 命令1 03 读保持寄存器: 数据个数 1 → 3"),
            QStringLiteral(
                "以太网 / 节点-192.168.0.20-1 / 命令1 03 读保持寄存器: 字节个数 2 → 6（仅在项目文件中）")}));
    EXPECT_TRUE(h.state().store() == before);
    EXPECT_FALSE(h.state().flags.modified);
    EXPECT_EQ(h.editor().history().stepCount(), steps);

    h.app->prompter().setNextPath(path("b.csv"));
    EXPECT_TRUE(importDocument(*h.app, [](ImportPreviewDialog& d) {
        d.importButton()->click();
        return d.result();
    }));
    EXPECT_EQ(h.state().store().ports[0].commands[0].dataCount, "3");
    EXPECT_TRUE(h.state().flags.modified);
    // Two fields changed, the count and the byte count, yet the history grows by one step.
    EXPECT_EQ(h.editor().history().stepCount(), steps + 1);
    EXPECT_EQ(h.editor().history().undoName(), "导入");
    ASSERT_TRUE(h.editor().undo());
    EXPECT_TRUE(h.state().store() == before);
    ASSERT_TRUE(h.editor().redo());
    // Redo brings back the derived byte count too, so it belongs to the same step.
    EXPECT_EQ(h.state().store().ports[0].commands[0].byteCount, "6");
}

TEST_F(ImportCommand, RefusedCellsAboveAndImportOnlyWhenAsked)
{
    // A refused count on the first command, a good one on the second.
    std::string csv = editedCount(exportCsv(), "200");
    const std::string second = "以太网命令列表,2,2,192.168.0.20,4,107,2,4,";
    csv.replace(csv.find(second), second.size(), "以太网命令列表,2,2,192.168.0.20,4,107,3,6,");
    writeCsv(csv);
    const ConfigStore before = h.state().store();
    // Shared by both runs below. With one cell refused, the import button follows the box: off
    // until it is checked.
    const auto preview = [](ImportPreviewDialog& d, bool partial) {
        EXPECT_EQ(d.errorList()->count(), 1);
        EXPECT_EQ(
            d.errorList()->item(0)->text(),
            QStringLiteral("工作表“以太网命令列表”（CSV第10行）“数据个数”：“200”不符合规则：范围 1～112"));
        EXPECT_EQ(d.changeList()->count(), 2);  // the count and the byte count that follows it
        EXPECT_FALSE(d.partialBox()->isHidden());
        EXPECT_FALSE(d.importButton()->isEnabled());
        d.partialBox()->setChecked(partial);
        EXPECT_EQ(d.importButton()->isEnabled(), partial);
    };
    h.app->prompter().setNextPath(path("b.csv"));
    EXPECT_FALSE(importDocument(*h.app, [&](ImportPreviewDialog& d) {
        preview(d, false);
        d.importButton()->click();  // disabled: nothing happens
        d.cancelButton()->click();
        return d.result();
    }));
    EXPECT_TRUE(h.state().store() == before);

    h.app->prompter().setNextPath(path("b.csv"));
    EXPECT_TRUE(importDocument(*h.app, [&](ImportPreviewDialog& d) {
        preview(d, true);
        d.importButton()->click();
        return d.result();
    }));
    // The refused command keeps 1 and the other takes 3; the undo below takes the partial import
    // back in one step.
    EXPECT_EQ(h.state().store().ports[0].commands[0].dataCount, "1");
    EXPECT_EQ(h.state().store().ports[0].commands[1].dataCount, "3");
    ASSERT_TRUE(h.editor().undo());
    EXPECT_TRUE(h.state().store() == before);

    // A file that is no export of the model is one message.
    writeCsv("x,y\n");
    // Messages of the earlier imports are dropped, so back() below belongs to this run.
    h.app->prompter().clearShown();
    h.app->prompter().setNextPath(path("b.csv"));
    // Returning 0 only satisfies the callback's type; being called at all is the failure.
    EXPECT_FALSE(importDocument(*h.app, [](ImportPreviewDialog&) {
        ADD_FAILURE() << "no preview for a file that is no export";
        return 0;
    }));
    ASSERT_FALSE(h.app->prompter().shown().empty());
    // rfind limited to position 0 tests that the message starts with this text.
    EXPECT_EQ(h.app->prompter().shown().back().text.rfind("导入失败：", 0), 0u);
    EXPECT_TRUE(h.state().store() == before);
}

}  // namespace
}  // namespace tk880
