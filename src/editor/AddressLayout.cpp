/*
 * Assigns mapping addresses, once the user agrees, from two running byte counters, one for input
 * and one for output. Status bits take the start of the input area, then come the register
 * commands, then the bit commands. The limits are judged after everything is written, so a layout
 * that is too large stays in the store and the user gets a message about it.
 */
#include "AddressLayout.h"

#include "ItemNames.h"
#include "NodeOperations.h"

#include "model/CommandBytes.h"
#include "model/ConfigStore.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/StoreTexts.h"
#include "model/TextNumber.h"

#include <cstdint>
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
    // Both flags are set before the question, so they change even when the user declines.
    state.flags.conflictChecked = true;
    state.flags.conflictPresent = false;
    if (!prompter.confirmYesNo(std::string(kLayoutQuestion), {}, PromptIcon::Question))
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
            // Eight status bits share a byte, counted across both ports: the tenth enabled node
            // gets address 1, bit 1.
            if (++inBit == 8) {
                inBit = 0;
                ++inByte;
            }
        }
    }
    // Commands start on the byte after the last status bit; a full last byte leaves one empty.
    if (inByte > 0 || inBit > 0)
        ++inByte;

    // The limits, to name the first command each one leaves no room for.
    const bool kv610qt = state.model.isKv610qt();
    const int64_t areaLimit = kv610qt ? 244 : 224;
    // INT64_MAX puts the sum limit out of reach for this model, so firstSum stays unset there.
    const int64_t sumLimit = kv610qt ? INT64_MAX : 224;
    struct Place {
        int port = -1;
        int number = 0;
    };
    Place firstIn, firstOut, firstSum;
    // Keeps the first command over a limit in layout order, so a register command on the second
    // port is noted before a bit command on the first.
    const auto note = [](Place& place, bool over, int port, int number) {
        if (over && place.port < 0)
            place = {port, number};
    };

    const int commandPorts = state.model.modelVariant == 1 ? 2 : 1;
    // Registers go in pass 0 and bit commands in pass 1; a command whose code is in neither group
    // is skipped twice and keeps its old address.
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
                // Register data starts on an even byte. After three status bits the input counter
                // stands at 1, so the first input register command moves to 2 and byte 1 stays
                // unused.
                if (pass == 0 && counter % 2 != 0) {
                    ++counter;
                    mapBit = 0;
                }
                // The address is taken before the counter advances. The 0x4000 offset goes only
                // into the text, so the output counter still compares directly with the limits: a
                // counter of 6 is written as "4006".
                c.mapAddress = lowerHex(input ? counter : 0x4000 + counter);
                counter += bytes;
                note(input ? firstIn : firstOut, counter > areaLimit, port, j + 1);
                note(firstSum, inByte + outByte > sumLimit, port, j + 1);
                c.byteCount = std::to_string(bytes);
                c.mapBit = std::to_string(mapBit);
            }
        }
    }

    Place over;
    const auto exceeded = [&](std::string_view message, const Place& first) {
        result.limitMessage = message;
        over = first;
    };
    // One message at most is shown, with input tested before output and the sum last.
    if (kv610qt) {
        if (inByte > areaLimit)
            exceeded(kLayoutInputOver244, firstIn);
        else if (outByte > areaLimit)
            exceeded(kLayoutOutputOver244, firstOut);
    } else {
        if (inByte > areaLimit)
            exceeded(kLayoutInputOver224, firstIn);
        else if (outByte > areaLimit)
            exceeded(kLayoutOutputOver224, firstOut);
        else if (inByte + outByte > sumLimit)
            exceeded(kLayoutSumOver224, firstSum);
    }
    if (!result.limitMessage.empty()) {
        std::string message(result.limitMessage);
        if (over.port >= 0) {
            result.firstOverflow = commandPlace(state.model, store, over.port, over.number);
            message += "\r\n" + std::string(kLayoutFirstOverflow) + result.firstOverflow;
        }
        prompter.inform(message);
    }

    result.inputBytes = inByte;
    result.outputBytes = outByte;
    // The layout changed every mapping address: without this closing would not offer to save it.
    markModified(state);
    return result;
}

}  // namespace tk880
