// The manual page and the bash completion of tk880-cli, written from the command table, so that
// neither can name a command or an option the program does not take, nor miss one it does.

#include "ShellDocs.h"

#include "model/ModelState.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace tk880::cli {

namespace {

// What an option's value (or a positional argument) is, read from its placeholder in the usage
// line: "FILE.chg" is a project file, "DIR" a folder, "DEVICE" a serial device.
enum class ValueKind { Other, File, Directory, SerialDevice, Model };

struct Placeholder {
    ValueKind kind = ValueKind::Other;
    std::string extension;  // "chg" for File, empty: any file
    std::string text;       // as the usage line shows it ("OUT.xlsx")
};

Placeholder placeholder(const std::string& text)
{
    Placeholder p;
    p.text = text;
    if (text == "DIR") {
        p.kind = ValueKind::Directory;
    } else if (text == "DEVICE") {
        p.kind = ValueKind::SerialDevice;
    } else if (const size_t dot = text.rfind('.');
               dot != std::string::npos && dot + 1 < text.size() &&
               std::all_of(text.begin() + static_cast<std::ptrdiff_t>(dot) + 1, text.end(),
                           [](char c) { return c >= 'a' && c <= 'z'; })) {
        p.kind = ValueKind::File;
        p.extension = text.substr(dot + 1);
    } else if (text == "FILE") {
        p.kind = ValueKind::File;
    }
    return p;
}

// The words of a usage line without its brackets and alternatives: "a [--b X | --c]" -> a --b X --c.
std::vector<std::string> usageWords(const std::string& usage)
{
    std::string plain = usage;
    for (char& c : plain)
        if (c == '[' || c == ']' || c == '|')
            c = ' ';
    std::vector<std::string> words;
    std::istringstream in(plain);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// One command as the page and the completion show it: its options as --help shows them (the
// command table's meanings and defaults), each with what its value is.
struct CommandShape {
    std::vector<Placeholder> positional;
    std::vector<std::pair<OptionHelp, Placeholder>> valueOptions;
    std::vector<OptionHelp> flags;
};

CommandShape shapeOf(const Command& command)
{
    CommandShape shape;
    const std::vector<std::string> words = usageWords(command.usage);
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (command.valueOptions.count(w))
            ++i;  // its value
        else if (w[0] != '-')
            shape.positional.push_back(placeholder(w));
    }
    for (const OptionHelp& help : optionHelp(command)) {
        if (command.flagOptions.count(help.name)) {
            shape.flags.push_back(help);
            continue;
        }
        Placeholder p = placeholder(help.value.empty() ? "VALUE" : help.value);
        if (help.name == "--model" || help.name == "--run-model")
            p.kind = ValueKind::Model;
        shape.valueOptions.emplace_back(help, p);
    }
    return shape;
}

// roff text: backslashes, and a dot or quote at a line's start, would be read as requests. Chinese
// text has no spaces, so a break point (\:) follows each of its characters for groff to wrap at.
std::string roff(const std::string& text)
{
    std::string out;
    bool lineStart = true;
    size_t pending = 0;  // continuation bytes still to come of a three- or four-byte character
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        if (byte >= 0xE0)
            pending = byte >= 0xF0 ? 3 : 2;
        else if (pending > 0 && (byte & 0xC0) == 0x80 && --pending == 0)
            out += "\\:";
        lineStart = c == '\n';
    }
    return out;
}

// The meaning of an option and what holds without it, in the words of --help.
std::string optionText(const OptionHelp& help)
{
    std::string text = help.meaning;
    if (help.required)
        text += "（必需）";
    else if (!help.defaultText.empty())
        text += "（默认：" + help.defaultText + "）";
    return text;
}

std::string joined(const std::vector<std::string>& words, const char* separator)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : separator) + w;
    return out;
}

// A bash word list in single quotes; the words of the table hold no quote.
std::string quotedWords(const std::vector<std::string>& words)
{
    return "'" + joined(words, " ") + "'";
}

}  // namespace

