// import: reads a workbook or CSV of the export over a project, prints what it would change and
// writes the result only when every cell passed (or with --partial, what passed).

#include "Cli.h"
#include "CliCommands.h"

#include "import/ConfigImport.h"
#include "model/ProjectFile.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace tk880::cli {

// The -o option is required even with --dry-run, which writes nothing.
const char* const kImportUsage =
    "import FILE.chg --from X.xlsx|X.csv -o OUT.chg [--dry-run] [--json] [--partial] [--run-model M]";

namespace {

// Changed leaves the switch and shares the final return, so the function yields a name for every
// value. With no default label, a compiler can warn when a new kind is not handled.
const char* kindName(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Added: return "added";
    case ChangeKind::Removed: return "removed";
    case ChangeKind::Changed: break;
    }
    return "changed";
}

const char* itemName(ImportChange::Item item)
{
    switch (item) {
    case ImportChange::Item::Node: return "node";
    case ImportChange::Item::Command: return "command";
    case ImportChange::Item::Setting: break;
    }
    return "setting";
}

}  // namespace

// The order is load, import, report, save. Errors go out through failLine in both output modes,
// and the change report is printed before the output file is touched.
int runImport(const Args& args)
{
    const auto from = args.option("--from");
    const auto out = args.option("-o");
    const bool dryRun = args.flag("--dry-run");
    if (!from || !out || args.positional.size() != 1)
        return usageError(kImportUsage);
    State state;
    if (const int rc = loadRunProject(state, args, args.positional[0]))
        return rc;
    // The import works from a snapshot, and its outcome is in r.config; the loaded state is not
    // used again.
    const ImportResult r = importWorkbookOrCsv(state.snapshot(), *from);
    // A file-level error ends the command with no report and no output, whatever --partial says.
    // Errors of single cells are in r.errors and are handled below.
    if (!r.fileError.empty()) {
        failLine(r.fileError);
        return 1;
    }
    for (const ImportError& e : r.errors)
        failLine(e.line());
    // With two bad cells this is false, with --partial it is true, and with --dry-run it is false
    // in either case.
    const bool write = !dryRun && (r.errors.empty() || args.flag("--partial"));

    try {
        if (args.flag("--json")) {
            nlohmann::ordered_json doc;
            // An empty encoding becomes null in the JSON; the text form leaves its line out.
            doc["encoding"] =
                r.encoding.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(r.encoding);
            doc["changes"] = nlohmann::ordered_json::array();
            for (const ImportChange& c : r.changes)
                doc["changes"].push_back({{"port", c.port},
                                          {"place", c.place},
                                          {"item", itemName(c.item)},
                                          {"kind", kindName(c.kind)},
                                          {"number", c.number},
                                          {"name", c.name},
                                          {"fields", c.fields},
                                          {"line", c.line()}});
            doc["errors"] = nlohmann::ordered_json::array();
            for (const ImportError& e : r.errors)
                doc["errors"].push_back({{"sheet", e.sheet},
                                         {"row", e.row},
                                         {"csvLine", e.csvLine},
                                         {"caption", e.caption},
                                         {"text", e.text},
                                         {"rule", e.rule},
                                         {"line", e.line()}});
            // This is the decision to write, since the report comes before the save. A save that
            // fails afterwards shows as exit code 1.
            doc["written"] = write;
            std::cout << doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict) << '\n';
        } else {
            if (!r.encoding.empty())
                std::cout << "编码：" << r.encoding << '\n';
            for (const ImportChange& c : r.changes)
                std::cout << c.line() << '\n';
            if (r.changes.empty())
                std::cout << "没有改动\n";
        }
    } catch (const nlohmann::json::exception& e) {
        failLine(std::string("无法转换为 JSON：") + e.what());
        return 1;
    }
    std::cout.flush();

    // An import without changes is saved as well, so the -o file exists after every successful run
    // that was not dry.
    if (write) {
        State result;
        result.restore(r.config);
        std::string error;
        if (!saveProjectFile(result, *out, error)) {
            failLine(error);
            return 1;
        }
    }
    // Any rejected cell gives exit 1, even when --partial saved the rest; a script cannot take 1
    // to mean that nothing was written.
    return r.errors.empty() ? 0 : 1;
}

}  // namespace tk880::cli
