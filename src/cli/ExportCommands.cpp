// Workbook commands: export writes the workbook the program's "文挡输出" writes; export-cells
// prints the cells it would write, one JSON object a line, in writing order.

#include "Cli.h"
#include "CliCommands.h"

#include "model/DataPaths.h"

#include "export/ExportLayout.h"
#include "export/WorkbookExport.h"
#include "model/ProjectFile.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace tk880::cli {

const char* const kExportUsage = "export FILE.chg -o OUT.xlsx [--run-model M] [--template-dir DIR]";
const char* const kExportCellsUsage = "export-cells FILE.chg [--run-model M]";

int runExport(const Args& args)
{
    const auto out = args.option("-o");
    if (!out || args.positional.size() != 1)
        return usageError(kExportUsage);
    State state;
    if (const int rc = loadRunProject(state, args, args.positional[0]))
        return rc;
    // --template-dir, else the user's template folder, then beside the program, as in the program.
    const TemplateFolders folders{args.option("--template-dir").value_or(defaultUserTemplateDir()),
                                  programDirectory()};
    std::string error;
    if (!exportWorkbook(state, folders, *out, error)) {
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
    try {
        for (const ExportCell& c : exportCells(state)) {
            const nlohmann::ordered_json line = {{"sheet", c.sheet}, {"row", c.row}, {"col", c.column}, {"text", c.text}};
            std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict) << '\n';
        }
    } catch (const nlohmann::json::exception& e) {
        failLine(args.positional[0] + "：无法转换为 JSON：" + e.what());
        return 1;
    }
    std::cout.flush();
    if (!std::cout) {
        fail("无法写入标准输出");
        return 1;
    }
    return 0;
}

}  // namespace tk880::cli
