#pragma once
// The Tools command "文挡输出(&O)": the configuration written into a workbook from the model's
// template, then opened in the desktop's spreadsheet program.

#include <QString>

#include <functional>

namespace tk880 {

class CHalyardApp;

inline constexpr const char* kExportFilter = "Excel File(*.xlsx)";
inline constexpr const char* kExportSuffix = "xlsx";
// Settings: the user's template folder, searched before the program's own, and whether the
// written workbook is opened.
inline constexpr const char* kExportTemplateFolderKey = "Export/TemplateFolder";
inline constexpr const char* kExportOpenKey = "Export/OpenWorkbook";
// How long the status bar names the written workbook.
inline constexpr int kExportStatusMilliseconds = 10000;

// Asks for the file and writes the workbook; a failure is one message and nothing else. A
// written workbook is named in the status bar, and a message says so when nothing could open it.
// Returns whether a workbook was written. `opener` opens the written file (the desktop's handler for it
// when empty) and says whether anything could.
bool exportDocument(CHalyardApp& app, const std::function<bool(const QString&)>& opener = {});

}  // namespace tk880
