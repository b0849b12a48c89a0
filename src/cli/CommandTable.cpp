/*
 * Builds, on the first call, the list of commands that the lookup by name draws on. Each row ties
 * a command's name to its entry point and the options it accepts, and the rows written here come
 * before those that linkCommands supplies. Entry points are only stored, so building the list runs
 * none of them.
 */
#include "Cli.h"
#include "CliCommands.h"

namespace tk880::cli {

// Every command of tk880-cli: name, usage line, options with a value, flags, entry point.
const std::vector<Command>& commandTable()
{
    // Initialised once, so later calls return the same vector and references to its elements stay
    // valid.
    static const std::vector<Command> table = [] {
        // Rows fill the fields of Command by position, so the order of the two option sets
        // matters: value options first, then flags. The last set repeats those value options that
        // must be given: "image" accepts --firmware, -o and --run-model but requires only the
        // first two.
        std::vector<Command> t = {
        {"new", kNewUsage, {"--model", "-o", "--run-model"}, {}, runNew,
         "write the default project of a model", {"--model", "-o"}},
        {"to-json", kToJsonUsage, {"--run-model"}, {}, runToJson,
         "print a project file as JSON", {}},
        {"from-json", kFromJsonUsage, {"-o", "--run-model"}, {}, runFromJson,
         "write a project file from its JSON, refusing what would not read back as given", {"-o"}},
        {"image", kImageUsage, {"--firmware", "-o", "--run-model"}, {"--yes"}, runImage,
         "write the configuration image a download sends to a gateway of that firmware",
         {"--firmware", "-o"}},
        {"decode-image", kDecodeUsage, {"--into", "--firmware", "-o", "--run-model"}, {},
         runDecodeImage, "read an uploaded configuration answer into a copy of a project",
         {"--into", "--firmware", "-o"}},
        {"layout", kLayoutUsage, {"-o", "--run-model"}, {}, runLayout,
         "compute the mapping addresses automatically and write the result", {"-o"}},
        {"conflicts", kConflictsUsage, {"--run-model"}, {}, runConflicts,
         "print the memory map as the conflict check paints it, as JSON", {}},
        {"check", kCheckUsage, {"--run-model"}, {}, runCheck,
         "list every value the editor or a download would refuse, one JSON line each", {}},
        {"export", kExportUsage, {"-o", "--run-model", "--template-dir"}, {}, runExport,
         "write the configuration into a copy of the model's template workbook", {"-o"}},
        {"export-cells", kExportCellsUsage, {"--run-model"}, {}, runExportCells,
         "print the cells the export writes, one JSON line each", {}},
        {"serial-ports", kSerialPortsUsage, {}, {}, runSerialPorts,
         "list the serial ports the settings dialog offers", {}},
        {"serial-download", kSerialDownloadUsage, {"--port"}, {"--yes"}, runSerialDownload,
         "download a project to a serial gateway", {"--port"}},
        {"serial-upload", kSerialUploadUsage, {"--port", "-o", "--run-type"}, {}, runSerialUpload,
         "upload a serial gateway's configuration into a project file", {"--port", "-o"}},
        };
        // The vector is returned by value and lives until the loop ends, so its commands can be
        // moved out rather than copied.
        for (Command& c : linkCommands())
            t.push_back(std::move(c));
        return t;
    }();
    return table;
}

}  // namespace tk880::cli
