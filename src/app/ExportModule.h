#pragma once
// The workbook export and import run in a module of its own, libtk880-export.so, loaded at the first
// export: start-up then neither links nor maps the libraries only the export needs (libzip with
// its crypto library, pugixml). The module lies beside the program in the build tree, and in
// the library folder's tk880/ when installed.

#include "export/WorkbookExport.h"
#include "import/ConfigImport.h"

#include <string>

namespace tk880 {

inline constexpr const char* kExportModuleFile = "libtk880-export.so";

// exportWorkbook and defaultUserTemplateDir of export/WorkbookExport.h, run in the module. When
// the module cannot be loaded the export fails with a message saying so, and the user's
// template folder is unknown (empty).
bool exportWorkbookInModule(const State& state, const TemplateFolders& folders, const std::string& outPath,
                            std::string& error);
std::string defaultUserTemplateDirInModule();

// The CSV of the state (import/CsvFormat.h); false with the module's message when it cannot be
// loaded.
bool exportCsvInModule(const State& state, std::string& csv, std::string& error);
// importFile of import/ConfigImport.h; a module that cannot be loaded is the result's file error.
ImportResult importFileInModule(const ConfigSnapshot& base, const std::string& path);

}  // namespace tk880