void writeManPage(std::ostream& out, const std::string& version)
{
    out << ".TH TK880\\-CLI 1 \"\" \"tk880-cli " << version << "\" \"User Commands\"\n"
        << ".ad l\n"
        << ".SH NAME\n"
        << "tk880\\-cli \\- build, check and transfer TK\\-880 gateway configurations from a shell\n"
        << ".SH SYNOPSIS\n"
        << ".B tk880\\-cli\n.I COMMAND\n[\\fIARGS\\fR]\n.br\n"
        << ".B tk880\\-cli\n.I COMMAND\n.B \\-\\-help\n.br\n"
        << ".B tk880\\-cli \\-\\-version\n"
        << ".SH DESCRIPTION\n"
        << "The logic of the TK\\-880 configuration program without its windows: project files\n"
        << "(.chg) are created, converted to and from JSON, laid out, checked and exported to a\n"
        << "workbook, and configurations are downloaded to and uploaded from gateways over Ethernet\n"
        << "or a serial line. Every run starts as a fresh run of the program; \\fB\\-\\-run\\-model\\fR\n"
        << "first chooses a model, as the program's start-up does.\n"
        << ".PP\n"
        << "Messages go to standard error; standard output holds only results.\n"
        << ".SH COMMANDS\n";
    for (const auto& [name, command] : commands()) {
        const CommandShape shape = shapeOf(command);
        out << ".TP\n.B " << roff(command.usage) << "\n";
        if (!command.description.empty())
            out << roff(command.description) << "\n";
        if (shape.valueOptions.empty() && shape.flags.empty())
            continue;
        out << ".RS\n";
        for (const auto& [help, p] : shape.valueOptions)
            out << ".TP\n.BI " << roff(help.name) << " \" " << roff(p.text) << "\"\n"
                << roff(optionText(help)) << "\n";
        for (const OptionHelp& help : shape.flags)
            out << ".TP\n.B " << roff(help.name) << "\n" << roff(optionText(help)) << "\n";
        out << ".RE\n";
    }
    out << ".SH OPTIONS\n"
        << ".TP\n.B \\-\\-help\nLists the commands; after a command, shows that command's usage.\n"
        << ".TP\n.B \\-\\-version\nPrints the version.\n"
        << ".SH EXIT STATUS\n"
        << "0 on success, 2 for a usage error, 1 otherwise. A failure prints one line on standard\n"
        << "error and writes no output file.\n"
        << ".SH FILES\n"
        << ".TP\n.I ~/.config/TK\\-880/templates\n"
        << "The user's template workbooks, looked for before the installed ones.\n"
        << ".SH SEE ALSO\n"
        << ".BR tk880 (1),\n.BR tk880\\-sim (1)\n";
}

