// tk880-cli entry point: dispatches to the registered commands.

#include "Cli.h"

#include <iostream>

using namespace tk880::cli;

namespace {

void usage(std::ostream& out)
{
    out << "usage: tk880-cli COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& [name, command] : commands())
        out << "  " << command.usage << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        usage(std::cerr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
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
        if (command.valueOptions.count(a)) {
            if (i + 1 >= argc) {
                fail("option " + a + " needs a value");
                return 2;
            }
            args.options[a] = argv[++i];
        } else if (command.flagOptions.count(a)) {
            args.flags.insert(a);
        } else if (a.size() > 1 && a[0] == '-') {
            fail("unknown option " + a + " for " + name + "; usage: " + command.usage);
            return 2;
        } else {
            args.positional.push_back(a);
        }
    }
    return command.run(args);
}
