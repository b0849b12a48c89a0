// Project-file commands: new, to-json, from-json. Together they let projects live in version
// control as JSON and be rebuilt byte for byte.

#include "Cli.h"
#include "StateJson.h"

#include "model/ProjectFile.h"

#include <iostream>

namespace tk880::cli {

namespace {

constexpr const char* kNewUsage = "new --model M -o FILE.chg [--run-model M]";
constexpr const char* kToJsonUsage = "to-json FILE.chg [--run-model M]";
constexpr const char* kFromJsonUsage = "from-json FILE.json -o FILE.chg [--run-model M]";

int usageError(const char* usage)
{
    fail(std::string("usage: tk880-cli ") + usage);
    return 2;
}

// Messages go out as one line, whatever a path or a library put into them.
void failLine(std::string message)
{
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    fail(message);
}

// The default configuration of a run that chose the model, saved without changes.
int runNew(const Args& args)
{
    const auto model = args.option("--model");
    const auto out = args.option("-o");
    if (!model || !out || !args.positional.empty())
        return usageError(kNewUsage);
    const auto choice = modelFromName(*model);
    if (!choice) {
        fail("unknown model \"" + *model + "\" (expected KV-610QT, KVS-600EN or KVS-600QT)");
        return 2;
    }
    State state;
    if (!initRunState(state, args))
        return 2;
    chooseModel(state.model, state.flags, *choice);
    state.store().reset(state.model, state.flags);
    std::string error;
    if (!saveProjectFile(state, *out, error)) {
        failLine(error);
        return 1;
    }
    return 0;
}

int runToJson(const Args& args)
{
    if (args.positional.size() != 1)
        return usageError(kToJsonUsage);
    State state;
    if (!initRunState(state, args))
        return 2;
    std::string error;
    if (!loadProjectFile(state, args.positional[0], error)) {
        failLine(error);
        return 1;
    }
    std::string text;
    try {
        text = stateToJson(state).dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        failLine(args.positional[0] + ": cannot convert to JSON: " + e.what());
        return 1;
    }
    std::cout << text << '\n';
    std::cout.flush();
    if (!std::cout) {
        fail("cannot write to standard output");
        return 1;
    }
    return 0;
}

int runFromJson(const Args& args)
{
    const auto out = args.option("-o");
    if (!out || args.positional.size() != 1)
        return usageError(kFromJsonUsage);
    const std::string& path = args.positional[0];
    State state;
    if (!initRunState(state, args))
        return 2;
    std::string text;
    std::string error;
    if (!readFile(path, text, error)) {
        failLine(error);
        return 1;
    }
    nlohmann::json doc;
    if (!parseJson(text, doc, error) || !stateFromJson(doc, state, error)) {
        failLine(path + ": " + error);
        return 1;
    }
    // The reader tells the two DeviceType 4 models apart by ModelVariant and then expects the
    // KV-610QT values at the end; a state that leaves them out would give a file that cannot be
    // opened again.
    ModelState reread = state.model;
    reread.modelFlag = modelFlagAfterLoad(state.model, kFormatVersion);
    if (reread.isKv610qt() && !state.model.isKv610qt()) {
        fail(path + ": modelFlag: deviceType 4 with modelVariant 0 is a KV-610QT project and needs "
                    "modelFlag 1 (or modelVariant 1 for a KVS-600QT project); with modelFlag " +
             std::to_string(state.model.modelFlag) + " the file could not be opened again");
        return 1;
    }
    if (!saveProjectFile(state, *out, error)) {
        failLine(error);
        return 1;
    }
    return 0;
}

const bool registered = registerCommand({"new", kNewUsage, {"--model", "-o", "--run-model"}, {}, runNew}) &&
                        registerCommand({"to-json", kToJsonUsage, {"--run-model"}, {}, runToJson}) &&
                        registerCommand({"from-json", kFromJsonUsage, {"-o", "--run-model"}, {}, runFromJson});

}  // namespace

}  // namespace tk880::cli
