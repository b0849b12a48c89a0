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

bool isSerialProtocol(std::string_view p)
{
    return p == kModbusMaster || p == kModbusSlave || p == kCustomProtocol || p == kGeneralMode;
}

// Slot of the row's line setting (rows 1..4) in the group of a serial protocol.
std::optional<Slot> lineSlot(std::string_view protocol, int row)
{
    static constexpr Slot kMaster[] = {Slot::MasterBaud, Slot::MasterDataBits, Slot::MasterParity, Slot::MasterStopBits};
    static constexpr Slot kSlave[] = {Slot::SlaveBaud, Slot::SlaveDataBits, Slot::SlaveParity, Slot::SlaveStopBits};
    static constexpr Slot kCustom[] = {Slot::CustomBaud, Slot::CustomDataBits, Slot::CustomParity, Slot::CustomStopBits};
    static constexpr Slot kGeneral[] = {Slot::GeneralBaud, Slot::GeneralDataBits, Slot::GeneralParity,
                                        Slot::GeneralStopBits};
    if (row < 1 || row > 4)
        return std::nullopt;
    if (protocol == kModbusMaster)
        return kMaster[row - 1];
    if (protocol == kModbusSlave)
        return kSlave[row - 1];
    if (protocol == kCustomProtocol)
        return kCustom[row - 1];
    if (protocol == kGeneralMode)
        return kGeneral[row - 1];
    return std::nullopt;
}

void shadeAddressRows(GridEffects& fx, std::string_view ipMode)
{
    if (ipMode == kStaticIp)
        fx.shadeRows({2, 3, 4}, false);
    else if (ipMode == kBootp || ipMode == kDhcp)
        fx.shadeRows({2, 3, 4}, true);
}

void storeOutputMode(CommitContext& ctx, CONFIG& c, std::string_view choice, GridEffects& fx)
{
    c[Slot::MasterOutputMode] = std::string(choice);
    ctx.pulseRowEditable = choice == kPulseOutput;
    fx.shade(10, !ctx.pulseRowEditable);
}

void storeGeneralInterface(CONFIG& c, std::string_view choice, GridEffects& fx)
{
    c[Slot::GeneralInterface] = std::string(choice);
    fx.setValue(19, choice == kRs232 ? std::string(kRs485) : std::string(kRs232));
}

// Ports of the serially configured gateways: the field of the port's own protocol group.
bool storeSubnetChoice(CommitContext& ctx, CONFIG& c, int row, std::string_view choice, GridEffects& fx)
{
    const std::string protocol = c[Slot::Protocol];
    if (auto slot = lineSlot(protocol, row)) {
        c[*slot] = std::string(choice);
        return true;
    }
    const bool master = protocol == kModbusMaster;
    const bool general = protocol == kGeneralMode;
    switch (row) {
    case 6:
        if (master || protocol == kModbusSlave) {
            c[master ? Slot::MasterTransferMode : Slot::SlaveTransferMode] = std::string(choice);
            return true;
        }
        return false;
    case 9:
        if (!master)
            return false;
        storeOutputMode(ctx, c, choice, fx);
        return true;
    case 12:
        if (master) {
            // DeviceType 3 sends GeneralInterface as the line interface of every protocol.
            if (ctx.state.model.deviceType == 3)
                c[Slot::GeneralInterface] = std::string(choice);
            else
                c[Slot::MasterInterface] = std::string(choice);
            return true;
        }
        if (general) {
            c[Slot::GeneralFrameEnd] = std::string(choice);
            return true;
        }
        return false;
    case 15:
    case 17:
        if (!general)
            return false;
        c[row == 15 ? Slot::GeneralOption1 : Slot::GeneralOption2] = std::string(choice);
        return true;
    case 18:
        if (general || (protocol == kModbusSlave && ctx.state.model.deviceType == 3)) {
            storeGeneralInterface(c, choice, fx);
            return true;
        }
        return false;
    default: return false;
    }
}

