// check: every value of a project that the editor's checks or a download would refuse, one JSON
// line each, so a script can stop a project before it reaches a gateway.

#include "Cli.h"
#include "CliCommands.h"

#include "editor/ItemNames.h"
#include "model/ProjectFile.h"
#include "rules/ConfigProblems.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace tk880::cli {

const char* const kCheckUsage = "check FILE.chg [--firmware X.Y] [--run-model M]";

// Exit 0 when nothing is wrong, 1 when any problem was listed (or the file cannot be read).
int runCheck(const Args& args)
{
    if (args.positional.size() != 1)
        return usageError(kCheckUsage);
    State state;
    if (const int rc = loadRunProject(state, args, args.positional[0]))
        return rc;
    // The gateway's firmware (checked by the command line) decides its Ethernet image; without
    // it the rules of every layout the model has apply.
    const std::string firmware = args.option("--firmware").value_or(std::string());
    const std::vector<ConfigProblem> problems = findConfigProblems(state, firmware);
    const ConfigStore& store = state.store();
    for (const ConfigProblem& p : problems) {
        nlohmann::ordered_json line;
        line["problem"] = p.kind;
        if (p.port < 0) {
            line["port"] = nullptr;
            line["portName"] = "现场总线";
        } else {
            line["port"] = p.port;
            line["portName"] = portName(state.model, p.port);
        }
        const CONFIG* port = p.port >= 0 ? &store.ports[static_cast<size_t>(p.port)] : nullptr;
        line["node"] = p.node > 0 ? nlohmann::ordered_json(p.node) : nlohmann::ordered_json();
        line["nodeName"] =
            port && p.node > 0 ? nlohmann::ordered_json(nodeName(*port, p.node)) : nlohmann::ordered_json();
        line["command"] = p.command > 0 ? nlohmann::ordered_json(p.command) : nlohmann::ordered_json();
        if (port && p.command > 0)
            line["functionCode"] = port->commands[static_cast<size_t>(p.command - 1)].functionCode;
        line["field"] = p.field;
        line["value"] = p.value;
        line["message"] = p.message;
        // Texts from a damaged file need not be valid UTF-8; replace rather than stop.
        std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    std::cout.flush();
    if (!std::cout) {
        fail("无法写入标准输出");
        return 1;
    }
    return problems.empty() ? 0 : 1;
}

}  // namespace tk880::cli
