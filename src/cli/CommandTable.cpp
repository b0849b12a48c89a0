#include "Cli.h"
#include "CliCommands.h"

namespace tk880::cli {

// Every command of tk880-cli: name, usage line, options with a value, flags, entry point.
const std::vector<Command>& commandTable()
{
    static const std::vector<Command> table = {
        {"new", kNewUsage, {"--model", "-o", "--run-model"}, {}, runNew},
        {"to-json", kToJsonUsage, {"--run-model"}, {}, runToJson},
        {"from-json", kFromJsonUsage, {"-o", "--run-model"}, {}, runFromJson},
        {"image", kImageUsage, {"--firmware", "-o", "--run-model"}, {"--yes"}, runImage},
        {"decode-image", kDecodeUsage, {"--into", "--firmware", "-o", "--run-model"}, {},
         runDecodeImage},
        {"layout", kLayoutUsage, {"-o", "--run-model"}, {}, runLayout},
        {"conflicts", kConflictsUsage, {"--run-model"}, {}, runConflicts},
    };
    return table;
}

}  // namespace tk880::cli
