// The entry points of the workbook export module (libtk880-export.so). The program loads it at
// the first export (ExportModule.h), so start-up neither links nor maps the libraries the export
// needs (libzip with its crypto library, pugixml). C names, so the program can look them up;
// pointers, as C functions cannot take references.

#include "export/WorkbookExport.h"
#include "import/ConfigImport.h"
#include "import/CsvFormat.h"

#define TK880_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

TK880_MODULE_ENTRY bool tk880_export_workbook(const tk880::State* state,
                                              const tk880::TemplateFolders* folders,
                                              const std::string* outPath, std::string* error)
{
    return tk880::exportWorkbook(*state, *folders, *outPath, *error);
}

TK880_MODULE_ENTRY void tk880_default_user_template_dir(std::string* out)
{
    *out = tk880::defaultUserTemplateDir();
}

TK880_MODULE_ENTRY void tk880_export_csv(const tk880::State* state, std::string* out)
{
    *out = tk880::exportCsv(*state);
}

TK880_MODULE_ENTRY void tk880_import_file(const tk880::ConfigSnapshot* base, const std::string* path,
                                          tk880::ImportResult* out)
{
    *out = tk880::importFile(*base, *path);
}
