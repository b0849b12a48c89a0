/*
 * Decides whether a configuration may be sent to the gateway by gathering findings from the state
 * and then putting them to the user. A finding is either a stop, which ends the download, or a
 * question, which ends it unless answered Yes. The Ethernet and serial paths both split their
 * findings in two lists: the first is asked before port 0's byte counts are rewritten, the second
 * after. Both lists are built up front, so the range checks work out the rewritten counts
 * themselves. A last pass lists the remaining configuration problems and asks once about them
 * together.
 */
#include "DownloadChecks.h"

#include "ConfigProblems.h"

#include "model/CommandBytes.h"
#include "model/ConfigStore.h"
#include "model/Limits.h"
#include "model/MapAddress.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/StoreTexts.h"
#include "model/TextNumber.h"
#include "protocol/EthernetProtocol.h"

#include <algorithm>
#include <cstdio>

namespace tk880 {

const char* const kConflictQuestion = "内存映射有冲突!是否下载配置?";
const char* const kDownloadAnywayQuestion = "仍要下载吗?";

namespace {

const char* const kEmptyNodeAddress = "节点地址不能为空!";
const char* const kEmptyServerIpSuffix = "的IP地址为空，请补充完整后重新下载!";
const char* const kEmptyMapAddressSuffix = "的映射地址为空，请补充完整后重新下载!";
const char* const kUncheckedQuestion =
    "未进行冲突检测！是否下载配置？\r\n如协议类型为Modbus TCP从站则无需冲突检测";
const char* const kOutOfRange = "数据映射地址超出最大有效值";

const char* const kFortyBytesTooMany =
    "RQ-55、RQ-550 输入字节+输出字节不能大于240字节，请选择合适的输入/输出组合";
const char* const kInputOutOfRange = "节点-%s 中输入命令的映射地址超出范围!";
const char* const kOutputOutOfRange = "节点-%s 中输出命令的映射地址超出范围!";
const char* const kProfibusSizesDiffer = "Profibus输入输出字节数必须一致!";

const char* const kMasterTimeoutUnset = "子网%d响应等待时间未填";
const char* const kPollDelayUnset = "子网%d轮询延时时间未填";
const char* const kPulseTimeUnset = "子网%d脉冲输出时间未填";
const char* const kScanRatioUnset = "子网%d扫描比率未填";
const char* const kNodeAddressUnset = "子网%d节点地址未填";
const char* const kCommandPrefix = "子网%d下节点-";
const char* const kRegisterUnset = "起始地址未填";
const char* const kCountUnset = "数据个数未填";
const char* const kMapAddressUnset = "映射起始地址未填";
const char* const kMapBitUnset = "映射位偏移量未填";

// Stored fields are text, so this is compared as text; an empty field does not match it.
constexpr const char* kUnset = "-1";
constexpr int64_t kSerialAreaSize = 0x4000;  // input and output areas; the output area starts here

// The pattern must hold exactly one %d. Text longer than the buffer is cut, not overrun.
std::string format(const char* pattern, int n)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

// Same contract with one %s. The argument is stored text of any length, so the bounded write
// matters here.
std::string format(const char* pattern, const std::string& s)
{
    char buffer[240];
    std::snprintf(buffer, sizeof buffer, pattern, s.c_str());
    return buffer;
}

// An empty message is allowed: askFindings then refuses without showing a dialog.
DownloadFinding stop(std::string message)
{
    return {DownloadFinding::Kind::Stop, std::move(message)};
}

DownloadFinding question(std::string message)
{
    return {DownloadFinding::Kind::Question, std::move(message)};
}

// The count a download measures port 0's command with: the rewritten one where the function code
// has a rule, the stored text otherwise.
int64_t measuredByteCount(const CommandEntry& command, bool rewritten)
{
    // With no rule for the function code, control falls through to the stored text even when
    // rewritten is true, because the rewrite leaves such a command alone too.
    if (rewritten)
        if (auto bytes = downloadByteCount(command.functionCode, command.dataCount))
            return *bytes;
    return boundedNumber(leadingDecimal(command.byteCount));
}

// Adds one stop per node in use whose address is empty or still the unset marker. Slots past
// nodesInUse are ignored.
void nodeAddresses(const CONFIG& port, std::vector<DownloadFinding>& out)
{
    for (int i = 0; i < port.nodesInUse(); ++i) {
        const std::string& address = port.nodes[static_cast<size_t>(i)].address;
        if (address.empty() || address == text::kUnsetAddress)
            out.push_back(stop(kEmptyNodeAddress));
    }
}

// Checks that the mappings of ports 0 and 1 end inside the input and output areas. It adds one
// stop per offending command, and the message does not name the command.
void ethernetRange(const State& state, std::vector<DownloadFinding>& out)
{
    const ConfigStore& store = state.store();
    int64_t inputLimit = kKv610qtAreaBytes;
    int64_t outputLimit = kKv610qtAreaBytes;
    // One model has areas of fixed size; for the others the limits are the byte counts stored for
    // the fieldbus side.
    if (!state.model.isKv610qt()) {
        inputLimit = boundedNumber(leadingDecimal(store.fieldbus[FieldbusField::InputBytes]));
        outputLimit = boundedNumber(leadingDecimal(store.fieldbus[FieldbusField::OutputBytes]));
    }
    for (size_t p = 0; p < 2; ++p) {
        const CONFIG& port = store.ports[p];
        for (int i = 0; i < port.commandsInUse(); ++i) {
            const CommandEntry& command = port.commands[static_cast<size_t>(i)];
            // Only port 0 is rewritten by a download, so port 1 is measured with its stored count.
            const int64_t end = mappingEnd(command, measuredByteCount(command, p == 0));
            const CommandDirection direction = commandDirection(command.functionCode);
            // The end is one past the last byte, so reaching the limit is allowed: with an input
            // limit of 64, address 60 and 4 bytes give 64 and pass, while 5 bytes give 65 and
            // stop. Output addresses include the output area's start, so the limit is moved up by
            // it. Commands without a direction are not checked.
            if ((direction == CommandDirection::Input && end > inputLimit) ||
                (direction == CommandDirection::Output && end > outputLimit + kOutputAreaStart))
                out.push_back(stop(kOutOfRange));
        }
    }
}

// Looks for settings still unset on one port; which ones count depends on the protocol. The subnet
// number is 1-based and only used in messages.
void portCompleteness(const CONFIG& c, int subnet, std::vector<DownloadFinding>& out)
{
    const auto detail = [&](const std::string& text) {
        out.push_back(stop(std::string(serial::kIncompleteMessage) + "\n\n" + text));
    };
    const std::string& protocol = c[Slot::Protocol];
    if (protocol == text::kModbusSlave) {
        // An empty message makes this a refusal without a dialog.
        if (c[Slot::SlaveAddress].empty())
            out.push_back(stop({}));
        return;
    }
    if (protocol != text::kModbusMaster)
        return;
    if (c[Slot::MasterResponseTimeout] == kUnset)
        detail(format(kMasterTimeoutUnset, subnet));
    if (c[Slot::MasterPollDelay] == kUnset)
        detail(format(kPollDelayUnset, subnet));
    // The pulse time is only required when the output mode is pulse output.
    if (c[Slot::MasterPulseTime] == kUnset && c[Slot::MasterOutputMode] == text::kPulseOutput)
        detail(format(kPulseTimeUnset, subnet));
    if (c[Slot::MasterScanRatio] == kUnset)
        detail(format(kScanRatioUnset, subnet));
    for (int j = 0; j < c.commandsInUse(); ++j) {
        const CommandEntry& command = c.commands[static_cast<size_t>(j)];
        if (command.nodeAddress == text::kUnsetAddress) {
            detail(format(kNodeAddressUnset, subnet));
            // The messages below name the node by its address, so nothing more can be reported for
            // this command.
            continue;
        }
        // For subnet 2 and node address 5, an unset register start reads "子网2下节点-5起始地址未填". The
        // else-if chain reports only the first unset field of each command.
        const std::string prefix = format(kCommandPrefix, subnet) + command.nodeAddress;
        if (command.registerStart == kUnset)
            detail(prefix + kRegisterUnset);
        else if (command.dataCount == kUnset)
            detail(prefix + kCountUnset);
        else if (command.mapAddress == kUnset)
            detail(prefix + kMapAddressUnset);
        else if (command.mapBit == kUnset)
            detail(prefix + kMapBitUnset);
    }
}

// Range check for the serial path, over port 0 only. Unlike the Ethernet check it shifts the
// mapping's end down to the area's start instead of raising the limit.
void serialRange(const State& state, std::vector<DownloadFinding>& out)
{
    const ConfigStore& store = state.store();
    const FIELDBUS& f = store.fieldbus;
    const int64_t in = boundedNumber(leadingDecimal(f[FieldbusField::InputBytes]));
    const int64_t outBytes = boundedNumber(leadingDecimal(f[FieldbusField::OutputBytes]));
    const CONFIG& port0 = store.ports[0];
    for (int j = 0; j < port0.commandsInUse(); ++j) {
        const CommandEntry& command = port0.commands[static_cast<size_t>(j)];
        // An output at 0x4010 with 4 bytes ends at 0x4014, which becomes 0x14, so 20 is compared
        // with the output byte count.
        int64_t end = mappingEnd(command, measuredByteCount(command, true));
        // Output mappings are written from the output area's start.
        if (end > kSerialAreaSize - 1)
            end -= kSerialAreaSize;
        switch (commandDirection(command.functionCode)) {
        case CommandDirection::Input:
            if (end > in)
                out.push_back(stop(format(kInputOutOfRange, command.nodeAddress)));
            break;
        case CommandDirection::Output:
            if (end > outBytes)
                out.push_back(stop(format(kOutputOutOfRange, command.nodeAddress)));
            break;
        case CommandDirection::None: break;
        }
    }
}

// A caller's step replaces the default rewrite, so it has to store the changes itself. It is not
// called when there is nothing to change.
void applyStep(State& state, const ByteCountStep& step)
{
    const std::vector<ByteCountChange> changes = downloadByteCountChanges(state.store());
    if (changes.empty())
        return;
    if (step)
        step(state, changes);
    else
        applyByteCountChanges(state.store(), changes);
}

}  // namespace

// Clamps to plus or minus 2^40, so that adding two numbers parsed from arbitrary stored text
// cannot overflow 64 bits.
int64_t boundedNumber(int64_t v)
{
    constexpr int64_t kLimit = int64_t{1} << 40;
    return std::clamp(v, -kLimit, kLimit);
}

// Gives the address one past the last mapped byte. Both parts are clamped before the addition, so
// the sum stays within 2^41 either way.
int64_t mappingEnd(const CommandEntry& command, int64_t byteCount)
{
    return boundedNumber(MapAddress::lenient(command.mapAddress)) + boundedNumber(byteCount);
}

// Collects port 0's commands whose stored count differs from the one derived from function code
// and data count, without changing the store. The comparison is on text, so a stored "08" counts
// as different from "8".
std::vector<ByteCountChange> downloadByteCountChanges(const ConfigStore& store)
{
    std::vector<ByteCountChange> changes;
    const CONFIG& port0 = store.ports[0];
    for (int j = 0; j < port0.commandsInUse(); ++j) {
        const CommandEntry& command = port0.commands[static_cast<size_t>(j)];
        if (auto bytes = downloadByteCount(command.functionCode, command.dataCount)) {
            std::string text = std::to_string(*bytes);
            if (text != command.byteCount)
                changes.push_back({j, std::move(text)});
        }
    }
    return changes;
}

void applyByteCountChanges(ConfigStore& store, const std::vector<ByteCountChange>& changes)
{
    CONFIG& port0 = store.ports[0];
    // The index is tested against the command table's size, not the commands in use; entries
    // outside it are skipped.
    for (const ByteCountChange& change : changes)
        if (change.command >= 0 && change.command < kMaxCommands)
            port0.commands[static_cast<size_t>(change.command)].byteCount = change.byteCount;
}

// Findings are asked in the order they are added, so all stops of the first list come before its
// questions, and the user is not asked to confirm a download that would be refused anyway.
DownloadFindings ethernetDownloadFindings(const State& state)
{
    DownloadFindings findings;
    std::vector<DownloadFinding>& before = findings.beforeCounts;
    const ConfigStore& store = state.store();
    const CONFIG& ethernet = store.ports[0];
    const CONFIG& serial = store.ports[1];

    nodeAddresses(ethernet, before);
    nodeAddresses(serial, before);
    for (int i = 0; i < ethernet.nodesInUse(); ++i) {
        const NodeEntry& node = ethernet.nodes[static_cast<size_t>(i)];
        if (node.serverIp.empty())
            before.push_back(stop(nodeLabel(node.address) + kEmptyServerIpSuffix));
    }
    for (int i = 0; i < ethernet.commandsInUse(); ++i) {
        const CommandEntry& command = ethernet.commands[static_cast<size_t>(i)];
        if (command.mapAddress.empty())
            before.push_back(stop(command.nodeAddress + kEmptyMapAddressSuffix));
    }
    for (int i = 0; i < serial.commandsInUse(); ++i) {
        const CommandEntry& command = serial.commands[static_cast<size_t>(i)];
        if (command.mapAddress.empty()) {
            // The message uses the owning node's name, or the command's node address when no owner
            // is found.
            const NodeEntry* owner = serialOwner(serial, command);
            before.push_back(stop((owner ? owner->name : command.nodeAddress) + kEmptyMapAddressSuffix));
        }
    }
    if (state.flags.conflictPresent)
        before.push_back(question(kConflictQuestion));
    // Asked independently of the conflict question, so both can appear in one download.
    if (!state.flags.conflictChecked && state.model.isKv610qt())
        before.push_back(question(kUncheckedQuestion));

    // Runs before the counts are rewritten, and still matches them because measuredByteCount
    // derives the new values.
    ethernetRange(state, findings.afterCounts);
    return findings;
}

DownloadFindings serialOpeningFindings(const State& state)
{
    DownloadFindings findings;
    std::vector<DownloadFinding>& before = findings.beforeCounts;
    const ConfigStore& store = state.store();
    const int type = state.model.deviceType;
    const FIELDBUS& f = store.fieldbus;
    if (type == 0) {
        if (f[FieldbusField::BusAddress] == kUnset)
            before.push_back(stop({}));
        const std::string& out = f[FieldbusField::OutputBytes];
        // Both pairs exceed the 240 bytes named in the message: 160 + 112 is 272 and 160 + 96 is
        // 256. The values are matched as exact text, and other combinations are not tested here.
        if (f[FieldbusField::InputBytes] == "160" && (out == "112" || out == "96"))
            before.push_back(stop(kFortyBytesTooMany));
    }
    // Only device type 2 has all its ports checked; for other types just port 0 is.
    const int ports = type == 2 ? kPortCount : 1;
    for (int p = 0; p < ports; ++p)
        portCompleteness(store.ports[static_cast<size_t>(p)], p + 1, before);
    serialRange(state, findings.afterCounts);
    return findings;
}

// Unlike the opening findings this is a single list, since no byte counts are rewritten here.
std::vector<DownloadFinding> serialStartFindings(const State& state)
{
    std::vector<DownloadFinding> findings;
    const ConfigStore& store = state.store();
    const int type = state.model.deviceType;
    if ((type == 1 || type == 3) &&
        store.fieldbus[FieldbusField::InputBytes] != store.fieldbus[FieldbusField::OutputBytes])
        findings.push_back(stop(kProfibusSizesDiffer));
    for (const CONFIG& c : store.ports)
        nodeAddresses(c, findings);
    if (state.flags.conflictPresent)
        findings.push_back(question(kConflictQuestion));
    return findings;
}

// Walks the list in order and ends at the first stop or the first No, so later findings are never
// shown. The verdict carries the message that ended it; an empty list goes through.
DownloadVerdict askFindings(const std::vector<DownloadFinding>& findings, Prompter& prompter)
{
    for (const DownloadFinding& finding : findings) {
        if (finding.kind == DownloadFinding::Kind::Stop) {
            // A stop without text still refuses the download, only silently.
            if (!finding.message.empty())
                prompter.inform(finding.message, {}, PromptIcon::Warning);
            return {false, finding.message};
        }
        // Yes sends to the gateway: Enter answers No.
        if (!prompter.confirmYesNo(finding.message, {}, PromptIcon::Question))
            return {false, finding.message};
    }
    return {};
}

// The order is fixed: first findings, rewrite, then range findings. A refusal in the first half
// leaves the store untouched, whereas one in the second half comes after the rewrite and does not
// undo it.
DownloadVerdict runDownloadChecks(State& state, Prompter& prompter, const ByteCountStep& step)
{
    const DownloadFindings findings = ethernetDownloadFindings(state);
    if (DownloadVerdict verdict = askFindings(findings.beforeCounts, prompter); !verdict.go)
        return verdict;
    applyStep(state, step);
    return askFindings(findings.afterCounts, prompter);
}

// Conflicts are left out only while the conflict flag is set; with the flag clear no question was
// asked about them, so they are listed.
std::vector<std::string> remainingProblemLines(const State& state, const std::string& firmware)
{
    std::vector<std::string> lines;
    for (const ConfigProblem& p : findConfigProblems(state, firmware)) {
        // The user already answered the conflict question with Yes; and the image build refuses
        // what its layout cannot hold with its own message once the firmware is known.
        if ((state.flags.conflictPresent && p.kind == "conflict") || p.kind == "image-layout")
            continue;
        lines.push_back(problemPlace(state, p) + ": " + p.message);
    }
    return lines;
}

// Returns true without a dialog when nothing remains. Otherwise one dialog shows a line per
// problem, a blank line and the question, and only Yes continues.
bool askRemainingProblems(const State& state, Prompter& prompter, const std::string& firmware)
{
    const std::vector<std::string> lines = remainingProblemLines(state, firmware);
    if (lines.empty())
        return true;
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    text += "\n";
    text += kDownloadAnywayQuestion;
    return prompter.confirmYesNo(text, {}, PromptIcon::Warning);
}

}  // namespace tk880

namespace tk880::serial {

const char* const kIncompleteMessage = "信息配置未完成，请继续完成配置后再下载!";

// Serial counterpart of runDownloadChecks, with the same ask, rewrite, ask order, but it returns
// only whether to go on and drops the message.
bool downloadIsComplete(State& state, Prompter& prompter, const ByteCountStep& step)
{
    const DownloadFindings findings = serialOpeningFindings(state);
    if (!askFindings(findings.beforeCounts, prompter).go)
        return false;
    applyStep(state, step);
    return askFindings(findings.afterCounts, prompter).go;
}

// Asks its findings without changing the state, so it can be repeated, though the user is then
// asked again.
bool downloadMayStart(const State& state, Prompter& prompter)
{
    return askFindings(serialStartFindings(state), prompter).go;
}

}  // namespace tk880::serial
