/*
 * Gives the commands their common ground: lookup by name, a fresh or loaded State, and messages to
 * the user. Options reach initRunState through Args; loadRunProject builds on it and turns the
 * outcome into an exit code. Messages go to stderr, and fail, tell and StderrPrompter also record
 * them in the one transcript of the run.
 */
#include "Cli.h"

#include "model/ProjectFile.h"

#include "model/FileIo.h"
#include "model/TextCodec.h"

#include <limits>

#include <iostream>

namespace tk880::cli {

std::optional<std::string> Args::option(const std::string& name) const
{
    auto it = options.find(name);
    if (it == options.end())
        return std::nullopt;
    return it->second;
}

namespace {
// A function-local static is built on the first call, so registrations made during static
// initialisation of other source files find a constructed map whatever their order.
std::map<std::string, Command>& registry()
{
    static std::map<std::string, Command> r;
    return r;
}
}  // namespace

bool registerCommand(Command command)
{
    // The name is copied before the command is moved from. emplace keeps an existing entry, so a
    // second registration of a name is dropped, yet the result is still true.
    std::string name = command.name;
    registry().emplace(std::move(name), std::move(command));
    return true;
}

const std::map<std::string, Command>& commands()
{
    // Built on first use, after every static registration has run.
    static const std::map<std::string, Command> all = [] {
        // Registered commands go in first, so one of them wins over a table entry of the same
        // name.
        std::map<std::string, Command> m = registry();
        for (const Command& command : commandTable())
            m.emplace(command.name, command);
        return m;
    }();
    return all;
}

const char* programVersion()
{
    return TK880_VERSION;
}

bool isFirmwareVersion(const std::string& text)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
        return false;
    // Allows one dot only: "2.0" passes, while in "1.2.3" the second dot, at index 3, counts as a
    // non-digit.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != dot && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

bool initRunState(State& state, const Args& args)
{
    // Discards whatever the caller had, so an unknown model name also leaves a fresh state behind.
    state = State{};
    if (auto model = args.option("--run-model")) {
        auto choice = modelFromName(*model);
        if (!choice) {
            fail("没有型号“" + *model + "”（应为 KV-610QT、KVS-600EN 或 KVS-600QT）");
            return false;
        }
        chooseModel(state.model, state.flags, *choice);
        state.store().reset(state.model, state.flags);
    }
    return true;
}

int loadRunProject(State& state, const Args& args, const std::string& path)
{
    if (!initRunState(state, args))
        return 2;
    std::string error;
    if (!loadProjectFile(state, path, error)) {
        failLine(error);
        return 1;
    }
    return 0;
}

void fail(const std::string& message)
{
    std::cerr << "tk880-cli: " << message << '\n';
    transcript().texts.push_back(message);
}

RunTranscript& transcript()
{
    static RunTranscript t;
    return t;
}

void tell(const std::string& text)
{
    std::cerr << text << '\n';
    transcript().texts.push_back(text);
}

void failLine(std::string message)
{
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    fail(shownText(message, std::numeric_limits<size_t>::max()));
}

int usageError(const char* usage)
{
    fail(std::string("usage: tk880-cli ") + usage);
    return 2;
}

bool readFile(const std::string& path, std::string& bytes, std::string& error, size_t limit)
{
    return readWholeFile(path, bytes, error, limit);
}

namespace {
// The prompt texts break lines as message boxes do ("\r\n"); a terminal wants "\n".
std::string terminalLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Only a '\r' directly before '\n' is dropped: "a\r\nb" becomes "a\nb", and a lone '\r' stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}
}  // namespace

void StderrPrompter::inform(const std::string& text, const std::string&, PromptIcon)
{
    std::cerr << terminalLines(text) << '\n';
    transcript().texts.push_back(text);
}

bool StderrPrompter::askYesNo(const std::string& text, const std::string&, PromptIcon)
{
    std::cerr << terminalLines(text) << (yes_ ? " [是]" : " [否]") << '\n';
    // The transcript keeps the text with its own line breaks, not the form printed to the
    // terminal.
    transcript().questions.emplace_back(text, yes_);
    return yes_;
}

bool StderrPrompter::askOkCancel(const std::string& text, const std::string&, PromptIcon)
{
    std::cerr << terminalLines(text) << (yes_ ? " [确定]" : " [取消]") << '\n';
    transcript().questions.emplace_back(text, yes_);
    return yes_;
}

}  // namespace tk880::cli
