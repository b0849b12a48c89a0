/*
 * Forwards workbook, CSV and import calls to functions looked up by name in a library that is
 * loaded at run time. The first wrapper called makes module() load it and keep the four function
 * pointers; later calls reuse them. Each wrapper tests the pointers it needs and otherwise reports
 * the stored load error, or an empty folder.
 */
#include "ExportModule.h"

#include "model/DataPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace tk880 {

namespace {

using ExportFunction = bool (*)(const State*, const TemplateFolders*, const std::string*, std::string*);
using TemplateDirFunction = void (*)(std::string*);
using CsvFunction = void (*)(const State*, std::string*);
using ImportFunction = void (*)(const ConfigSnapshot*, const std::string*, ImportResult*);

// A null pointer means the function is unavailable. The error stays empty only when all four were
// found.
struct Module {
    ExportFunction exportWorkbook = nullptr;
    TemplateDirFunction templateDir = nullptr;
    CsvFunction exportCsv = nullptr;
    ImportFunction importFile = nullptr;
    std::string error;  // why the module could not be loaded
};

QString programDirectory()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // applicationDirPath() needs an application object, so without one the model's function
    // answers. The tk880:: is needed: unqualified, the name would find this function again.
    return QString::fromStdString(tk880::programDirectory());
}

// Loaded once; the module stays loaded for the rest of the run.
const Module& module()
{
    // The static's initializer runs once, even with several threads calling. A failed load is kept
    // too, so putting the library in place later has no effect until the program restarts.
    static const Module loaded = [] {
        Module m;
        const QDir program(programDirectory());
        const QString file = QString::fromUtf8(kExportModuleFile);
        QString path = program.filePath(file);
        // A module beside the program wins over the one in the configured folder. filePath()
        // resolves a relative folder against the program's directory and leaves an absolute one as
        // it is.
        if (!QFileInfo::exists(path))
            path = QDir::cleanPath(program.filePath(QStringLiteral(TK880_EXPORT_MODULE_DIR "/") + file));
        // Destroying a QLibrary does not unload the library, so the pointers stay valid after this
        // local is gone.
        QLibrary library(path);
        if (!library.load()) {
            m.error = "无法加载文档输出模块：" + library.errorString().toStdString();
            return m;
        }
        // The casts check nothing: each name and signature must match what the module exports, so
        // change both sides together.
        m.exportWorkbook = reinterpret_cast<ExportFunction>(library.resolve("tk880_export_workbook"));
        m.templateDir =
            reinterpret_cast<TemplateDirFunction>(library.resolve("tk880_default_user_template_dir"));
        m.exportCsv = reinterpret_cast<CsvFunction>(library.resolve("tk880_export_csv"));
        m.importFile = reinterpret_cast<ImportFunction>(library.resolve("tk880_import_file"));
        if (!m.exportWorkbook || !m.templateDir || !m.exportCsv || !m.importFile)
            m.error = "无法加载文档输出模块：" + QDir::toNativeSeparators(path).toStdString();
        return m;
    }();
    return loaded;
}

}  // namespace

bool exportWorkbookInModule(const State& state, const TemplateFolders& folders, const std::string& outPath,
                            std::string& error)
{
    const Module& m = module();
    if (!m.exportWorkbook || !m.templateDir) {
        error = m.error;
        return false;
    }
    return m.exportWorkbook(&state, &folders, &outPath, &error);
}

std::string defaultUserTemplateDirInModule()
{
    std::string dir;
    if (const Module& m = module(); m.templateDir)
        m.templateDir(&dir);
    return dir;
}

bool exportCsvInModule(const State& state, std::string& csv, std::string& error)
{
    const Module& m = module();
    if (!m.exportCsv) {
        error = m.error;
        return false;
    }
    m.exportCsv(&state, &csv);
    return true;
}

ImportResult importFileInModule(const ConfigSnapshot& base, const std::string& path)
{
    const Module& m = module();
    ImportResult result;
    // The result carries the unchanged base configuration, so it is complete even when no import
    // ran.
    if (!m.importFile) {
        result.config = base;
        result.fileError = m.error;
        return result;
    }
    m.importFile(&base, &path, &result);
    return result;
}

}  // namespace tk880
