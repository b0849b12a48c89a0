// Memory-map commands for scripted checking of projects: layout (the automatic mapping addresses)
// and conflicts (the memory map as the conflict check paints it, as JSON).

#include "Cli.h"
#include "CliCommands.h"

#include "editor/AddressLayout.h"
#include "editor/ConflictMap.h"
#include "model/ProjectFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

namespace tk880::cli {

namespace {

const char* colourName(MapColour c)
{
    switch (c) {
    case MapColour::Red: return "red";
    case MapColour::Yellow: return "yellow";
    case MapColour::Green: return "green";
    case MapColour::Blue: return "blue";
    case MapColour::Default: break;
    }
    return "";
}

char colourLetter(MapColour c)
{
    switch (c) {
    case MapColour::Red: return 'r';
    case MapColour::Yellow: return 'y';
    case MapColour::Green: return 'g';
    case MapColour::Blue: return 'b';
    case MapColour::Default: break;
    }
    return '-';
}

std::string hex4(int address)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(address) & 0xFFFFu);
    return buffer;
}

}  // namespace

const char* const kLayoutUsage = "layout FILE.chg -o OUT.chg [--run-model M]";
const char* const kConflictsUsage = "conflicts FILE.chg [--run-model M]";

// A limit message goes to stderr like every other text; the layout is written either way.
int runLayout(const Args& args)
{
    const auto out = args.option("-o");
    if (!out || args.positional.size() != 1)
        return usageError(kLayoutUsage);
    State state;
    if (const int rc = loadRunProject(state, args, args.positional[0]))
        return rc;
    StderrPrompter prompter(true);
    computeMappingAddresses(state, prompter);
    std::string error;
    if (!saveProjectFile(state, *out, error)) {
        failLine(error);
        return 1;
    }
    return 0;
}

int runConflicts(const Args& args)
{
    if (args.positional.size() != 1)
        return usageError(kConflictsUsage);
    State state;
    if (const int rc = loadRunProject(state, args, args.positional[0]))
        return rc;
    const ConflictCheck check(state);
    const ConflictMap& map = check.map();

    // Every painted cell of an area: its address, its colour and the colours of its eight bits.
    const auto area = [&](bool output) {
        nlohmann::json cells = nlohmann::json::array();
        for (int a = 0; a < ConflictMap::kAreaBytes; ++a) {
            const MapColour c = output ? check.outputCell(a) : check.inputCell(a);
            if (c == MapColour::Default)
                continue;
            std::string bits(8, '-');
            for (int b = 0; b < 8; ++b)
                bits[static_cast<size_t>(b)] =
                    colourLetter(output ? map.outputBit(a, b) : map.inputBit(a, b));
            cells.push_back({hex4(output ? ConflictMap::kOutputBase + a : a), colourName(c), bits});
        }
        return cells;
    };
    nlohmann::json doc;
    doc["conflictPresent"] = state.flags.conflictPresent;
    doc["input"] = area(false);
    doc["output"] = area(true);
    // The items the check list marks "（超出映射区）": part of their claim is past the map and
    // counted nowhere above.
    nlohmann::json outside = nlohmann::json::array();
    for (const ConflictItem& item : map.items())
        if (item.outsideMap)
            outside.push_back(item.place);
    doc["outsideMap"] = std::move(outside);
    std::cout << doc.dump() << '\n';
    std::cout.flush();
    if (!std::cout) {
        fail("无法写入标准输出");
        return 1;
    }
    return 0;
}

}  // namespace tk880::cli
