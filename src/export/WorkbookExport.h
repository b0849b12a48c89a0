#pragma once
// The export of the configuration into a workbook: the layout's template is found, filled with the
// layout's cells and written to the chosen file through a temporary file beside it.

#include <optional>
#include <string>
#include <vector>

namespace tk880 {

struct State;

// Where templates are looked for: the user's folder first (so a company can brand its report),
// then the program's data folders.
struct TemplateFolders {
    std::string userDir;     // empty: none
    std::string programDir;  // folder of the running program
};

// $XDG_CONFIG_HOME/TK-880/templates, or ~/.config/TK-880/templates; empty when neither is known.
std::string defaultUserTemplateDir();

// The folders searched, in order.
std::vector<std::string> templateDirectories(const TemplateFolders& folders);

// The first regular file `name` in those folders.
std::optional<std::string> findTemplate(const TemplateFolders& folders, const std::string& name);

// Writes the state's workbook to `outPath`. On failure nothing is left at `outPath` that was not
// there before, and `error` is one message naming the file and what is wrong with it.
bool exportWorkbook(const State& state, const TemplateFolders& folders, const std::string& outPath,
                    std::string& error);

}  // namespace tk880
