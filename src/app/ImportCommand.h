#pragma once
// The Tools commands beside "文挡输出(&O)": "CSV输出(&V)" writes the workbook's cells as one CSV
// file, and "导入(&I)..." reads a workbook or CSV of the export, shows what it would change with
// the refused cells above, and applies it as one undo step on "导入"; "取消" changes nothing.

#include "import/ConfigImport.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace tk880 {

class CHalyardApp;
class ConfigEditor;

inline constexpr const char* kCsvFilter = "CSV File(*.csv)";
inline constexpr const char* kImportFilter = "Excel File(*.xlsx);;CSV File(*.csv)";

bool exportCsvDocument(CHalyardApp& app);

// The preview: refused cells first, then the changes. "导入" is offered when every cell passed,
// or when the user asks to take only the cells that passed.
class ImportPreviewDialog : public QDialog {
public:
    ImportPreviewDialog(const ImportResult& result, const QString& file, QWidget* parent = nullptr);

    QListWidget* errorList() const { return errors_; }
    QListWidget* changeList() const { return changes_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* cancelButton() const { return cancel_; }
    QCheckBox* partialBox() const { return partial_; }

private:
    QListWidget* errors_ = nullptr;
    QListWidget* changes_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QCheckBox* partial_ = nullptr;
};

// Applies an accepted preview: the imported store as one undo step. False when it changed nothing.
bool applyImport(ConfigEditor& editor, const ImportResult& result);

// Asks for the file, shows the preview and applies it when accepted. `runDialog` runs the
// preview (exec() when empty) so tests can answer it.
bool importDocument(CHalyardApp& app, const std::function<int(ImportPreviewDialog&)>& runDialog = {});

}  // namespace tk880
