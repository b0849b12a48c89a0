// --json for the link commands: the outcome as one JSON object on stdout, so that scripts read
// fields instead of the texts meant for a person.

#include "Cli.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace tk880::cli {

namespace {

std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void printJson(const nlohmann::ordered_json& j)
{
    std::cout << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    std::cout.flush();
}

}  // namespace

Command withJsonResult(Command command)
{
    command.flagOptions.insert("--json");
    const std::string name = command.name;
    auto run = command.run;
    command.run = [name, run](const Args& args) {
        RunTranscript& t = transcript();
        t = RunTranscript{};
        t.json = args.flag("--json");
        const int rc = run(args);
        // A search's results are the gateways it printed; it has no outcome beyond its exit code.
        if (!t.json || name == "search")
            return rc;
        nlohmann::ordered_json j;
        j["command"] = name;
        j["ok"] = rc == 0;
        j["exit"] = rc;
        for (const auto& [option, key] : {std::pair{"--ip", "ip"}, {"--port", "port"}, {"-o", "output"}})
            if (auto v = args.option(option))
                j[key] = *v;
        if (!args.positional.empty())
            j["file"] = args.positional.front();
        // The latest text is the outcome: its first line the message, any further lines the hint.
        const std::vector<std::string> lines =
            t.texts.empty() ? std::vector<std::string>{} : textLines(t.texts.back());
        j["message"] = lines.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(lines.front());
        std::string hint;
        for (size_t i = 1; i < lines.size(); ++i)
            hint += (i > 1 ? "\n" : "") + lines[i];
        j["hint"] = hint.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(hint);
        // verify and the download's read-back: exit 1 means a difference only when this is above 0.
        j["differences"] =
            t.differences >= 0 ? nlohmann::ordered_json(t.differences) : nlohmann::ordered_json();
        j["texts"] = t.texts;
        nlohmann::ordered_json questions = nlohmann::ordered_json::array();
        for (const auto& [text, answer] : t.questions)
            questions.push_back({{"text", text}, {"answer", answer}});
        j["questions"] = questions;
        printJson(j);
        return rc;
    };
    return command;
}

}  // namespace tk880::cli
