#include "Cli.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace tk880::cli {

std::optional<std::string> Args::option(const std::string& name) const
{
    auto it = options.find(name);
    if (it == options.end())
        return std::nullopt;
    return it->second;
}

namespace {
std::map<std::string, Command>& registry()
{
    static std::map<std::string, Command> r;
    return r;
}
}  // namespace

bool registerCommand(Command command)
{
    std::string name = command.name;
    registry().emplace(std::move(name), std::move(command));
    return true;
}

const std::map<std::string, Command>& commands()
{
    // Built on first use, after every static registration has run.
    static const std::map<std::string, Command> all = [] {
        std::map<std::string, Command> m = registry();
        for (const Command& command : commandTable())
            m.emplace(command.name, command);
        return m;
    }();
    return all;
}

bool initRunState(State& state, const Args& args)
{
    state = State{};
    if (auto model = args.option("--run-model")) {
        auto choice = modelFromName(*model);
        if (!choice) {
            fail("unknown model \"" + *model + "\" (expected KV-610QT, KVS-600EN or KVS-600QT)");
            return false;
        }
        chooseModel(state.model, state.flags, *choice);
        state.store().reset(state.model, state.flags);
    }
    return true;
}

void fail(const std::string& message)
{
    std::cerr << "tk880-cli: " << message << '\n';
}

void failLine(std::string message)
{
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    fail(message);
}

int usageError(const char* usage)
{
    fail(std::string("usage: tk880-cli ") + usage);
    return 2;
}

bool readFile(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open \"" + path + "\"";
        return false;
    }
    // A folder opens and then reads as empty without any error flag.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot read \"" + path + "\": it is a folder";
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        error = "cannot read \"" + path + "\"";
        return false;
    }
    bytes = buffer.str();
    return true;
}

void StderrPrompter::inform(const std::string& text, const std::string&, PromptIcon)
{
    std::cerr << text << '\n';
}

bool StderrPrompter::askYesNo(const std::string& text, const std::string&, PromptIcon)
{
    std::cerr << text << (yes_ ? " [是]" : " [否]") << '\n';
    return yes_;
}

bool StderrPrompter::askOkCancel(const std::string& text, const std::string&, PromptIcon)
{
    std::cerr << text << (yes_ ? " [确定]" : " [取消]") << '\n';
    return yes_;
}

}  // namespace tk880::cli
