/*
 * Writes the configuration as CSV and brings edited files back in after a preview. An import reads
 * the chosen file against a snapshot of the current state, which yields a new configuration with
 * lists of changes and errors. The dialog shows both lists and decides whether importing is
 * allowed. Only after acceptance does the editor's store get replaced, so cancelling at any point
 * leaves the configuration as it was.
 */
#include "ImportCommand.h"

#include "CHalyardApp.h"
#include "CHalyardView.h"
#include "CMainFrame.h"
#include "ExportModule.h"

#include "editor/UndoHistory.h"
#include "model/FileIo.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tk880 {

bool exportCsvDocument(CHalyardApp& app)
{
    const std::optional<QString> path =
        app.prompter().askSaveFile(QString::fromUtf8(kCsvFilter), QStringLiteral("csv"));
    if (!path)
        return false;
    std::string csv;
    std::string error;
    // The order matters: the CSV is built completely in memory first, and when that fails the ||
    // skips the write, so the chosen file is not touched. Both steps report through the same error
    // string.
    if (!exportCsvInModule(app.state(), csv, error) ||
        !writeFileAtomically(QFile::encodeName(*path).toStdString(), csv, error)) {
        app.prompter().inform("文档输出失败：" + error, kAppTitle, PromptIcon::Warning);
        return false;
    }
    if (CMainFrame* frame = app.mainFrame())
        frame->showStatus(QStringLiteral("文档已输出到 ") + QDir::toNativeSeparators(*path), 10000);
    return true;
}

// Widgets are created with the dialog as parent, so Qt deletes them with it. The result is only
// read while the dialog is built and no reference to it is kept.
ImportPreviewDialog::ImportPreviewDialog(const ImportResult& result, const QString& file, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("导入"));
    auto* layout = new QVBoxLayout(this);
    QString summary = QStringLiteral("从 %1 导入").arg(QDir::toNativeSeparators(file));
    if (!result.encoding.empty())
        summary += QStringLiteral("（编码：%1）").arg(QString::fromStdString(result.encoding));
    layout->addWidget(new QLabel(summary, this));

    errors_ = new QListWidget(this);
    errors_->setAccessibleName(QStringLiteral("不能导入的单元格"));
    for (const ImportError& e : result.errors)
        errors_->addItem(QString::fromStdString(e.line()));
    if (!result.errors.empty()) {
        layout->addWidget(
            new QLabel(QStringLiteral("以下 %1 个单元格不能导入：").arg(result.errors.size()), this));
        layout->addWidget(errors_);
    } else {
        // Without errors the list is in no layout. It must be hidden, or it would appear over the
        // dialog's top left corner as a plain child widget.
        errors_->hide();
    }

    changes_ = new QListWidget(this);
    changes_->setAccessibleName(QStringLiteral("导入的改动"));
    for (const ImportChange& c : result.changes)
        changes_->addItem(QString::fromStdString(c.line()));
    layout->addWidget(new QLabel(result.changes.empty()
                                     ? QStringLiteral("导入不改变配置。")
                                     : QStringLiteral("导入将做以下 %1 处改动：").arg(result.changes.size()),
                                 this));
    layout->addWidget(changes_);

    partial_ = new QCheckBox(QStringLiteral("只导入通过检查的单元格"), this);
    partial_->setVisible(!result.errors.empty());
    layout->addWidget(partial_);

    auto* buttons = new QDialogButtonBox(this);
    import_ = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    const bool clean = result.errors.empty();
    const bool anything = !result.changes.empty();
    // Without errors, three changes enable the button at once. With two errors and three changes
    // it waits for the check box, and clearing the box disables it again. With no changes it stays
    // disabled, ticked or not.
    import_->setEnabled(clean && anything);
    connect(partial_, &QCheckBox::toggled, this,
            [this, anything](bool on) { import_->setEnabled(on && anything); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(760, 480);
}

// Replaces the whole store as one step under the import's name. The configuration is taken as the
// result holds it; the check box only permits the import and does not alter what is applied.
bool applyImport(ConfigEditor& editor, const ImportResult& result)
{
    return editor.replaceStore(result.config.store(), std::string(steps::kImport));
}

bool importDocument(CHalyardApp& app, const std::function<int(ImportPreviewDialog&)>& runDialog)
{
    const std::optional<QString> path = app.prompter().askOpenFile(QString::fromUtf8(kImportFilter));
    if (!path)
        return false;
    // The file is compared with a snapshot, so reading it does not touch the live state.
    const ImportResult result =
        importFileInModule(app.state().snapshot(), QFile::encodeName(*path).toStdString());
    if (!result.fileError.empty()) {
        app.prompter().inform("导入失败：" + result.fileError, kAppTitle, PromptIcon::Warning);
        return false;
    }
    ImportPreviewDialog dialog(result, *path, app.mainFrame());
    // A given runDialog stands in for the modal loop and returns a dialog code.
    const int answer = runDialog ? runDialog(dialog) : dialog.exec();
    // The button is tested too because runDialog can return Accepted without a click, even while
    // the dialog does not allow the import.
    if (answer != QDialog::Accepted || !dialog.importButton()->isEnabled())
        return false;
    CHalyardView* view = app.view();
    // Without a view there is no editor to apply the import to, and the result is false.
    return view && applyImport(view->editor(), result);
}

}  // namespace tk880
