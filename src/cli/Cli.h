#pragma once
// tk880-cli: the program's logic from a shell. Each command's code lives in its own source file;
// CommandTable.cpp lists the commands, and main() dispatches on the first argument.

#include "model/FileIo.h"
#include "model/Prompter.h"
#include "model/State.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tk880::cli {

// Parsed command line of one command: positional arguments, options with a value and flags.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--firmware" -> "2.0", "-o" -> "out.chg"
    std::set<std::string> flags;                 // "--yes"

    std::optional<std::string> option(const std::string& name) const;
    bool flag(const std::string& name) const { return flags.count(name) != 0; }
};

struct Command {
    std::string name;
    std::string usage;                    // one line, shown by --help
    std::set<std::string> valueOptions;   // options that take a value ("-o", "--firmware")
    std::set<std::string> flagOptions;    // options without a value ("--yes")
    std::function<int(const Args&)> run;  // exit code
    // Defaulted, so commands registered without them need not name them.
    std::string description{};                // one line, shown in the command list and --help
    std::set<std::string> requiredOptions{};  // value options the command cannot run without
    // What an option means for this command where it differs from the shared meaning (optionHelp).
    std::map<std::string, std::string> optionMeanings{};
};

// One option as --help shows it.
struct OptionHelp {
    std::string name;   // "--firmware"
    std::string value;  // what it takes ("X.Y"); empty for a flag
    std::string meaning;
    std::string defaultText;  // what holds without it; empty where it is required or needs none
    bool required = false;
};

// Every option of `command` (value options, then flags) with its meaning and default, from the
// command table's catalogue (CommandTable.cpp). An option the catalogue does not know comes back
// with an empty meaning, which the tests refuse.
std::vector<OptionHelp> optionHelp(const Command& command);

// The program's version, as --version prints it.
const char* programVersion();

// Whether a firmware version text has the gateway's "X.Y" form: digits, a dot, digits.
bool isFirmwareVersion(const std::string& text);

// The table of commands (CommandTable.cpp).
const std::vector<Command>& commandTable();
// Registers a command from its own file, beside the table; returns true so it can initialise a
// static there. The table is the place for new commands.
bool registerCommand(Command command);
// The table's commands and the registered ones, by name.
const std::map<std::string, Command>& commands();

// A fresh run: DeviceType 0, ModelVariant 0, ModelFlag 0, flags at their initial values and the
// store empty. With `--run-model M` it first applies that model choice and resets the store, as
// the program's start-up and first view update do. Returns false (message on stderr) for an
// unknown model name.
bool initRunState(State& state, const Args& args);

// A fresh run (initRunState) with the project file at `path` loaded into it: 0 when it worked,
// otherwise the exit code, 2 for an unknown model name and 1 for a file that cannot be read
// (its message on stderr).
int loadRunProject(State& state, const Args& args, const std::string& path);

// With --json a link command prints its results as JSON objects on stdout, one a line, and its
// outcome in a last object made from what it told the user (texts still go to stderr as well).
struct RunTranscript {
    bool json = false;
    std::vector<std::string> texts;                       // notices and failures, in order
    std::vector<std::pair<std::string, bool>> questions;  // each question with the answer given
    long differences = -1;  // what a comparison with the gateway found; -1 when none was made
};
RunTranscript& transcript();
// Prints a text to stderr as a line and keeps it as the run's latest outcome.
void tell(const std::string& text);
// Adds --json to a command: its exit code stays, stdout gets the result object.
Command withJsonResult(Command command);

// Prints one line "tk880-cli: <message>" to stderr.
void fail(const std::string& message);
// The same, with any line breaks a path or a library put into the message turned into spaces.
void failLine(std::string message);
// Prints the command's usage line and returns the exit code of a usage error (2).
int usageError(const char* usage);

// Reads a whole file of at most `limit` bytes (readWholeFile); false with a message on failure.
bool readFile(const std::string& path, std::string& bytes, std::string& error,
              size_t limit = kMaxInputFileSize);

// Answers questions from the --yes flag (No without it) and prints every text to stderr.
class StderrPrompter : public Prompter {
public:
    explicit StderrPrompter(bool yes) : yes_(yes) {}
    void inform(const std::string& text, const std::string& caption, PromptIcon icon) override;
    bool askYesNo(const std::string& text, const std::string& caption, PromptIcon icon) override;
    bool askOkCancel(const std::string& text, const std::string& caption, PromptIcon icon) override;

private:
    bool yes_;
};

}  // namespace tk880::cli
