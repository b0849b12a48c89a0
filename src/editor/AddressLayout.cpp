#include "AddressLayout.h"

#include "NodeOperations.h"

#include "model/StoreTexts.h"
#include "model/CommandBytes.h"
#include "model/ConfigStore.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/TextNumber.h"

#include <cstdio>
#include <string>

namespace tk880 {

namespace {

std::string lowerHex(int64_t v)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(v));
    return buffer;
}

bool isRegisterCommand(int64_t code)
{
    return code == 3 || code == 4 || code == 6 || code == 16;
}

bool isBitCommand(int64_t code)
{
    return code == 1 || code == 2 || code == 5 || code == 15;
}

}  // namespace

LayoutResult computeMappingAddresses(State& state, Prompter& prompter)
{
    LayoutResult result;
    state.flags.conflictChecked = true;
    state.flags.conflictPresent = false;
    if (!prompter.askYesNo(std::string(kLayoutQuestion), {}, PromptIcon::Question))
        return result;
    result.confirmed = true;

    ConfigStore& store = state.store();
    int64_t inByte = 0;
    int inBit = 0;
    int64_t outByte = 0;

    for (int port = 0; port < 2; ++port) {
        CONFIG& p = store.ports[static_cast<size_t>(port)];
        for (int i = 0; i < p.nodesInUse(); ++i) {
            NodeEntry& n = p.nodes[static_cast<size_t>(i)];
            if (n.statusEnabled != text::kOn)
                continue;
            n.statusAddress = lowerHex(inByte);
            n.statusBit = std::to_string(inBit);
            if (++inBit == 8) {
                inBit = 0;
                ++inByte;
            }
        }
    }
    // Commands start on the byte after the last status bit; a full last byte leaves one empty.
    if (inByte > 0 || inBit > 0)
        ++inByte;

    const int commandPorts = state.model.modelVariant == 1 ? 2 : 1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int port = 0; port < commandPorts; ++port) {
            CONFIG& p = store.ports[static_cast<size_t>(port)];
            for (int j = 0; j < p.commandsInUse(); ++j) {
                CommandEntry& c = p.commands[static_cast<size_t>(j)];
                const int64_t code = leadingDecimal(c.functionCode);
                if (pass == 0 ? !isRegisterCommand(code) : !isBitCommand(code))
                    continue;
                const int64_t bytes = commandByteCount(c.functionCode, c.dataCount, c.mapBit);
                int64_t mapBit = leadingDecimal(c.mapBit);
                const bool input = commandDirection(c.functionCode) == CommandDirection::Input;
                int64_t& counter = input ? inByte : outByte;
                if (pass == 0 && counter % 2 != 0) {
                    ++counter;
                    mapBit = 0;
                }
                c.mapAddress = lowerHex(input ? counter : 0x4000 + counter);
                counter += bytes;
                c.byteCount = std::to_string(bytes);
                c.mapBit = std::to_string(mapBit);
            }
        }
    }

    if (state.model.isKv610qt()) {
        if (inByte > 244)
            result.limitMessage = kLayoutInputOver244;
        else if (outByte > 244)
            result.limitMessage = kLayoutOutputOver244;
    } else {
        if (inByte > 224)
            result.limitMessage = kLayoutInputOver224;
        else if (outByte > 224)
            result.limitMessage = kLayoutOutputOver224;
        else if (inByte + outByte > 224)
            result.limitMessage = kLayoutSumOver224;
    }
    if (!result.limitMessage.empty())
        prompter.inform(std::string(result.limitMessage));

    result.inputBytes = inByte;
    result.outputBytes = outByte;
    // The layout changed every mapping address: without this closing would not offer to save it.
    markModified(state);
    return result;
}

}  // namespace tk880
