/*
 * Decides whether an Ethernet download may start, going from missing entries through the two
 * conflict questions to the memory range. The first failure returns at once with its text, so
 * later checks may rely on the earlier ones, such as the range check on map addresses that are not
 * empty. Port 0's byte counts are refreshed after the questions and before the range check, which
 * reads them; a download declined at a question therefore leaves the store as it was.
 */
#include "DownloadChecks.h"

#include "EthernetProtocol.h"

#include "model/CommandBytes.h"
#include "model/ConfigStore.h"
#include "model/MapAddress.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/TextNumber.h"

#include <algorithm>

namespace tk880 {

namespace {

const char* const kEmptyNodeAddress = "节点地址不能为空!";
const char* const kEmptyServerIpSuffix = "的IP地址为空，请补充完整后重新下载!";
const char* const kEmptyMapAddressSuffix = "的映射地址为空，请补充完整后重新下载!";
const char* const kConflictQuestion = "内存映射有冲突!是否下载配置?";
const char* const kUncheckedQuestion =
    "未进行冲突检测！是否下载配置？\r\n如协议类型为Modbus TCP从站则无需冲突检测";
const char* const kOutOfRange = "数据映射地址超出最大有效值";

DownloadVerdict stop(Prompter& prompter, std::string message)
{
    prompter.inform(message, {}, PromptIcon::Warning);
    return {false, std::move(message)};
}

// Keeps sums of converted texts far from overflow.
int64_t bounded(int64_t v)
{
    // Each operand is held within 2^40 either way, so adding two of them stays near 2^41, far
    // inside int64_t.
    constexpr int64_t kLimit = int64_t{1} << 40;
    return std::clamp(v, -kLimit, kLimit);
}

bool outOfRange(const CommandEntry& command, int64_t inputLimit, int64_t outputLimit)
{
    // The end is one past the last byte, so a command that exactly fills the area passes: with an
    // input limit of 512, start 508 and 4 bytes give 512, while 5 bytes give 513 and fail.
    const int64_t end =
        bounded(MapAddress::lenient(command.mapAddress)) + bounded(leadingDecimal(command.byteCount));
    switch (commandDirection(command.functionCode)) {
    case CommandDirection::Input:
        return end > inputLimit;
    case CommandDirection::Output:
        // Output map addresses count from kOutputAreaStart, so the limit is moved up by the same
        // amount.
        return end > outputLimit + kOutputAreaStart;
    case CommandDirection::None:
        return false;
    }
    return false;
}

}  // namespace

DownloadVerdict runDownloadChecks(State& state, Prompter& prompter)
{
    ConfigStore& store = state.store();
    CONFIG& ethernet = store.ports[0];
    const CONFIG& serial = store.ports[1];

    for (const CONFIG* port : {static_cast<const CONFIG*>(&ethernet), &serial}) {
        const int nodes = port->nodesInUse();
        for (int i = 0; i < nodes; ++i) {
            const std::string& address = port->nodes[static_cast<size_t>(i)].address;
            // "-1" counts as no address, just like an empty text.
            if (address.empty() || address == "-1")
                return stop(prompter, kEmptyNodeAddress);
        }
    }

    // Only port 0's nodes need a server IP; the serial port's are not asked for one.
    for (int i = 0; i < ethernet.nodesInUse(); ++i) {
        const NodeEntry& node = ethernet.nodes[static_cast<size_t>(i)];
        if (node.serverIp.empty())
            return stop(prompter, nodeLabel(node.address) + kEmptyServerIpSuffix);
    }

    for (int i = 0; i < ethernet.commandsInUse(); ++i) {
        const CommandEntry& command = ethernet.commands[static_cast<size_t>(i)];
        if (command.mapAddress.empty())
            return stop(prompter, command.nodeAddress + kEmptyMapAddressSuffix);
    }
    for (int i = 0; i < serial.commandsInUse(); ++i) {
        const CommandEntry& command = serial.commands[static_cast<size_t>(i)];
        if (command.mapAddress.empty()) {
            // The message names the owning node, or gives the command's node address when no owner
            // is found.
            const NodeEntry* owner = serialOwner(serial, command);
            return stop(prompter, (owner ? owner->name : command.nodeAddress) + kEmptyMapAddressSuffix);
        }
    }

    // Yes lets the checks go on, so a later one can still stop the download.
    if (state.flags.conflictPresent &&
        !prompter.askYesNo(kConflictQuestion, {}, PromptIcon::Question))
        return {false, kConflictQuestion};
    // Only this model gets the question about a conflict check that was not run.
    if (!state.flags.conflictChecked && state.model.isKv610qt() &&
        !prompter.askYesNo(kUncheckedQuestion, {}, PromptIcon::Question))
        return {false, kUncheckedQuestion};

    for (int i = 0; i < ethernet.commandsInUse(); ++i) {
        CommandEntry& command = ethernet.commands[static_cast<size_t>(i)];
        // When no count can be derived from the function code and data count, the stored text
        // stays and is what the range check reads.
        if (auto bytes = downloadByteCount(command.functionCode, command.dataCount))
            command.byteCount = std::to_string(*bytes);
    }

    int64_t inputLimit = kKv610qtAreaBytes;
    int64_t outputLimit = kKv610qtAreaBytes;
    if (!state.model.isKv610qt()) {
        // Other models take their limits from the fieldbus settings, read as the leading decimal
        // number of each text.
        inputLimit = bounded(leadingDecimal(store.fieldbus[FieldbusField::InputBytes]));
        outputLimit = bounded(leadingDecimal(store.fieldbus[FieldbusField::OutputBytes]));
    }
    for (const CONFIG* port : {static_cast<const CONFIG*>(&ethernet), &serial}) {
        for (int i = 0; i < port->commandsInUse(); ++i)
            if (outOfRange(port->commands[static_cast<size_t>(i)], inputLimit, outputLimit))
                return stop(prompter, kOutOfRange);
    }
    return {};
}

}  // namespace tk880
