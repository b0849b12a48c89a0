// Workbook commands: export writes the workbook the program's "文挡输出" writes; export-cells
// prints the cells it would write, one JSON object a line, in writing order.

#include "Cli.h"
#include "CliCommands.h"

#include "model/DataPaths.h"

#include "export/ExportLayout.h"
#include "export/WorkbookExport.h"
#include "import/ConfigImport.h"
#include "import/CsvFormat.h"
#include "model/FileIo.h"
#include "model/ProjectFile.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

#ifdef TK880_EXPORT_MODULE_DIR
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#endif

namespace tk880::cli {

namespace {

#ifdef TK880_EXPORT_MODULE_DIR
// The workbook is written by the program's export module (libtk880-export.so), loaded by this
// command only: every other command starts without mapping libzip, its crypto library and
// pugixml. The module lies beside the program in the build tree and in LIBDIR/tk880 installed.
struct ExportModule {
    // These three stay null until every entry point has been found, so a caller may test the one
    // it needs and treat null as a module that did not load.
    bool (*exportWorkbook)(const State*, const TemplateFolders*, const std::string*, std::string*) = nullptr;
    void (*templateDir)(std::string*) = nullptr;
    void (*importFile)(const ConfigSnapshot*, const std::string*, ImportResult*) = nullptr;
    // Holds the reason when loading failed and is empty otherwise; writeWorkbook and
    // importWorkbookOrCsv hand it on as their own error.
    std::string error;
};

// Loads the module at the first call and keeps the result for the rest of the run. A failure is
// kept too: later calls return the same error text without trying again.
const ExportModule& exportModule()
{
    static const ExportModule loaded = [] {
        ExportModule m;
        constexpr const char* kFile = "libtk880-export.so";
        std::string path = programDirectory() + "/" + kFile;
        // The copy beside the program wins. The second path is taken without a test of its own, so
        // when neither exists the dlopen below fails and supplies the message.
        if (::access(path.c_str(), F_OK) != 0)
            path = programDirectory() + "/" TK880_EXPORT_MODULE_DIR "/" + kFile;
        // RTLD_NOW resolves every function the module needs here, so a missing one becomes a
        // reportable load error instead of ending the program at a later call. The handle is never
        // closed, because the stored pointers are valid only while the library stays mapped.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            m.error = std::string("无法加载文档输出模块：") + (why ? why : path.c_str());
            return m;
        }
        // Object and function pointers have one size here; memcpy says so without a cast.
        void* exportEntry = dlsym(library, "tk880_export_workbook");
        void* dirEntry = dlsym(library, "tk880_default_user_template_dir");
        void* importEntry = dlsym(library, "tk880_import_file");
        // All three or none: returning before the copies below leaves every pointer null, even if
        // one or two names were found.
        if (!exportEntry || !dirEntry || !importEntry) {
            m.error = "无法加载文档输出模块：" + path;
            return m;
        }
        static_assert(sizeof m.exportWorkbook == sizeof exportEntry &&
                      sizeof m.templateDir == sizeof dirEntry && sizeof m.importFile == sizeof importEntry);
        std::memcpy(&m.exportWorkbook, &exportEntry, sizeof exportEntry);
        std::memcpy(&m.templateDir, &dirEntry, sizeof dirEntry);
        std::memcpy(&m.importFile, &importEntry, sizeof importEntry);
        return m;
    }();
    return loaded;
}

// Leaves the folder empty when the module did not load. That is not reported here, since runExport
// calls writeWorkbook next and it fails with the module's error.
std::string userTemplateDir()
{
    std::string dir;
    if (const ExportModule& m = exportModule(); m.templateDir)
        m.templateDir(&dir);
    return dir;
}

// Returns false with error set if the module is absent; otherwise the result and the error text
// are those of the module's entry point.
bool writeWorkbook(const State& state, const TemplateFolders& folders, const std::string& out,
                   std::string& error)
{
    const ExportModule& m = exportModule();
    if (!m.exportWorkbook) {
        error = m.error;
        return false;
    }
    return m.exportWorkbook(&state, &folders, &out, &error);
}

}  // namespace

// A module that did not load is reported through fileError, with the base configuration handed
// back unchanged. Callers must look at fileError before they use config.
ImportResult importWorkbookOrCsv(const ConfigSnapshot& base, const std::string& path)
{
    const ExportModule& m = exportModule();
    ImportResult result;
    if (!m.importFile) {
        result.config = base;
        result.fileError = m.error;
        return result;
    }
    m.importFile(&base, &path, &result);
    return result;
}

namespace {
#else
// Without TK880_EXPORT_MODULE_DIR the three functions keep their signatures but call the linked
// code directly, so the commands below are the same in both builds.
std::string userTemplateDir()
{
    return defaultUserTemplateDir();
}

bool writeWorkbook(const State& state, const TemplateFolders& folders, const std::string& out,
                   std::string& error)
{
    return exportWorkbook(state, folders, out, error);
}

}  // namespace

ImportResult importWorkbookOrCsv(const ConfigSnapshot& base, const std::string& path)
{
    return importFile(base, path);
}

namespace {
#endif

}  // namespace

const char* const kExportUsage =
    "export FILE.chg -o OUT.xlsx|OUT.csv [--csv] [--run-model M] [--template-dir DIR]";
const char* const kExportCellsUsage = "export-cells FILE.chg [--run-model M]";

// Exits 0 once the file is written and 1 when writing fails; a project that does not load returns
// the loader's code.
int runExport(const Args& args)
{
    const auto out = args.option("-o");
    if (!out || args.positional.size() != 1)
        return usageError(kExportUsage);
    State state;
    if (const int rc = loadRunProject(state, args, args.positional[0]))
        return rc;
    // Decided by the flag alone, not by the ending of the -o name. CSV returns before the template
    // folders are looked up, so this path never loads the export module.
    if (args.flag("--csv")) {
        std::string error;
        if (!writeFileAtomically(*out, exportCsv(state), error)) {
            failLine(error);
            return 1;
        }
        return 0;
    }
    // --template-dir, else the user's template folder, then beside the program, as in the program.
    const auto given = args.option("--template-dir");
    // userTemplateDir runs only when no folder was given.
    const TemplateFolders folders{given ? *given : userTemplateDir(), programDirectory()};
    std::string error;
    if (!writeWorkbook(state, folders, *out, error)) {
        failLine(error);
        return 1;
    }
    return 0;
}

int runExportCells(const Args& args)
{
    if (args.positional.size() != 1)
        return usageError(kExportCellsUsage);
    State state;
    if (const int rc = loadRunProject(state, args, args.positional[0]))
        return rc;
    // The strict handler throws on text that is not valid UTF-8. Cells are printed as they are
    // converted, so the lines before the bad cell are already out when the command exits 1.
    try {
        for (const ExportCell& c : exportCells(state)) {
            const nlohmann::ordered_json line = {
                {"sheet", c.sheet}, {"row", c.row}, {"col", c.column}, {"text", c.text}};
            std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict) << '\n';
        }
    } catch (const nlohmann::json::exception& e) {
        failLine(args.positional[0] + "：无法转换为 JSON：" + e.what());
        return 1;
    }
    // Flushing first makes a failed write, such as a full disk, visible to the stream test below.
    std::cout.flush();
    if (!std::cout) {
        fail("无法写入标准输出");
        return 1;
    }
    return 0;
}

}  // namespace tk880::cli
