// A choice from the drop-down list: the field each row writes, the rows shaded with it, and the
// protocol switch.

#include "CellCommit.h"

#include "ConfigTree.h"
#include "RowTables.h"
#include "TreeLabels.h"

#include "model/Prompter.h"
#include "model/State.h"
#include "model/StoreTexts.h"

#include <vector>

namespace tk880 {

using namespace text;

namespace {

// Rows 2 to 4 are greyed for BOOTP and DHCP and freed for a static address. A text that is none of
// the three leaves the shading as it was.
void shadeAddressRows(GridEffects& fx, std::string_view ipMode)
{
    if (ipMode == kStaticIp)
        fx.shadeRows({2, 3, 4}, false);
    else if (ipMode == kBootp || ipMode == kDhcp)
        fx.shadeRows({2, 3, 4}, true);
}

// Stores a serial choice and makes the grid follow it.
void storeSerialChoice(CommitContext& ctx, CONFIG& c, Slot slot, SerialEffect effect, std::string_view choice,
                       GridEffects& fx)
{
    // Must come before the switch: the pulse-row effect calls pulseOutput, which works from the
    // settings just written.
    c[slot] = std::string(choice);
    switch (effect) {
    case SerialEffect::None: break;
    case SerialEffect::PulseRow:
        ctx.pulseRowEditable = pulseOutput(c);
        // The shading is the inverse of the editable flag. Both change together, or the row would
        // look grey and still open an editor, or the reverse.
        fx.shade(kPulseRow, !ctx.pulseRowEditable);
        break;
    case SerialEffect::OtherInterface:
        // Changes what the row shows; the text is derived from the choice and is not stored here.
        fx.setValue(kOtherInterfaceRow, std::string(otherInterface(choice)));
        break;
    }
}

// Ports of the serially configured gateways: the field of the port's own protocol group.
bool storeSubnetChoice(CommitContext& ctx, CONFIG& c, int row, std::string_view choice, GridEffects& fx)
{
    const SerialRow& r = serialLayout(ctx.state.model, c[Slot::Protocol]).at(row);
    // A row lacking a slot or a list is not a choice row, so the text is turned away before it can
    // overwrite a fixed or typed setting.
    if (!r.slot || !r.choices)
        return false;
    storeSerialChoice(ctx, c, *r.slot, r.effect, choice, fx);
    return true;
}

// The Modbus TCP gateways: the line settings go into the protocol's own group, the output mode
// and the interface into the master's, whatever the protocol.
bool storeGatewaySerialChoice(CommitContext& ctx, CONFIG& c, int row, std::string_view choice,
                              GridEffects& fx)
{
    const GatewaySerialRow* r = gatewaySerialRow(row);
    if (!r)
        return false;
    // For a line setting, the same row number is looked up in the layout of the port's current
    // protocol, so the choice lands in that protocol's slot and the groups of other protocols keep
    // their values. The effect is None, so no other cell follows.
    if (r->protocolSlot) {
        const SerialRow& own = serialLayout(ctx.state.model, c[Slot::Protocol]).at(row);
        if (!own.slot || !own.choices)
            return false;
        storeSerialChoice(ctx, c, *own.slot, SerialEffect::None, choice, fx);
        return true;
    }
    // A row with a check takes typed text and belongs to the edit box commit, so a choice is
    // refused for it.
    if (!r->slot || r->check.kind != RowCheck::None)
        return false;
    storeSerialChoice(ctx, c, *r->slot, r->effect, choice, fx);
    return true;
}

// Runs twice for one pick: CellEditor sends the focus commit first, then the selection commit with
// the same text. Some rows store on both, some on one of them; a row that ignores one commit
// returns false for it and relies on the other.
bool storePortChoice(CommitContext& ctx, const CellTarget& target, int row, std::string_view choice,
                     ChoiceCommit commit, GridEffects& fx)
{
    CONFIG& c = ctx.state.store().ports[target.port];
    if (row == 0)
        return false;
    if (ctx.state.model.isSerialGateway())
        return storeSubnetChoice(ctx, c, row, choice, fx);

    if (storeGatewaySerialChoice(ctx, c, row, choice, fx))
        return true;
    const bool selection = commit == ChoiceCommit::Selection;
    const std::string protocol = c[Slot::Protocol];
    const std::string chosen(choice);
    const bool tcp = protocol == kTcpMaster || protocol == kTcpSlave;
    // The Modbus TCP group's slot of a row of the Ethernet port.
    const auto tcpSlot = [&](int r) {
        // Dereferences the row and its slot untested, so it may be called just for rows whose
        // table entry has a slot in the current group. A protocol other than the master gets the
        // slave's slot, which is why callers check the protocol beforehand.
        const TcpPortRow* tcpRow = tcpPortRow(r);
        return protocol == kTcpMaster ? *tcpRow->masterSlot : *tcpRow->slaveSlot;
    };
    switch (row) {
    case 1:
        if (tcp) {
            c[tcpSlot(1)] = chosen;
            shadeAddressRows(fx, choice);
            return true;
        }
        if (protocol == kEipSlave && ctx.state.model.isKvs600en()) {
            c[eipPortRow(1)->slot] = chosen;
            // Here whatever is not the static mode greys the address rows, unlike
            // shadeAddressRows, which ignores unknown texts.
            fx.shadeRows({2, 3, 4}, choice != kStaticIp);
            return true;
        }
        return false;
    case 7: {
        if (protocol != kTcpSlave)
            return false;
        // A reference into the store, so the old setting has to be read before the assignment
        // below.
        std::string& check = c[tcpSlot(7)];
        if (selection) {
            check = chosen;
            if (choice != kOn) {
                fx.setValue(8, "1");  // shown only; the stored identifier stays
                fx.shade(8, true);
            } else {
                // Brings back the stored identifier. With "5" stored, switching the check off
                // shows "1" and switching it on shows "5" again.
                fx.setValue(8, c[tcpSlot(8)]);
                fx.shade(8, false);
            }
            return true;
        }
        // A setting that is neither on nor off, such as an empty one, is left for the selection
        // commit to fill.
        if (check != kOn && check != kOff)
            return false;
        const bool wasOn = check == kOn;
        check = chosen;
        // Shades by the setting held before the pick; the selection commit that follows settles
        // it. Going from off to on, wasOn is false and row 8 is greyed here, then the selection
        // commit frees it and shows its value.
        fx.shade(8, !wasOn);
        return true;
    }
    case 11:
        if (selection && tcp) {
            c[tcpSlot(11)] = chosen;
            return true;
        }
        return false;
    case 13:
        if (ctx.state.model.isKvs600en()) {
            c[eipPortRow(13)->slot] = chosen;
            return true;
        }
        // Only the Modbus TCP slave has this row; other groups keep their own texts.
        if (selection && protocol == kTcpSlave) {
            c[tcpSlot(13)] = chosen;
            return true;
        }
        return false;
    case 14:
        // This row is stored by the focus commit. That one has already run when the selection
        // commit arrives, so there is nothing left to do.
        if (selection)
            return false;
        if (ctx.state.model.isKv610qt()) {
            c[*tcpPortRow(14)->slaveSlot] = chosen;
            return true;
        }
        if (ctx.state.model.isKvs600en()) {
            c[eipPortRow(14)->slot] = chosen;
            return true;
        }
        return false;
    default: return false;
    }
}

bool storeNodeChoice(CommitContext& ctx, const CellTarget& target, int row, std::string_view choice,
                     GridEffects& fx)
{
    CONFIG& c = ctx.state.store().ports[target.port];
    // Checks against the nodes in use, which is stricter than the capacity test in cellEditable,
    // so an unused entry is not written.
    if (target.number < 1 || target.number > c.nodesInUse())
        return false;
    NodeEntry& node = c.nodes[target.number - 1];
    const NodeRowLayout layout = nodeRowLayout(target);
    const bool stored = row == layout.status;
    if (stored)
        node.statusEnabled = std::string(choice);
    // Read after the store, so the two status rows follow the new switch. They are shaded on a row
    // that stores nothing too; the return value tells just whether the choice was stored.
    const bool grey = node.statusEnabled == kOff;
    fx.shade(layout.statusAddress, grey);
    fx.shade(layout.statusBit, grey);
    return stored;
}

bool storeCommandChoice(CommitContext& ctx, const CellTarget& target, int row, std::string_view choice)
{
    CONFIG& c = ctx.state.store().ports[target.port];
    if (target.number < 1 || target.number > c.commandsInUse())
        return false;
    CommandEntry& command = c.commands[target.number - 1];
    const CommandRow* r = commandRow(row);
    // The field comes from the row table, not from a row number. Rows with other fields are typed,
    // and a choice for them is refused.
    if (r && r->field == CommandField::ByteSwap)
        command.byteSwap = std::string(choice);
    else if (r && r->field == CommandField::ScanMode)
        command.scanMode = std::string(choice);
    else
        return false;
    return true;
}

ItemId rootAfter(const ConfigTree& tree, ItemId root)
{
    const std::vector<ItemId>& roots = tree.roots();
    // Comparing `i + 1` with the size skips the last root, which has no follower, and also copes
    // with an empty list, where `size() - 1` would wrap around. An unknown or last root gives
    // kNoItem.
    for (size_t i = 0; i + 1 < roots.size(); ++i)
        if (roots[i] == root)
            return roots[i + 1];
    return kNoItem;
}

void removeChildren(ConfigTree& tree, ItemId item)
{
    // Loops over a copy, since removing a child changes the tree's own list.
    const std::vector<ItemId> children = tree.children(item);
    for (ItemId child : children)
        tree.removeItem(child);
}

// Covers every port, not just the Ethernet port. The entries are reset along with the counts, so
// no old texts remain behind a count of zero; the protocol and line settings are not touched.
void clearAllNodesAndCommands(ConfigStore& store)
{
    for (CONFIG& c : store.ports) {
        c.nodeCount = 0;
        c.commandCount = 0;
        c.nodes.fill(defaultNodeEntry());
        c.commands.fill(defaultCommandEntry());
    }
}

bool switchEthernetProtocol(CommitContext& ctx, std::string_view choice, GridEffects& fx)
{
    State& state = ctx.state;
    CONFIG& c = state.store().ports[0];
    // Kept for a declined question. It still holds the old protocol because the focus commit,
    // which runs first, stores nothing for row 0.
    const std::string previous = c[Slot::Protocol];
    c[Slot::Protocol] = std::string(choice);
    const ItemId port = ctx.click.clickedItem;

    if (choice == kTcpMaster) {
        state.flags.tcpSlaveActive = false;
        // Looks at the following root first, so choosing the master again does not add a second
        // serial root.
        if (state.model.modelVariant == 1 && ctx.tree.label(rootAfter(ctx.tree, port)) != kRootSerial)
            ctx.tree.insertPortRoot(1, std::string(kRootSerial));
        ctx.enables.addNode = true;
        fx.reload();
        return true;
    }
    if (choice != kTcpSlave)
        return true;

    const std::string_view question =
        state.model.modelVariant == 1 ? kTcpSlaveQuestionWithSerial : kTcpSlaveQuestion;
    // Asked before anything is removed, so declining has just the protocol text and the flags to
    // put back.
    if (!ctx.prompter.confirmOkCancel(std::string(question), {}, PromptIcon::None)) {
        // Declined: the port keeps the protocol it had (a port that was a master stays one).
        c[Slot::Protocol] = previous == kTcpSlave ? std::string(kTcpSlave) : std::string(kTcpMaster);
        // Derived from the restored protocol: a port that was a slave keeps the flag set and
        // adding nodes disabled, and otherwise both go back to the master's state.
        state.flags.tcpSlaveActive = c[Slot::Protocol] == kTcpSlave;
        ctx.enables.addNode = !state.flags.tcpSlaveActive;
        fx.reload();
        return false;
    }
    state.flags.tcpSlaveActive = true;
    removeChildren(ctx.tree, port);
    const ItemId next = rootAfter(ctx.tree, port);
    if (ctx.tree.label(next) == kRootSerial)
        ctx.tree.removeItem(next);
    // Removing tree items leaves the store as it is, so the entries need clearing separately;
    // otherwise a rebuild of the tree could bring them back.
    clearAllNodesAndCommands(state.store());
    c[Slot::Protocol] = std::string(kTcpSlave);
    ctx.enables.addNode = false;
    fx.reload();
    return true;
}

// A serial subnet's protocol: only a Modbus master shows nodes, so a change to or from it shows
// or hides the port's nodes (they stay in the store).
void switchSubnetProtocol(CommitContext& ctx, const CellTarget& target, std::string_view choice,
                          GridEffects& fx)
{
    State& state = ctx.state;
    CONFIG& c = state.store().ports[target.port];
    // Has to be read before the new protocol overwrites the slot.
    const bool wasMaster = c[Slot::Protocol] == kModbusMaster;
    c[Slot::Protocol] = std::string(choice);
    const bool master = choice == kModbusMaster;
    const ItemId root = ctx.click.clickedItem;
    // Rebuilds just when the port becomes or stops being a master; a change between two other
    // protocols leaves the tree alone. The children go first in both directions, so filling the
    // port cannot double them.
    if (wasMaster != master) {
        removeChildren(ctx.tree, root);
        if (master)
            ctx.tree.fillPort(state.store(), target.port, root);
    }
    ctx.enables.addNode = master;
    // The pulse row follows the master's stored output mode; for other protocols the flag keeps
    // its value.
    if (master)
        ctx.pulseRowEditable = c[Slot::MasterOutputMode] == kPulseOutput;
    fx.reload();
}

}  // namespace

// Returning false means the choice was not stored, and the focus commit then does not write the
// text into the cell. Effects may have been recorded even so, and the caller applies them.
bool storeChoice(CommitContext& ctx, std::string_view choice, ChoiceCommit commit, GridEffects& fx)
{
    if (ctx.click.clickedColumn != 1)
        return false;
    const CellTarget target = ctx.target();
    const int row = ctx.click.clickedRow;
    switch (target.kind) {
    case ItemKind::Fieldbus:
        if (const FieldbusRow* r = fieldbusRow(row)) {
            // The same test as in choiceList, so a fieldbus field is written just where a list was
            // offered.
            if (r->choices && appliesTo(r->editable, ctx.state.model)) {
                ctx.state.store().fieldbus[r->field] = std::string(choice);
                return true;
            }
        }
        return false;
    case ItemKind::Port: return storePortChoice(ctx, target, row, choice, commit, fx);
    case ItemKind::Node: return storeNodeChoice(ctx, target, row, choice, fx);
    case ItemKind::Command: return storeCommandChoice(ctx, target, row, choice);
    case ItemKind::None: break;
    }
    return false;
}

bool switchProtocol(CommitContext& ctx, std::string_view choice, GridEffects& fx)
{
    const CellTarget target = ctx.target();
    // Returns true although nothing was switched: false is kept for a declined question, after
    // which the caller sets the list back to its first item.
    if (target.kind != ItemKind::Port || ctx.click.clickedRow != 0 || ctx.click.clickedColumn != 1)
        return true;
    const ModelState& model = ctx.state.model;
    if (model.isSerialGateway()) {
        // A text that is not a serial protocol is ignored, and the port keeps the one it has.
        if (isSerialProtocol(choice))
            switchSubnetProtocol(ctx, target, choice, fx);
        return true;
    }
    // Only the Ethernet port offers a protocol list.
    if (target.port == 0 && model.isModbusTcpGateway())
        return switchEthernetProtocol(ctx, choice, fx);
    return true;
}

}  // namespace tk880
