// tk880-cli entry point: dispatches to the registered commands.

#include "Cli.h"
#include "ShellDocs.h"

#include <algorithm>
#include <iostream>

using namespace tk880::cli;

namespace {

void usage(std::ostream& out)
{
    out << "usage: tk880-cli COMMAND [ARGS]\n"
           "       tk880-cli COMMAND --help\n"
           "       tk880-cli --version\n\ncommands:\n";
    size_t width = 0;
    for (const auto& [name, command] : commands())
        width = std::max(width, name.size());
    for (const auto& [name, command] : commands()) {
        out << "  " << name << std::string(width - name.size() + 2, ' ')
            << (command.description.empty() ? command.usage : command.description) << '\n';
    }
}

void commandHelp(const Command& command, std::ostream& out)
{
    out << "usage: tk880-cli " << command.usage << '\n';
    if (!command.description.empty())
        out << command.description << '\n';
}

bool isHelp(const std::string& a)
{
    return a == "--help" || a == "-h";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        usage(std::cerr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--version") {
        std::cout << "tk880-cli " << programVersion() << '\n';
        return 0;
    }
    // Not listed: the build writes the manual page and the shell completion with these.
    if (name == "--manpage" && argc == 2) {
        writeManPage(std::cout, programVersion());
        return 0;
    }
    if (name == "--completions") {
        if (argc != 3 || std::string(argv[2]) != "bash") {
            fail("--completions takes one shell: bash");
            return 2;
        }
        writeBashCompletion(std::cout);
        return 0;
    }
    if (isHelp(name) || name == "help") {
        if (name == "help" && argc > 2) {
            auto it = commands().find(argv[2]);
            if (it == commands().end()) {
                fail(std::string("unknown command \"") + argv[2] + "\"");
                return 2;
            }
            commandHelp(it->second, std::cout);
            return 0;
        }
        usage(std::cout);
        return 0;
    }
    auto it = commands().find(name);
    if (it == commands().end()) {
        fail("unknown command \"" + name + "\"");
        usage(std::cerr);
        return 2;
    }
    const Command& command = it->second;
    Args args;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (isHelp(a)) {
            commandHelp(command, std::cout);
            return 0;
        }
        if (command.valueOptions.count(a)) {
            if (i + 1 >= argc) {
                fail("option " + a + " needs a value; usage: tk880-cli " + command.usage);
                return 2;
            }
            args.options[a] = argv[++i];
        } else if (command.flagOptions.count(a)) {
            args.flags.insert(a);
        } else if (a.size() > 1 && a[0] == '-') {
            fail("unknown option " + a + " for " + name + "; usage: tk880-cli " + command.usage);
            return 2;
        } else {
            args.positional.push_back(a);
        }
    }
    std::string missing;
    size_t missingCount = 0;
    for (const std::string& option : command.requiredOptions) {
        if (!args.options.count(option)) {
            missing += (missing.empty() ? "" : ", ") + option;
            ++missingCount;
        }
    }
    if (missingCount > 0) {
        fail(name + ": missing option" + (missingCount > 1 ? "s " : " ") + missing +
             "; usage: tk880-cli " + command.usage);
        return 2;
    }
    if (const auto firmware = args.option("--firmware"); firmware && !isFirmwareVersion(*firmware)) {
        failLine("--firmware must be the gateway's version as digits X.Y (for example 2.0), not \"" +
                 *firmware + "\"");
        return 2;
    }
    return command.run(args);
}