void writeBashCompletion(std::ostream& out)
{
    std::vector<std::string> names;
    for (const auto& [name, command] : commands())
        names.push_back(name);
    std::vector<std::string> models(kModelNames.begin(), kModelNames.end());

    out << "# bash completion for tk880-cli, written by `tk880-cli --completions bash` from its command "
           "table.\n"
           "\n"
           "_tk880_cli_files()\n"
           "{\n"
           "    local ext=$1 cur=$2 IFS=$'\\n'\n"
           "    compopt -o filenames 2>/dev/null\n"
           "    if [[ -n $ext ]]; then\n"
           "        COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X \"!*.$ext\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "\n"
           "# Stable /dev/serial/by-id names first, then the ports' own device paths.\n"
           "_tk880_cli_ports()\n"
           "{\n"
           "    local cur=$1 p\n"
           "    local -a ports=()\n"
           "    for p in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/ttyAMA*; do\n"
           "        [[ -e $p ]] && ports+=(\"$p\")\n"
           "    done\n"
           "    COMPREPLY=()\n"
           "    for p in \"${ports[@]}\"; do\n"
           "        [[ $p == \"$cur\"* ]] && COMPREPLY+=(\"$p\")\n"
           "    done\n"
           "    [[ ${#COMPREPLY[@]} -eq 0 ]] && _tk880_cli_files '' \"$cur\"\n"
           "}\n"
           "\n"
           "_tk880_cli()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
           "    local prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    COMPREPLY=()\n"
           "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
           "        COMPREPLY=($(compgen -W "
        << quotedWords(names)
        << " -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local command=${COMP_WORDS[1]} options='' value=''\n"
           "    local -a positional=()\n"
           "    case $command in\n";
    for (const auto& [name, command] : commands()) {
        const CommandShape shape = shapeOf(command);
        std::vector<std::string> options;
        for (const auto& [help, p] : shape.valueOptions)
            options.push_back(help.name);
        for (const OptionHelp& help : shape.flags)
            options.push_back(help.name);
        options.push_back("--help");
        out << "    " << name << ")\n"
            << "        options=" << quotedWords(options) << "\n"
            << "        case $prev in\n";
        // Options whose values have the same kind share a branch.
        std::map<std::string, std::vector<std::string>> byAction;
        for (const auto& [help, p] : shape.valueOptions) {
            std::string action;
            switch (p.kind) {
            case ValueKind::Model: action = "model"; break;
            case ValueKind::SerialDevice: action = "port"; break;
            case ValueKind::Directory: action = "dir"; break;
            case ValueKind::File: action = "file:" + p.extension; break;
            case ValueKind::Other: action = "none"; break;
            }
            byAction[action].push_back(help.name);
        }
        for (const auto& [action, list] : byAction)
            out << "        " << joined(list, "|") << ") value=" << action << " ;;\n";
        out << "        esac\n";
        std::vector<std::string> kinds;
        for (const Placeholder& p : shape.positional)
            kinds.push_back(p.kind == ValueKind::File ? "file:" + p.extension : "none");
        if (!kinds.empty())
            out << "        positional=(" << joined(kinds, " ") << ")\n";
        out << "        ;;\n";
    }
    out << "    *) return ;;\n"
           "    esac\n"
           "    case $value in\n"
           "    model)\n"
           "        COMPREPLY=($(compgen -W "
        << quotedWords(models)
        << " -- \"$cur\"))\n"
           "        return ;;\n"
           "    port) _tk880_cli_ports \"$cur\"; return ;;\n"
           "    dir) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
           "    file:*) _tk880_cli_files \"${value#file:}\" \"$cur\"; return ;;\n"
           "    none) return ;;\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    # Which positional argument this word is: the words before it that are neither an\n"
           "    # option nor an option's value.\n"
           "    local i n=0 word\n"
           "    for ((i = 2; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        if [[ $word == -* ]]; then\n"
           "            _tk880_cli_takes_value \"$command\" \"$word\" && ((i++))\n"
           "        else\n"
           "            ((n++))\n"
           "        fi\n"
           "    done\n"
           "    if ((n < ${#positional[@]})); then\n"
           "        case ${positional[n]} in\n"
           "        file:*) _tk880_cli_files \"${positional[n]#file:}\" \"$cur\" ;;\n"
           "        esac\n"
           "    fi\n"
           "}\n"
           "\n"
           "# Whether an option of a command takes a value.\n"
           "_tk880_cli_takes_value()\n"
           "{\n"
           "    case $1 in\n";
    for (const auto& [name, command] : commands()) {
        if (command.valueOptions.empty())
            continue;
        std::vector<std::string> list(command.valueOptions.begin(), command.valueOptions.end());
        out << "    " << name << ") [[ \" " << joined(list, " ") << " \" == *\" $2 \"* ]] ;;\n";
    }
    out << "    *) return 1 ;;\n"
           "    esac\n"
           "}\n"
           "\n"
           "complete -o nosort -F _tk880_cli tk880-cli 2>/dev/null || complete -F _tk880_cli tk880-cli\n";
}

}  // namespace tk880::cli
