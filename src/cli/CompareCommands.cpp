// diff and verify: what differs between two projects, and between a project and what a gateway
// holds, one line per difference as the tree and the grid name the items.

#include "Cli.h"
#include "CliCommands.h"

#include "compare/ConfigCompare.h"
#include "model/ProjectFile.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace tk880::cli {

const char* const kDiffUsage = "diff A.chg B.chg [--json] [--run-model M]";
const std::string kVerifyUsage =
    std::string("verify FILE.chg (--ip IP | --port DEVICE) [--run-model M] [--yes] ") +
    kEthernetSettingOptions;

namespace {

// Git runs an external diff driver as: PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE NEW-HEX NEW-MODE.
constexpr size_t kGitDriverArgs = 7;

// A side git has no file for (an added or a deleted project) is a fresh run in the other's mode.
int loadSide(State& state, const Args& args, const std::string& path, const State* other)
{
    if (path == "/dev/null" && other) {
        if (!initRunState(state, args))
            return 2;
        state.model = other->model;
        state.store().reset(state.model, state.flags);
        return 0;
    }
    return loadRunProject(state, args, path);
}

}  // namespace

void printDifferences(const std::vector<Difference>& diffs, bool json)
{
    for (const Difference& d : diffs) {
        if (!json) {
            std::cout << d.line() << '\n';
            continue;
        }
        nlohmann::ordered_json line;
        line["kind"] = d.kindName();
        line["place"] = d.place;
        line["field"] = d.field;
        line["from"] = d.before;
        line["to"] = d.after;
        line["projectOnly"] = d.projectOnly;
        line["port"] = d.port >= 0 ? nlohmann::ordered_json(d.port) : nlohmann::ordered_json();
        line["node"] = d.node > 0 ? nlohmann::ordered_json(d.node) : nlohmann::ordered_json();
        line["command"] = d.command > 0 ? nlohmann::ordered_json(d.command) : nlohmann::ordered_json();
        line["line"] = d.line();
        // Texts from a damaged file need not be valid UTF-8; replace rather than stop.
        std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    std::cout.flush();
}

// Exit 0 when equal, 1 when different (or a file cannot be read), 2 on a usage error. Run by git
// as a diff driver (seven arguments), it prints a header and always exits 0, as git wants.
int runDiff(const Args& args)
{
    const bool git = args.positional.size() == kGitDriverArgs;
    if (args.positional.size() != 2 && !git)
        return usageError(kDiffUsage);
    const std::string pathA = git ? args.positional[1] : args.positional[0];
    const std::string pathB = git ? args.positional[4] : args.positional[1];
    State a;
    State b;
    if (pathA == "/dev/null") {
        if (const int rc = loadSide(b, args, pathB, nullptr))
            return rc;
        if (const int rc = loadSide(a, args, pathA, &b))
            return rc;
    } else {
        if (const int rc = loadSide(a, args, pathA, nullptr))
            return rc;
        if (const int rc = loadSide(b, args, pathB, &a))
            return rc;
    }
    const std::vector<Difference> diffs = compareConfigurations(a, b);
    if (git && !diffs.empty())
        std::cout << "diff --tk880 a/" << args.positional[0] << " b/" << args.positional[0] << '\n';
    printDifferences(diffs, args.flag("--json"));
    if (!std::cout) {
        fail("无法写入标准输出");
        return 1;
    }
    if (git)
        return 0;
    return diffs.empty() ? 0 : 1;
}

int reportReadBack(const std::vector<Difference>& diffs)
{
    transcript().differences = static_cast<long>(diffs.size());
    // A read-back that passed leaves the download's own message as the outcome.
    if (diffs.empty()) {
        std::cerr << kReadBackPassedText << '\n';
        return 0;
    }
    tell(std::string(kReadBackFailedText));
    printDifferences(diffs, transcript().json);
    return 1;
}

int runVerify(const Args& args)
{
    const auto ip = args.option("--ip");
    const auto port = args.option("--port");
    if (args.positional.size() != 1 || ip.has_value() == port.has_value())
        return usageError(kVerifyUsage.c_str());
    State project;
    if (const int rc = loadRunProject(project, args, args.positional[0]))
        return rc;
    std::vector<Difference> diffs;
    const int rc = ip ? readBackEthernet(project, args, diffs) : readBackSerial(project, args, *port, diffs);
    if (rc)
        return rc;
    transcript().differences = static_cast<long>(diffs.size());
    printDifferences(diffs, transcript().json);
    if (diffs.empty())
        tell(std::string(kGatewayEqualText));
    return diffs.empty() ? 0 : 1;
}

}  // namespace tk880::cli