bool storePortChoice(CommitContext& ctx, const CellTarget& target, int row, std::string_view choice,
                     ChoiceCommit commit, GridEffects& fx)
{
    CONFIG& c = ctx.state.store().ports[target.port];
    if (row == 0)
        return false;
    if (ctx.state.model.isSerialGateway())
        return storeSubnetChoice(ctx, c, row, choice, fx);

    const bool selection = commit == ChoiceCommit::Selection;
    const std::string protocol = c[Slot::Protocol];
    const std::string chosen(choice);
    if (auto slot = lineSlot(protocol, row)) {
        c[*slot] = chosen;
        return true;
    }
    const bool tcp = protocol == kTcpMaster || protocol == kTcpSlave;
    // The Modbus TCP group's slot of a row of the Ethernet port.
    const auto tcpSlot = [&](int r) {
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
            fx.shadeRows({2, 3, 4}, choice != kStaticIp);
            return true;
        }
        return false;
    case 6:
        if (protocol == kModbusMaster || protocol == kModbusSlave) {
            c[protocol == kModbusMaster ? Slot::MasterTransferMode : Slot::SlaveTransferMode] = chosen;
            return true;
        }
        return false;
    case 7: {
        if (protocol != kTcpSlave)
            return false;
        std::string& check = c[tcpSlot(7)];
        if (selection) {
            check = chosen;
            if (choice != kOn) {
                fx.setValue(8, "1");  // shown only; the stored identifier stays
                fx.shade(8, true);
            } else {
                fx.setValue(8, c[tcpSlot(8)]);
                fx.shade(8, false);
            }
            return true;
        }
        if (check != kOn && check != kOff)
            return false;
        const bool wasOn = check == kOn;
        check = chosen;
        fx.shade(8, !wasOn);
        return true;
    }
    case 9: storeOutputMode(ctx, c, choice, fx); return true;
    case 11:
        if (selection && tcp) {
            c[tcpSlot(11)] = chosen;
            return true;
        }
        return false;
    case 12: c[Slot::MasterInterface] = chosen; return true;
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
    if (target.number < 1 || target.number > c.nodesInUse())
        return false;
    NodeEntry& node = c.nodes[target.number - 1];
    const NodeRowLayout layout = nodeRowLayout(target);
    const bool stored = row == layout.status;
    if (stored)
        node.statusEnabled = std::string(choice);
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
    for (size_t i = 0; i + 1 < roots.size(); ++i)
        if (roots[i] == root)
            return roots[i + 1];
    return kNoItem;
}

void removeChildren(ConfigTree& tree, ItemId item)
{
    const std::vector<ItemId> children = tree.children(item);
    for (ItemId child : children)
        tree.removeItem(child);
}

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
    const std::string previous = c[Slot::Protocol];
    c[Slot::Protocol] = std::string(choice);
    const ItemId port = ctx.click.clickedItem;

    if (choice == kTcpMaster) {
        state.flags.tcpSlaveActive = false;
        if (state.model.modelVariant == 1 && ctx.tree.label(rootAfter(ctx.tree, port)) != kRootSerial)
            ctx.tree.insertPortRoot(1, std::string(kRootSerial));
        state.flags.canAddNode = true;
        fx.reload();
        return true;
    }
    if (choice != kTcpSlave)
        return true;

    const std::string_view question =
        state.model.modelVariant == 1 ? kTcpSlaveQuestionWithSerial : kTcpSlaveQuestion;
    if (!ctx.prompter.askOkCancel(std::string(question), {}, PromptIcon::None)) {
        // Declined: the port keeps the protocol it had (a port that was a master stays one).
        c[Slot::Protocol] = previous == kTcpSlave ? std::string(kTcpSlave) : std::string(kTcpMaster);
        state.flags.tcpSlaveActive = c[Slot::Protocol] == kTcpSlave;
        state.flags.canAddNode = !state.flags.tcpSlaveActive;
        fx.reload();
        return false;
    }
    state.flags.tcpSlaveActive = true;
    removeChildren(ctx.tree, port);
    const ItemId next = rootAfter(ctx.tree, port);
    if (ctx.tree.label(next) == kRootSerial)
        ctx.tree.removeItem(next);
    clearAllNodesAndCommands(state.store());
    c[Slot::Protocol] = std::string(kTcpSlave);
    state.flags.canAddNode = false;
    fx.reload();
    return true;
}

// A serial subnet's protocol: only a Modbus master shows nodes, so a change to or from it shows
// or hides the port's nodes (they stay in the store).
void switchSubnetProtocol(CommitContext& ctx, const CellTarget& target, std::string_view choice, GridEffects& fx)
{
    State& state = ctx.state;
    CONFIG& c = state.store().ports[target.port];
    const bool wasMaster = c[Slot::Protocol] == kModbusMaster;
    c[Slot::Protocol] = std::string(choice);
    const bool master = choice == kModbusMaster;
    const ItemId root = ctx.click.clickedItem;
    if (wasMaster != master) {
        removeChildren(ctx.tree, root);
        if (master)
            ctx.tree.fillPort(state.store(), target.port, root);
    }
    state.flags.canAddNode = master;
    if (master)
        ctx.pulseRowEditable = c[Slot::MasterOutputMode] == kPulseOutput;
    fx.reload();
}

}  // namespace

bool storeChoice(CommitContext& ctx, std::string_view choice, ChoiceCommit commit, GridEffects& fx)
{
    if (ctx.click.clickedColumn != 1)
        return false;
    const CellTarget target = ctx.target();
    const int row = ctx.click.clickedRow;
    switch (target.kind) {
    case ItemKind::Fieldbus:
        if (const FieldbusRow* r = fieldbusRow(row)) {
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
    if (target.kind != ItemKind::Port || ctx.click.clickedRow != 0 || ctx.click.clickedColumn != 1)
        return true;
    const ModelState& model = ctx.state.model;
    if (model.isSerialGateway()) {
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
