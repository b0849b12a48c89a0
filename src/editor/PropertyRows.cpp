/*
 * Builds the grid's rows from the state: gridKindOf sorts a tree item into a kind, and
 * propertyRows sends a selection of that kind to the builder that walks the matching table of
 * RowTables. The builders leave the state alone and return a fresh grid. refreshCommand is the one
 * function here that writes to the store, and it has to run before commandRows for the derived
 * texts to be current. A row's position in its table is its grid row, so rows that are skipped
 * still count.
 */
#include "PropertyRows.h"

#include "RowTables.h"
#include "TreeLabels.h"

#include "model/State.h"
#include "model/StoreTexts.h"

#include <algorithm>

namespace tk880 {

using namespace text;

namespace {

// An address row follows the IP mode: editable for a static address, grey when BOOTP or DHCP
// assigns it. Any other text keeps the default.
void shadeAddressRow(GridContent& grid, int row, std::string_view ipMode)
{
    if (ipMode != kStaticIp && !isOneOf(ipMode, {kBootp, kDhcp}))
        return;
    grid.setValueGrey(row, ipMode != kStaticIp);
}

bool validPort(int port)
{
    return port >= 0 && port < kPortCount;
}

}  // namespace

std::string unsetAsEmpty(std::string_view stored)
{
    // Compares the exact text: "-1" becomes empty, while "0" and an empty text come back as they
    // are.
    return stored == "-1" ? std::string() : std::string(stored);
}

std::string mapAddressDisplay(std::string_view stored)
{
    if (stored.empty() || stored == "-1")
        return {};
    // A stored 1F0 is shown as 1F0H; without the test above an unset address would read -1H.
    return withHexSuffix(stored);
}

GridKind gridKindOf(const ItemRef& item)
{
    switch (item.kind) {
    case ItemKind::Fieldbus: return GridKind::Fieldbus;
    case ItemKind::Port:
        // Ports are tested against the Ethernet root and nodes against the serial root, so under a
        // root that is neither, a port counts as serial and its node as a network node.
        return item.rootLabel == kRootEthernet ? GridKind::EthernetPort : GridKind::SerialPort;
    case ItemKind::Node: return item.rootLabel == kRootSerial ? GridKind::SerialNode : GridKind::NetworkNode;
    case ItemKind::Command: return GridKind::Command;
    case ItemKind::None: break;
    }
    return GridKind::None;
}

GridContent fieldbusRows(const State& state)
{
    GridContent grid;
    int row = 0;
    for (const FieldbusRow& r : fieldbusTable()) {
        if (appliesTo(r.shown, state.model)) {
            const std::string& text = state.store().fieldbus[r.field];
            // A fixed text in the table hides whatever the store holds for the field.
            grid.setRow(row, std::string(r.caption), r.fixedText.empty() ? text : std::string(r.fixedText));
            grid.setValueGrey(row, r.grey);
        }
        // Counts rows that were not shown too, so the grid row still finds its entry through
        // fieldbusRow.
        ++row;
    }
    return grid;
}

GridContent ethernetPortRows(const State& state, int port)
{
    GridContent grid;
    if (!validPort(port))
        return grid;
    const CONFIG& c = state.store().ports[port];
    const std::string& protocol = c[Slot::Protocol];

    if (protocol == kTcpMaster || protocol == kTcpSlave) {
        const bool master = protocol == kTcpMaster;
        // Master and slave keep separate settings in the port, so the IP mode has to come from the
        // side in use.
        const std::string& ipMode = c[master ? Slot::TcpMasterIpMode : Slot::TcpSlaveIpMode];
        int row = 0;
        for (const TcpPortRow& r : tcpPortRows()) {
            const std::optional<Slot> slot = master ? r.masterSlot : r.slaveSlot;
            // A row without a slot on this side stays blank but keeps its place: for a master the
            // network status row, row 13, is empty.
            if (slot && (!r.kv610qtOnly || state.model.isKv610qt())) {
                grid.setRow(row, std::string(r.caption), c[*slot]);
                switch (master ? r.masterEdit : r.slaveEdit) {
                case RowEdit::Never: grid.setValueGrey(row, true); break;
                case RowEdit::StaticIp: shadeAddressRow(grid, row, ipMode); break;
                case RowEdit::CheckUnitIdOn: {
                    const std::string& check = c[Slot::TcpSlaveCheckUnitId];
                    // Any other text leaves the cell at its default shade.
                    if (check == kOn || check == kOff)
                        grid.setValueGrey(row, check == kOff);
                    break;
                }
                case RowEdit::Always:
                case RowEdit::Kv610qt: break;
                }
            }
            ++row;
        }
        return grid;
    }

    if (protocol == kEipSlave) {
        // Here any text but the static mode greys the address rows, unlike shadeAddressRow, which
        // ignores unknown modes.
        const bool staticIp = c[Slot::EipIpMode] == kStaticIp;
        int row = 0;
        for (const EipPortRow& r : eipPortRows()) {
            grid.setRow(row, std::string(r.caption), c[r.slot]);
            grid.setValueGrey(row, r.alwaysGrey || (r.greyUnlessStaticIp && !staticIp));
            ++row;
        }
    }
    return grid;
}

GridContent serialPortRows(const State& state, int port)
{
    GridContent grid;
    if (!validPort(port))
        return grid;
    const CONFIG& c = state.store().ports[port];

    // Captions are written on their own because the table has 13 while a layout may have fewer
    // rows, such as 1 for an unknown protocol, or as many as 20.
    int captionRow = 0;
    for (const SerialPortRow& r : serialPortTable())
        grid.setCaption(captionRow++, std::string(r.caption));

    int row = 0;
    for (const SerialRow& r : serialLayout(state.model, c[Slot::Protocol]).rows) {
        if (r.slot) {
            const std::string& stored = c[*r.slot];
            switch (r.show) {
            case SerialShow::Stored: grid.setValue(row, stored); break;
            case SerialShow::UnsetAsEmpty: grid.setValue(row, unsetAsEmpty(stored)); break;
            case SerialShow::OtherInterface: grid.setValue(row, std::string(otherInterface(stored))); break;
            }
        }
        switch (r.shade) {
        case SerialShade::White: break;
        case SerialShade::Grey: grid.setValueGrey(row, true); break;
        case SerialShade::UnlessPulseOutput: grid.setValueGrey(row, !pulseOutput(c)); break;
        }
        ++row;
    }
    return grid;
}

bool pulseRowEditable(const State& state, int port)
{
    // The range test comes first, since the port is used as an index; an unknown port is not
    // editable.
    return validPort(port) && pulseOutput(state.store().ports[port]);
}

namespace {

GridContent nodeRows(const State& state, int port, int nodeNumber, const std::vector<NodeRow>& rows)
{
    GridContent grid;
    // The upper bound is kMaxNodes, not the nodes in use, so a free slot is shown with whatever it
    // stores.
    if (!validPort(port) || nodeNumber < 1 || nodeNumber > kMaxNodes)
        return grid;
    const NodeEntry& node = state.store().ports[port].nodes[nodeNumber - 1];
    int row = 0;
    for (const NodeRow& r : rows) {
        const std::string& text = nodeFieldText(node, r.field);
        grid.setRow(row, std::string(r.caption), r.field == NodeField::Address ? unsetAsEmpty(text) : text);
        // The mapping address and bit are grey until the device status of the same node is on.
        if (statusMappingField(r.field))
            grid.setValueGrey(row, !statusMappingOn(node));
        ++row;
    }
    return grid;
}

}  // namespace

GridContent networkNodeRows(const State& state, int port, int nodeNumber)
{
    return nodeRows(state, port, nodeNumber, networkNodeTable());
}

GridContent serialNodeRows(const State& state, int port, int nodeNumber)
{
    return nodeRows(state, port, nodeNumber, serialNodeTable());
}

void refreshCommand(ConfigStore& store, int port, int commandNumber)
{
    if (!validPort(port) || commandNumber < 1 || commandNumber > kMaxCommands)
        return;
    CONFIG& c = store.ports[port];
    CommandEntry& command = c.commands[commandNumber - 1];
    // A node number outside the port's nodes (only a damaged file holds one) names no address.
    if (command.nodeNumber >= 1 && command.nodeNumber <= c.nodesInUse())
        command.nodeAddress = c.nodes[command.nodeNumber - 1].address;
    // Any other mode, an empty text included, leaves the check type as it was.
    const std::string& mode = c[Slot::MasterTransferMode];
    if (mode == kRtu)
        command.checkType = kCrc;
    else if (mode == kAscii)
        command.checkType = kLrc;
}

GridContent commandRows(const State& state, int port, int commandNumber)
{
    GridContent grid;
    if (!validPort(port) || commandNumber < 1 || commandNumber > kMaxCommands)
        return grid;
    const CommandEntry& command = state.store().ports[port].commands[commandNumber - 1];
    const std::string& fc = command.functionCode;
    const bool type3 = state.model.isProfibusSerialGateway();

    int row = 0;
    for (const CommandRow& r : commandTable()) {
        const std::string& stored = commandFieldText(command, r.field);
        std::string value;
        switch (r.field) {
        case CommandField::FunctionCode:
        case CommandField::CheckType:
        case CommandField::ScanMode: value = stored; break;
        case CommandField::MapAddress: value = mapAddressDisplay(stored); break;
        case CommandField::ByteSwap:
            // For a function code with a fixed swap the stored text is passed over, not changed:
            // code 1 shows kNoSwap, or kWholeWord on a Profibus serial gateway, and code 3 shows
            // what is stored.
            value = fixedByteSwap(state.model, fc) ? std::string(type3 ? kWholeWord : kNoSwap) : stored;
            break;
        default: value = unsetAsEmpty(stored); break;
        }
        const bool wordMapping = r.field == CommandField::ByteSwap && type3;
        grid.setRow(row, std::string(wordMapping ? kWordMappingCaption : r.caption), std::move(value));
        // Grey follows commandRowEditable, so with code 6 the data count is grey and the register
        // start stays white.
        grid.setValueGrey(row, !commandRowEditable(r, state.model, port, fc));
        ++row;
    }
    return grid;
}

GridContent propertyRows(const State& state, const GridSelection& selection)
{
    switch (selection.kind) {
    case GridKind::Fieldbus: return fieldbusRows(state);
    case GridKind::EthernetPort: return ethernetPortRows(state, selection.port);
    case GridKind::SerialPort: return serialPortRows(state, selection.port);
    case GridKind::NetworkNode: return networkNodeRows(state, selection.port, selection.nodeNumber);
    case GridKind::SerialNode: return serialNodeRows(state, selection.port, selection.nodeNumber);
    case GridKind::Command: return commandRows(state, selection.port, selection.commandNumber);
    case GridKind::None: break;
    }
    return {};
}

}  // namespace tk880
