// tk880-cli entry point: dispatches to the registered commands.

#include "Cli.h"
#include "ShellDocs.h"

#include <algorithm>
#include <iostream>

using namespace tk880::cli;

namespace {

// Prints to the stream it is given, so main can send it to standard output when help was asked for
// and to standard error after a mistake.
void usage(std::ostream& out)
{
    out << "usage: tk880-cli COMMAND [ARGS]\n"
           "       tk880-cli COMMAND --help\n"
           "       tk880-cli --version\n\n命令：\n";
    // The longest name is found first, so width - name.size() below cannot go under zero and wrap
    // around as an unsigned value.
    size_t width = 0;
    for (const auto& [name, command] : commands())
        width = std::max(width, name.size());
    for (const auto& [name, command] : commands()) {
        out << "  " << name << std::string(width - name.size() + 2, ' ')
            << (command.description.empty() ? command.usage : command.description) << '\n';
    }
}

// The usage line, the description and every option with its meaning and default, all from the
// command table.
void commandHelp(const Command& command, std::ostream& out)
{
    out << "usage: tk880-cli " << command.usage << '\n';
    if (!command.description.empty())
        out << command.description << '\n';
    const std::vector<OptionHelp> options = optionHelp(command);
    if (options.empty())
        return;
    out << "\n选项：\n";
    size_t width = 0;
    // The sum must match how head is built below: name, one space, value. A 6-byte name with a
    // 4-byte value gives 11; a smaller width would make the padding count wrap.
    for (const OptionHelp& o : options)
        width = std::max(width, o.name.size() + (o.value.empty() ? 0 : o.value.size() + 1));
    for (const OptionHelp& o : options) {
        const std::string head = o.name + (o.value.empty() ? "" : " " + o.value);
        out << "  " << head << std::string(width - head.size() + 2, ' ') << o.meaning;
        if (o.required)
            out << "（必需）";
        else if (!o.defaultText.empty())
            out << "（默认：" << o.defaultText << "）";
        out << '\n';
    }
}

bool isHelp(const std::string& a)
{
    return a == "--help" || a == "-h";
}

}  // namespace

// Returns 2 for a mistake on the command line, 0 for help, version and generated text, and
// otherwise what the command's run returns. The built-in words are tested before the command
// table, so a command registered as "help" would not be reached.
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
            fail("--completions 只接受一种 shell：bash");
            return 2;
        }
        writeBashCompletion(std::cout);
        return 0;
    }
    if (isHelp(name) || name == "help") {
        if (name == "help" && argc > 2) {
            auto it = commands().find(argv[2]);
            if (it == commands().end()) {
                fail(std::string("没有命令“") + argv[2] + "”");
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
        fail("没有命令“" + name + "”");
        usage(std::cerr);
        return 2;
    }
    const Command& command = it->second;
    Args args;
    // Arguments are taken from left to right, so a wrong option before --help is reported and one
    // after it is not looked at.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (isHelp(a)) {
            commandHelp(command, std::cout);
            return 0;
        }
        if (command.valueOptions.count(a)) {
            if (i + 1 >= argc) {
                fail("选项 " + a + " 需要一个值；usage: tk880-cli " + command.usage);
                return 2;
            }
            // The next argument is taken as the value unseen, even if it starts with a dash or is
            // --help. A repeated option keeps its last value.
            args.options[a] = argv[++i];
        } else if (command.flagOptions.count(a)) {
            args.flags.insert(a);
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" has size 1 and passes as positional, while "-5" and "--" are refused as
            // unknown options.
            fail(name + " 没有选项 " + a + "；usage: tk880-cli " + command.usage);
            return 2;
        } else {
            args.positional.push_back(a);
        }
    }
    // The missing options are collected first, so one message names them all.
    std::string missing;
    for (const std::string& option : command.requiredOptions) {
        if (!args.options.count(option)) {
            missing += (missing.empty() ? "" : ", ") + option;
        }
    }
    if (!missing.empty()) {
        fail(name + "：缺少选项 " + missing + "；usage: tk880-cli " + command.usage);
        return 2;
    }
    // Checked here for whichever command got the option, before it runs; without the option the
    // test is skipped.
    if (const auto firmware = args.option("--firmware"); firmware && !isFirmwareVersion(*firmware)) {
        failLine("--firmware 应为网关的固件版本，数字形式 X.Y（如 2.0），而不是“" + *firmware + "”");
        return 2;
    }
    return command.run(args);
}
