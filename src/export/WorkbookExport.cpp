/*
 * Produces the workbook in steps that each depend on the one before: choose the layout, find its
 * template, read it, fill it in memory and write the result. The first step that fails ends the
 * export, and its message is returned behind a common prefix. The output path is not touched until
 * the filled workbook is complete.
 */
#include "WorkbookExport.h"

#include "ExportLayout.h"
#include "WorkbookFill.h"

#include "model/DataPaths.h"
#include "model/FileIo.h"
#include "model/ProjectFile.h"
#include "model/State.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tk880 {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFailed = "文档输出失败：";

// Templates are a few kilobytes (a branded one perhaps a few megabytes): the shared reader's limit
// refuses a huge or endless file before it is read.
bool readTemplate(const std::string& path, std::string& bytes, std::string& error)
{
    return readWholeFile(path, bytes, error);
}

}  // namespace

std::string defaultUserTemplateDir()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and HOME is used as if the
    // variable were not set.
    if (config && *config && fs::path(config).is_absolute()) {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return {};
        base = fs::path(home) / ".config";
    }
    return (base / "TK-880" / "templates").string();
}

std::vector<std::string> templateDirectories(const TemplateFolders& folders)
{
    std::vector<std::string> dirs;
    if (!folders.userDir.empty())
        dirs.push_back(folders.userDir);
    for (std::string& d : dataDirectories(folders.programDir))
        dirs.push_back(std::move(d));
    return dirs;
}

std::optional<std::string> findTemplate(const TemplateFolders& folders, const std::string& name)
{
    if (!folders.userDir.empty()) {
        const fs::path candidate = fs::path(folders.userDir) / name;
        // With an error code the check does not throw: a folder that cannot be read counts as
        // having no template and the search goes on.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return findDataFile(folders.programDir, name);
}

bool exportWorkbook(const State& state, const TemplateFolders& folders, const std::string& outPath,
                    std::string& error)
{
    const ExportLayout layout = exportLayoutOf(state.model);
    const std::string name(templateFileName(layout));
    const std::optional<std::string> templatePath = findTemplate(folders, name);
    if (!templatePath) {
        // Lists the folders in search order, so the user can see where a template could be put.
        std::string searched;
        for (const std::string& d : templateDirectories(folders))
            searched += (searched.empty() ? "" : "、") + d;
        error = kFailed + ("找不到工作簿模板“" + name + "”（已查找：" + searched + "）");
        return false;
    }
    std::string templateBytes;
    if (!readTemplate(*templatePath, templateBytes, error)) {
        error = kFailed + error;
        return false;
    }
    std::string workbook;
    if (!fillWorkbook(templateBytes, *templatePath, layoutSheets(layout), exportCells(state), workbook,
                      error)) {
        error = kFailed + error;
        return false;
    }
    // Comes last, so a template that is missing or damaged leaves an existing file at outPath as
    // it was.
    if (!writeFileAtomically(outPath, workbook, error)) {
        error = kFailed + error;
        return false;
    }
    return true;
}

}  // namespace tk880
