// Leaving the edit box: the checks and stores of typed values, node identity rules included.

#include "CellCommit.h"

#include "ConfigTree.h"
#include "PropertyRows.h"
#include "RowTables.h"
#include "ValueChecks.h"

#include "model/CommandBytes.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/StoreTexts.h"
#include "model/TextNumber.h"

#include <algorithm>

namespace tk880 {

using namespace text;

CellTarget CommitContext::target() const
{
    // An item that has left the tree cannot be identified, so it yields a default target. The port
    // test below lets the handlers index ports[target.port] without checking it again.
    if (!tree.contains(click.clickedItem))
        return {};
    CellTarget t = cellTargetOf(tree.identify(click.clickedItem));
    if (t.port < 0 || t.port >= kPortCount)
        return {};
    return t;
}

bool CommitContext::stillSelected() const
{
    // The handlers use this before they ask about the clicked item or relabel it. The kNoItem test
    // keeps an absent click from counting as selected.
    return click.clickedItem != kNoItem && tree.selected() == click.clickedItem;
}

namespace {

// A rejected text gives way to the stored value, shown as the grid shows it; the rule it broke is
// kept for the status bar.
void reject(CommitContext& ctx, std::string& editText, const std::string& stored, std::string rule = {})
{
    editText = unsetAsEmpty(stored);
    // Only the first refusal of a context supplies the rule; a later one still restores its text
    // but leaves the earlier explanation in place.
    if (!ctx.refused)
        ctx.refusal = std::move(rule);
    ctx.refused = true;
}

// Stores the text when the check passed, else restores the stored value.
void storeIf(CommitContext& ctx, bool ok, std::string& field, std::string& editText, std::string rule = {})
{
    if (ok)
        field = editText;
    else
        reject(ctx, editText, field, std::move(rule));
}

void storeLoose(CommitContext& ctx, std::string& field, std::string& editText, int64_t low, int64_t high)
{
    storeIf(ctx, looseInRange(editText, low, high), field, editText, rangeRule(low, high));
}

// --- Ports.

void commitEthernetPort(CommitContext& ctx, CONFIG& c, int row, std::string& t)
{
    const std::string& protocol = c[Slot::Protocol];
    const bool master = protocol == kTcpMaster;
    const TcpPortRow* r = tcpPortRow(row);
    if ((!master && protocol != kTcpSlave) || !r)
        return;
    const std::optional<Slot> slot = master ? r->masterSlot : r->slaveSlot;
    if (slot && (master ? r->masterEdit : r->slaveEdit) != RowEdit::Never && r->check.kind != RowCheck::None)
        storeIf(ctx, passesCheck(r->check, t, r->caption, ctx.prompter), c[*slot], t, checkRule(r->check));
}

// The Modbus TCP gateway's serial port: the typed rows go by row whatever the protocol.
void commitSerialPort(CommitContext& ctx, CONFIG& c, int row, std::string& t)
{
    const GatewaySerialRow* r = gatewaySerialRow(row);
    if (!r || !r->slot || r->check.kind == RowCheck::None)
        return;
    // Returns without a refusal, so the edit text stays as typed. commitSubnet differs: it rejects
    // and brings back the stored value.
    if (r->whilePulse && !ctx.pulseRowEditable)
        return;
    storeIf(ctx, passesCheck(r->check, t, {}, ctx.prompter), c[*r->slot], t, checkRule(r->check));
}

void commitEipPort(CommitContext& ctx, CONFIG& c, int row, std::string& t)
{
    const EipPortRow* r = eipPortRow(row);
    if (r && r->editable && r->check.kind != RowCheck::None)
        storeIf(ctx, passesCheck(r->check, t, r->caption, ctx.prompter), c[r->slot], t, checkRule(r->check));
}

// The subnets of the serially configured gateways: typed values go into the slot group of the
// port's protocol, as the serial download sends them.
void commitSubnet(CommitContext& ctx, CONFIG& c, int row, std::string& t)
{
    // The layout depends on the model and on the stored protocol, so one row number can mean
    // different slots. The row must be looked up anew for each commit.
    const SerialRow& r = serialLayout(ctx.state.model, c[Slot::Protocol]).at(row);
    if (!r.slot || r.check.kind == RowCheck::None)
        return;
    std::string& field = c[*r.slot];
    // The pulse time is taken only while the stored output mode still asks for pulses.
    if (r.subnetEdit == SerialEdit::PulseOutput && !(ctx.pulseRowEditable && pulseOutput(c)))
        reject(ctx, t, field);
    else
        storeIf(ctx, passesCheck(r.check, t, {}, ctx.prompter), field, t, checkRule(r.check));
}

void commitPort(CommitContext& ctx, const CellTarget& target, int row, std::string& t)
{
    CONFIG& c = ctx.state.store().ports[target.port];
    const ModelState& model = ctx.state.model;
    // The serial gateways use one handler for every port, whereas the others are split by port
    // number. A combination that matches no branch leaves both store and text unchanged.
    if (model.isSerialGateway())
        commitSubnet(ctx, c, row, t);
    else if (model.isModbusTcpGateway() && target.port == 0)
        commitEthernetPort(ctx, c, row, t);
    else if (model.isModbusTcpGateway() && target.port == 1)
        commitSerialPort(ctx, c, row, t);
    else if (model.isKvs600en() && target.port == 0)
        commitEipPort(ctx, c, row, t);
}

// --- Commands.

// ByteCount follows the stored count and bit by the layout's rule, so grid and file never show a
// count of an earlier DataCount.
void followByteCount(CommandEntry& command, GridEffects& fx)
{
    // Reads the stored fields, so callers must store the count or bit first. Where the layout
    // gives no following count, the stored byte count and its grid cell stay as they are.
    if (auto bytes = followingByteCount(command.functionCode, command.dataCount, command.mapBit)) {
        command.byteCount = decimalText(*bytes);
        fx.setValue(6, command.byteCount);
    }
}

void commitRegisterStart(CommitContext& ctx, CommandEntry& command, std::string& t)
{
    const std::string rule = rangeRule(0, 65535);
    if (!isCanonicalNumber(t)) {
        reject(ctx, t, command.registerStart, rule);
        return;
    }
    const auto inRange = [](const std::string& s) { return looseInRange(s, 0, 65535); };
    if (!inRange(t)) {
        reject(ctx, t, command.registerStart, rule);
        return;
    }
    command.registerStart = t;
    if (ctx.stillSelected()) {
        if (auto converted = plcToProtocolAddress(command.functionCode, leadingDecimal(t))) {
            // The question names the value OK stores, so nobody has to guess the conversion.
            const std::string stored = decimalText(*converted);
            if (ctx.prompter.askOkCancel(std::string(kPlcAddressQuestion) + "\n" + kPlcAddressStoredPrefix +
                                             stored,
                                         {}, PromptIcon::None))
                t = stored;
        }
    }
    storeIf(ctx, inRange(t), command.registerStart, t, rule);
}

void commitDataCount(CommitContext& ctx, CommandEntry& command, std::string& t, GridEffects& fx)
{
    const std::optional<int64_t> limit = dataCountLimit(ctx.state.model, command.functionCode);
    const std::string rule = limit ? rangeRule(1, *limit) : std::string();
    // An empty text or one without digits reads as 0 and is refused here too. The count has not
    // changed, so row 6 simply shows the stored byte count again.
    if (leadingDecimal(t) <= 0) {
        reject(ctx, t, command.dataCount, rule);
        fx.setValue(6, unsetAsEmpty(command.byteCount));
        return;
    }
    const std::string& fc = command.functionCode;
    if (fc == "5" || fc == "6") {
        reject(ctx, t, command.dataCount);  // a single write has no count to edit
        return;
    }
    // A text that is not canonical gives way to the stored count; the byte count below then
    // follows that count, as it follows a typed one.
    if (!isCanonicalNumber(t))
        reject(ctx, t, command.dataCount, rule);
    else
        storeIf(ctx, !limit || leadingDecimal(t) <= *limit, command.dataCount, t, rule);
    // Has to follow the store above, since it works from command.dataCount and not from the edit
    // text. For example, with a limit of 127, typing 128 leaves the old count, and the byte count
    // is derived from that one.
    followByteCount(command, fx);
}

void commitMapAddress(CommitContext& ctx, CommandEntry& command, std::string& t)
{
    const std::string rule = mapWindowRule(ctx.state.model, command.functionCode);
    const std::optional<HexAddress> hex = parseTypedHexAddress(t);
    if (!hex) {
        reject(ctx, t, command.mapAddress, rule);
        return;
    }
    const std::optional<bool> inWindow =
        mapAddressInWindow(ctx.state.model, command.functionCode, hex->value);
    // A mode without a window refuses every address, and the rule kept for the status bar is then
    // empty.
    if (!inWindow || !*inWindow) {
        reject(ctx, t, command.mapAddress, rule);
        return;
    }
    // The canonical form replaces the typed one in both the edit box and the store: "0x1A" becomes
    // "1a".
    t = hex->text;
    command.mapAddress = t;
    // The conflict verdict was reached with the old address, so it must be found again. The
    // refusals above return earlier and leave the verdict valid.
    ctx.state.flags.conflictChecked = false;
    ctx.state.flags.conflictPresent = false;
}

void commitCommand(CommitContext& ctx, const CellTarget& target, int row, std::string& t, GridEffects& fx)
{
    CONFIG& c = ctx.state.store().ports[target.port];
    // Numbers count from 1 and the array from 0. The bound is the number in use, so a stale target
    // cannot write into an unused entry.
    if (target.number < 1 || target.number > c.commandsInUse())
        return;
    CommandEntry& command = c.commands[target.number - 1];
    const CommandRow* r = commandRow(row);
    if (!r)
        return;
    switch (r->field) {
    case CommandField::RegisterStart: commitRegisterStart(ctx, command, t); break;
    case CommandField::DataCount: commitDataCount(ctx, command, t, fx); break;
    case CommandField::MapAddress: commitMapAddress(ctx, command, t); break;
    case CommandField::MapBit:
        // The canonical test adds what the loose range lets through: "07" and an empty text both
        // read as values within 0 to 7 but are refused here.
        storeIf(ctx, isCanonicalNumber(t) && looseInRange(t, 0, 7), command.mapBit, t, rangeRule(0, 7));
        followByteCount(command, fx);
        break;
    default: break;
    }
}

// --- Nodes.

void commitNodeAddress(CommitContext& ctx, const CellTarget& target, CONFIG& c, std::string& t)
{
    const int slot = target.number - 1;
    NodeEntry& node = c.nodes[slot];
    // On port 0 a node is known by its address together with its server IP, so two servers may
    // each have a node 5. On the other ports the address alone must be unique.
    const bool ethernetIdentity = target.port == 0;
    const int nodeCount = c.nodesInUse();
    // The comparison is by text and runs before the range check, so a duplicate is reported first.
    // The node's own slot is skipped, which lets its present address be typed again.
    for (int i = 0; i < nodeCount; ++i) {
        if (i == slot || c.nodes[i].address != t)
            continue;
        if (!ethernetIdentity) {
            ctx.prompter.inform(std::string(kDuplicateNodeAddress));
            reject(ctx, t, node.address, std::string(kDuplicateNodeAddress));
            return;
        }
        // A node still without a server IP cannot clash yet; commitServerIp makes the same test
        // once the IP is typed.
        if (!node.serverIp.empty() && c.nodes[i].serverIp == node.serverIp) {
            ctx.prompter.inform(std::string(kDuplicateAddressAndIp));
            reject(ctx, t, node.address, std::string(kDuplicateAddressAndIp));
            return;
        }
    }
    if (t.empty() || !looseInRange(t, 1, 255)) {
        // There is no return after this refusal. The stored address goes through the steps below
        // as if typed: a valid one is written back unchanged, and "-1" takes the branch for an
        // unset address.
        reject(ctx, t, node.address, rangeRule(1, 255));
        t = node.address;  // "-1" included: it is taken as the unset address below
    }
    // The label and the child commands are reached through the clicked item, so nothing is stored
    // once the selection has moved elsewhere.
    if (!ctx.stillSelected())
        return;
    const int commandCount = c.commandsInUse();
    // "05" passes the loose range above because it reads as 5, but it is not canonical and so
    // clears the address here.
    if (!isCanonicalNumber(t) || !looseInRange(t, 0, 255)) {
        // A leading zero, or the unset address brought back: the node has no address, and its
        // commands name none.
        for (int j = 0; j < commandCount; ++j)
            if (c.commands[j].nodeNumber == target.number)
                c.commands[j].nodeAddress = "-1";
        node.address = "-1";
        t.clear();
        return;
    }
    node.address = t;
    // Built after the new address is stored, because the label is made from it. The name in the
    // store and the label in the tree must stay the same text.
    node.name = ethernetIdentity ? nodeLabel(node.address, node.serverIp) : nodeLabel(node.address);
    ctx.tree.setLabel(ctx.click.clickedItem, node.name);
    // Each child item carries its command's one-based number. The bounds test keeps other data
    // from indexing the command array.
    for (ItemId child : ctx.tree.children(ctx.click.clickedItem)) {
        const int number = ctx.tree.data(child);
        if (number >= 1 && number <= commandCount)
            c.commands[number - 1].nodeAddress = node.address;
    }
}

void commitServerIp(CommitContext& ctx, const CellTarget& target, CONFIG& c, std::string& t)
{
    if (!ctx.stillSelected())
        return;
    const int slot = target.number - 1;
    NodeEntry& node = c.nodes[slot];
    // The address is half of the identity compared below, so it has to exist before an IP can be
    // judged.
    if (node.address == "-1" || node.address.empty()) {
        ctx.prompter.inform(std::string(kSetNodeAddressFirst));
        reject(ctx, t, node.serverIp, std::string(kSetNodeAddressFirst));
        return;
    }
    if (target.port != 0)
        return;
    if (!isIpv4Address(t)) {
        reject(ctx, t, node.serverIp, checkRule(ValueCheck{RowCheck::Ipv4}));
        return;
    }
    // Collects the identities of the other nodes that have an IP. Leaving out this node means that
    // retyping its present IP is not a duplicate.
    std::vector<std::string> others;
    const int nodeCount = c.nodesInUse();
    for (int i = 0; i < nodeCount; ++i)
        if (i != slot && !c.nodes[i].serverIp.empty())
            others.push_back(nodeLabel(c.nodes[i].address, c.nodes[i].serverIp));
    const std::string label = nodeLabel(node.address, t);
    if (others.size() > static_cast<size_t>(kNodeLimit)) {
        ctx.prompter.inform(std::string(kTooManyAddressAndIp));
        reject(ctx, t, node.serverIp, std::string(kTooManyAddressAndIp));
        return;
    }
    if (std::find(others.begin(), others.end(), label) != others.end()) {
        ctx.prompter.inform(std::string(kDuplicateAddressAndIp));
        reject(ctx, t, node.serverIp, std::string(kDuplicateAddressAndIp));
        return;
    }
    // Nothing is written until all checks have passed. From here the new IP has to reach the node,
    // its name, the tree label and the commands below it, or these would disagree.
    node.serverIp = t;
    node.name = label;
    ctx.tree.setLabel(ctx.click.clickedItem, node.name);
    const int commandCount = c.commandsInUse();
    for (ItemId child : ctx.tree.children(ctx.click.clickedItem)) {
        const int number = ctx.tree.data(child);
        if (number >= 1 && number <= commandCount)
            c.commands[number - 1].nodeIp = node.serverIp;
    }
}

void commitStatusAddress(CommitContext& ctx, const CellTarget& target, NodeEntry& node, std::string& t)
{
    const int64_t limit = statusAddressLimit(ctx.state.model, target.port);
    const std::optional<HexAddress> hex = parseTypedHexAddress(t);
    // The parse result is tested before its value is read. On port 0 of the KV-610QT "f3" passes
    // and "f4" is refused; elsewhere "6f" is the last that passes.
    if (!hex || hex->value < 0 || hex->value > limit) {
        reject(ctx, t, node.statusAddress, hexWindowRule({{0, limit}}));
        // Replaces the text set by reject, so the box gets the stored address itself and not its
        // form with unset shown as empty.
        t = node.statusAddress;
        return;
    }
    t = hex->text;
    node.statusAddress = t;
    // Only here does a status address affect the conflict verdict; for other models and ports the
    // verdict is kept.
    if (target.port == 0 && ctx.state.model.isKv610qt()) {
        ctx.state.flags.conflictChecked = false;
        ctx.state.flags.conflictPresent = false;
    }
}

void commitNode(CommitContext& ctx, const CellTarget& target, int row, std::string& t)
{
    CONFIG& c = ctx.state.store().ports[target.port];
    // Guards the node array as commitCommand guards the commands: the number is one-based and must
    // be in use.
    if (target.number < 1 || target.number > c.nodesInUse())
        return;
    NodeEntry& node = c.nodes[target.number - 1];
    // The row numbers depend on the target, so they are compared at run time; a row outside the
    // layout changes nothing.
    const NodeRowLayout layout = nodeRowLayout(target);
    if (row == layout.address)
        commitNodeAddress(ctx, target, c, t);
    else if (row == layout.serverIp)
        commitServerIp(ctx, target, c, t);
    else if (row == layout.statusAddress)
        commitStatusAddress(ctx, target, node, t);
    else if (row == layout.statusBit)
        storeLoose(ctx, node.statusBit, t, 0, 7);
}

}  // namespace

// The edit text is both input and output: on return it holds the accepted or normalised text, or
// the stored value after a refusal, ready to be shown in the cell. Changes to other cells travel
// through fx, which only the command handlers use.
void commitEditText(CommitContext& ctx, std::string& editText, GridEffects& fx)
{
    if (ctx.click.clickedColumn != 1)
        return;
    // Resolved from the clicked item at commit time, so port and number match the tree as it is
    // now, not as it was when editing began.
    const CellTarget target = ctx.target();
    const int row = ctx.click.clickedRow;
    switch (target.kind) {
    case ItemKind::Port: commitPort(ctx, target, row, editText); break;
    case ItemKind::Node: commitNode(ctx, target, row, editText); break;
    case ItemKind::Command: commitCommand(ctx, target, row, editText, fx); break;
    case ItemKind::Fieldbus:
        // Nothing of the fieldbus side is typed in: the cell shows again what it showed, so a
        // typed value never looks taken.
        if (row >= 0 && row < kGridRows)
            editText = fieldbusRows(ctx.state).value(row);
        break;
    case ItemKind::None: break;
    }
}

}  // namespace tk880
