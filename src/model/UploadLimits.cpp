/*
 * Cuts a configuration down to what would be left of it after being sent over one link and read
 * back. forgetUncarried builds a default configuration for the same model, then runs the steps of
 * uncarriedParts that list the link, in table order, each overwriting values of the state in
 * place. Whether a port, a slot or a fieldbus value survives is decided by portCarried,
 * slotCarried and fieldbusCarried from the link, the model and, for slots, the texts the port
 * holds at that moment. The remaining steps cover values that are changed on the way or survive
 * only under a condition, and rebuild the nodes from the commands.
 */
#include "UploadLimits.h"

#include "State.h"
#include "StoreTexts.h"

#include <algorithm>
#include <initializer_list>

namespace tk880 {

namespace {

using L = LinkKind;

// The two links whose port 0 holds Modbus TCP settings and whose nodes there have a server
// address. EtherNetIp is not one of them: it carries neither nodes nor commands.
bool isEthernetImage(LinkKind link)
{
    return link == L::EthernetFixed || link == L::EthernetCompact;
}

// Ports whose settings, nodes and commands travel on the link.
bool portCarried(const State& state, LinkKind link, int port)
{
    switch (link) {
    // With four subnets all ports travel; on other models port 0 alone does.
    case L::Serial: return state.model.hasFourSubnets() || port == 0;
    case L::EthernetFixed: return port == 0 || port == 1;
    case L::EthernetCompact: return port == 0;
    case L::EtherNetIp: return false;  // only some slots of port 0, below
    }
    return false;
}

bool among(Slot s, std::initializer_list<Slot> slots)
{
    return std::find(slots.begin(), slots.end(), s) != slots.end();
}

// The port slots the link carries back.
bool slotCarried(const State& state, LinkKind link, int port, Slot s)
{
    // The answer depends on the protocol the port holds now, so a step that corrects the protocol
    // has to run before the slots are judged.
    const CONFIG& c = state.store().ports[static_cast<size_t>(port)];
    const std::string& protocol = c[Slot::Protocol];
    // Must come before the portCarried test, which answers false for this link on all ports and
    // would drop these slots as well.
    if (link == L::EtherNetIp) {
        if (port != 0)
            return false;
        return among(s, {Slot::EipIpMode, Slot::EipIp, Slot::EipMask, Slot::EipGateway, Slot::EipDns1,
                         Slot::EipDns2, Slot::EipInput102, Slot::EipOutput101, Slot::EipInput112,
                         Slot::EipOutput111, Slot::EipInput122, Slot::EipOutput121, Slot::EipNetStatus,
                         Slot::EipByteSwap});
    }
    if (!portCarried(state, link, port))
        return false;
    // Port 0 has one list for the TCP slave; any other protocol text falls to the master's list.
    // Both lists are wider than what survives: unitIdentifiers and firmwareSlots take single slots
    // back under their own conditions.
    if (isEthernetImage(link) && port == 0) {
        if (protocol == text::kTcpSlave)
            return among(s, {Slot::Protocol, Slot::TcpSlaveIpMode, Slot::TcpSlaveIp, Slot::TcpSlaveMask,
                             Slot::TcpSlaveGateway, Slot::TcpSlaveDns1, Slot::TcpSlaveDns2,
                             Slot::TcpSlaveCheckUnitId, Slot::TcpSlaveUnitId, Slot::TcpSlaveNetStatus,
                             Slot::TcpSlaveResponseTimeout, Slot::TcpSlavePollDelay, Slot::TcpSlaveOutputMode,
                             Slot::TcpSlaveScanRatio, Slot::ReadFunctionCode, Slot::ReadOnlyStart,
                             Slot::ReadWriteStart});
        return among(s, {Slot::Protocol, Slot::TcpMasterIpMode, Slot::TcpMasterIp, Slot::TcpMasterMask,
                         Slot::TcpMasterGateway, Slot::TcpMasterDns1, Slot::TcpMasterDns2,
                         Slot::TcpMasterCheckUnitId, Slot::TcpMasterUnitId, Slot::TcpMasterResponseTimeout,
                         Slot::TcpMasterPollDelay, Slot::TcpMasterOutputMode, Slot::TcpMasterScanRatio});
    }
    // Reached for port 1 of the fixed image alone, since the compact one carries just port 0.
    // Protocol, transfer mode and pulse time are in the list although the image lacks them,
    // because fixedSerialPort has already set them.
    if (isEthernetImage(link)) {
        return among(s, {Slot::Protocol, Slot::MasterTransferMode, Slot::MasterPulseTime,
                         Slot::MasterInterface, Slot::MasterBaud, Slot::MasterDataBits, Slot::MasterParity,
                         Slot::MasterStopBits, Slot::MasterResponseTimeout, Slot::MasterPollDelay,
                         Slot::MasterOutputMode, Slot::MasterScanRatio});
    }
    // The serial parameter block: the settings of the port's own protocol; the long form of
    // DeviceType 3 adds the line interface and port 0's extra option.
    const bool longForm = state.model.deviceType == 3;
    // Settled before the protocol lists below, none of which names these two slots; further down
    // they would come out as not carried.
    if (longForm && among(s, {Slot::GeneralInterface, Slot::GeneralInterfaceOther}))
        return protocol != text::kCustomProtocol;
    // Answered for all protocols here, so the lists below need not mention it.
    if (s == Slot::FieldbusExtraOption)
        return longForm && port == 0;
    // The protocol itself travels whatever its value, since it tells which of the lists below
    // applies.
    if (s == Slot::Protocol)
        return true;
    if (protocol == text::kModbusSlave)
        return among(s, {Slot::SlaveBaud, Slot::SlaveDataBits, Slot::SlaveParity, Slot::SlaveStopBits,
                         Slot::SlaveAddress, Slot::SlaveTransferMode});
    if (protocol == text::kCustomProtocol)
        return among(s, {Slot::CustomBaud, Slot::CustomDataBits, Slot::CustomParity, Slot::CustomStopBits});
    if (protocol == text::kGeneralMode)
        return among(s, {Slot::GeneralBaud, Slot::GeneralDataBits, Slot::GeneralParity, Slot::GeneralStopBits,
                         Slot::GeneralFrameEnd, Slot::GeneralFrameTimeout, Slot::GeneralFrameLength,
                         Slot::GeneralOption1, Slot::GeneralOption1Value, Slot::GeneralOption2});
    // The pulse time counts while the output mode is pulse output; in any other mode it falls back
    // to its default.
    if (s == Slot::MasterPulseTime)
        return c[Slot::MasterOutputMode] == text::kPulseOutput;
    // What is left is the Modbus master. unknownSerialProtocol has turned unknown texts into it by
    // the time forgetSlots asks.
    return among(s, {Slot::MasterBaud, Slot::MasterDataBits, Slot::MasterParity, Slot::MasterStopBits,
                     Slot::MasterTransferMode, Slot::MasterResponseTimeout, Slot::MasterPollDelay,
                     Slot::MasterOutputMode, Slot::MasterScanRatio});
}

// Tells whether one fieldbus value comes back. Unlike the slots, this depends on the link and
// device type alone, not on what the configuration holds.
bool fieldbusCarried(const State& state, LinkKind link, FieldbusField f)
{
    const int type = state.model.deviceType;
    switch (link) {
    case L::Serial:
        // Device type 0 brings back all values but the double-error clear; types 1 and 3 bring
        // back the bus type and the two data lengths; other types bring back nothing.
        if (type == 0)
            return f != FieldbusField::DoubleErrorClear;
        if (type == 1 || type == 3)
            return f == FieldbusField::BusType || f == FieldbusField::InputBytes ||
                   f == FieldbusField::OutputBytes;
        return false;
    case L::EthernetFixed:
    // Both Ethernet images lack the bus address and baud rate but do carry the double-error clear,
    // the reverse of device type 0 on the serial link.
    case L::EthernetCompact: return f != FieldbusField::BusAddress && f != FieldbusField::BusBaud;
    case L::EtherNetIp: return false;
    }
    return false;
}

void forgetFieldbus(State& state, const State& defaults, LinkKind link)
{
    for (int i = 0; i < kFieldbusFieldCount; ++i) {
        // Relies on the enumerators running from 0 without gaps up to kFieldbusFieldCount.
        const auto f = static_cast<FieldbusField>(i);
        if (!fieldbusCarried(state, link, f))
            state.store().fieldbus[f] = defaults.store().fieldbus[f];
    }
}

// Puts the slots that slotCarried rejects back to the default of the same port. The two reserved
// slots are in none of its lists, so they are reset on all links.
void forgetSlots(State& state, const State& defaults, LinkKind link)
{
    for (int p = 0; p < kPortCount; ++p) {
        // Decide on the port as it is, then change it.
        std::array<bool, kSlotCount> carried{};
        // slotCarried reads Protocol and MasterOutputMode from the very port written below; with
        // all answers taken first, the result cannot depend on the order of the slots.
        for (int i = 0; i < kSlotCount; ++i)
            carried[static_cast<size_t>(i)] = slotCarried(state, link, p, static_cast<Slot>(i));
        CONFIG& c = state.store().ports[static_cast<size_t>(p)];
        for (int i = 0; i < kSlotCount; ++i)
            if (!carried[static_cast<size_t>(i)])
                c.slots[static_cast<size_t>(i)] =
                    defaults.store().ports[static_cast<size_t>(p)].slots[static_cast<size_t>(i)];
    }
}

// The node and command tables of ports that are not on the link at all.
void forgetTables(State& state, const State& defaults, LinkKind link)
{
    for (int p = 0; p < kPortCount; ++p) {
        // On EtherNetIp no port passes this test, so all tables go back to their defaults.
        if (portCarried(state, link, p))
            continue;
        CONFIG& c = state.store().ports[static_cast<size_t>(p)];
        const CONFIG& d = defaults.store().ports[static_cast<size_t>(p)];
        // Counts and tables are replaced together, so a count always matches the entries it
        // covers.
        c.nodeCount = d.nodeCount;
        c.commandCount = d.commandCount;
        c.nodes = d.nodes;
        c.commands = d.commands;
    }
}

// The links carry commands only: an upload makes one node per distinct owner, in the order the
// commands first name them. Nodes no command names are lost.
void rebuildNodes(State& state, const State& defaults, LinkKind link)
{
    for (int p = 0; p < kPortCount; ++p) {
        if (!portCarried(state, link, p))
            continue;
        CONFIG& c = state.store().ports[static_cast<size_t>(p)];
        // On the Ethernet port two servers may use the same slave address, so a node there is
        // known by address and server IP together; elsewhere the address is enough.
        const bool byServer = isEthernetImage(link) && p == 0;
        // Finds the node that has the command's address in the table as it was before the rebuild.
        // The first match wins; null means no node had it.
        const auto owner = [&](const CommandEntry& command) -> const NodeEntry* {
            for (int i = 0; i < c.nodesInUse(); ++i) {
                const NodeEntry& n = c.nodes[static_cast<size_t>(i)];
                if (n.address == command.nodeAddress && (!byServer || n.serverIp == command.nodeIp))
                    return &n;
            }
            return nullptr;
        };
        // Built apart from c.nodes because owner still searches the old table, and started from
        // the defaults so that entries past the new count hold default values.
        std::array<NodeEntry, kMaxNodes> nodes = defaults.store().ports[static_cast<size_t>(p)].nodes;
        int count = 0;
        // Commands with addresses 3, 1, 3 give node 1 with address 3 and node 2 with address 1;
        // the commands then hold node numbers 1, 2, 1.
        for (int j = 0; j < c.commandsInUse(); ++j) {
            CommandEntry& command = c.commands[static_cast<size_t>(j)];
            // Node numbers start at 1, so 0 means that no node has been found yet.
            int number = 0;
            for (int i = 0; i < count && !number; ++i)
                if (nodes[static_cast<size_t>(i)].address == command.nodeAddress &&
                    (!byServer || nodes[static_cast<size_t>(i)].serverIp == command.nodeIp))
                    number = i + 1;
            // When the table is full, a command with yet another owner gets no node and is left
            // with number 0.
            if (!number && count < kMaxNodes) {
                const NodeEntry* n = owner(command);
                NodeEntry& fresh = nodes[static_cast<size_t>(count)];
                // Takes over the old node's other settings, such as its status fields, which
                // forgetNodeStatus trims afterwards. An owner without an old node starts from the
                // default entry and gets its address from the command.
                fresh = n ? *n : defaultNodeEntry();
                fresh.address = command.nodeAddress;
                if (byServer)
                    fresh.serverIp = command.nodeIp;
                number = ++count;
            }
            command.nodeNumber = number;
        }
        // Stored once all commands are done, because the owner lookups above read the old nodes
        // and their count.
        c.nodes = nodes;
        c.nodeCount = count;
    }
}

// The serial frames know four protocols; any other text (the new project's port 0 holds the
// Ethernet master's) is sent, and so comes back, as the Modbus master.
void unknownSerialProtocol(State& state, const State&, LinkKind)
{
    // Runs over all ports, including those not on the link; forgetSlots later returns these to
    // their defaults.
    for (CONFIG& c : state.store().ports) {
        std::string& protocol = c[Slot::Protocol];
        if (std::find(text::kSerialProtocols.begin(), text::kSerialProtocols.end(), protocol) ==
            text::kSerialProtocols.end())
            protocol = std::string(text::kModbusMaster);
    }
}

// Takes the defaults of the same port number, since a default can differ between ports: a new
// project's port 0 holds another protocol than a serial port.
void resetSlots(State& state, const State& defaults, int port, std::initializer_list<Slot> slots)
{
    CONFIG& c = state.store().ports[static_cast<size_t>(port)];
    for (Slot s : slots)
        c[s] = defaults.store().ports[static_cast<size_t>(port)][s];
}

// The serial port of the fixed image is always a Modbus master in RTU, without a pulse time.
void fixedSerialPort(State& state, const State& defaults, LinkKind)
{
    // Port 1 is the serial port of this image. Its defaults supply the values, so they must stay
    // those of an RTU Modbus master with the pulse time unset.
    resetSlots(state, defaults, 1, {Slot::Protocol, Slot::MasterTransferMode, Slot::MasterPulseTime});
}

// For the slave the check setting itself survives, and the identifier survives with it while the
// check is on. With any other protocol on port 0 both master slots go back to their defaults,
// whatever they hold.
void unitIdentifiers(State& state, const State& defaults, LinkKind)
{
    const CONFIG& c = state.store().ports[0];
    if (c[Slot::Protocol] == text::kTcpSlave) {
        if (c[Slot::TcpSlaveCheckUnitId] != text::kOn)
            resetSlots(state, defaults, 0, {Slot::TcpSlaveUnitId});
    } else {
        resetSlots(state, defaults, 0, {Slot::TcpMasterCheckUnitId, Slot::TcpMasterUnitId});
    }
}

// Each image has room for what its firmware takes.
void firmwareSlots(State& state, const State& defaults, LinkKind link)
{
    if (state.store().ports[0][Slot::Protocol] != text::kTcpSlave)
        return;
    // The two images lose different things: the compact one the scan ratio, the fixed one the read
    // function code and both start addresses. The else branch means the fixed image, as the table
    // runs this step for the Ethernet links alone.
    if (link == L::EthernetCompact)
        resetSlots(state, defaults, 0, {Slot::TcpSlaveScanRatio});
    else
        resetSlots(state, defaults, 0, {Slot::ReadFunctionCode, Slot::ReadOnlyStart, Slot::ReadWriteStart});
}

// The IP mode and the DNS slots are kept in all modes; address, mask and gateway survive with a
// static configuration.
void eipAddresses(State& state, const State& defaults, LinkKind)
{
    if (state.store().ports[0][Slot::EipIpMode] != text::kStaticIp)
        resetSlots(state, defaults, 0, {Slot::EipIp, Slot::EipMask, Slot::EipGateway});
}

// Listed before rebuildNodes, so the nodes it copies already carry the default name.
void forgetNodeNames(State& state, const State&, LinkKind)
{
    for (CONFIG& c : state.store().ports)
        for (int i = 0; i < c.nodesInUse(); ++i)
            c.nodes[static_cast<size_t>(i)].name = defaultNodeEntry().name;
}

// Works on the rebuilt nodes. On Ethernet the status address and bit survive while the status is
// on; on the serial link all three status fields are lost.
void forgetNodeStatus(State& state, const State&, LinkKind link)
{
    const NodeEntry d = defaultNodeEntry();
    for (int p = 0; p < kPortCount; ++p) {
        CONFIG& c = state.store().ports[static_cast<size_t>(p)];
        for (int i = 0; i < c.nodesInUse(); ++i) {
            NodeEntry& n = c.nodes[static_cast<size_t>(i)];
            // Off, the status address and bit are not in use: an unset one travels as 0.
            if (link != L::Serial && n.statusEnabled != text::kOn) {
                n.statusAddress = d.statusAddress;
                n.statusBit = d.statusBit;
            }
            if (link == L::Serial) {
                n.statusEnabled = d.statusEnabled;
                n.statusAddress = d.statusAddress;
                n.statusBit = d.statusBit;
            }
            // A server address has a meaning on port 0 of the Ethernet links alone, where
            // rebuildNodes uses it to tell nodes apart.
            if (link == L::Serial || p != 0)
                n.serverIp = d.serverIp;
        }
    }
}

// The byte count and check type are lost on all links that carry commands. The server address
// stays on port 0 of the Ethernet links, where it is half of the key to the command's node.
void forgetCommandFields(State& state, const State&, LinkKind link)
{
    const CommandEntry d = defaultCommandEntry();
    for (int p = 0; p < kPortCount; ++p) {
        CONFIG& c = state.store().ports[static_cast<size_t>(p)];
        for (int j = 0; j < c.commandsInUse(); ++j) {
            CommandEntry& command = c.commands[static_cast<size_t>(j)];
            command.byteCount = d.byteCount;
            command.checkType = d.checkType;
            if (link == L::Serial || p != 0)
                command.nodeIp = d.nodeIp;
        }
    }
}

}  // namespace

// Each row names its links, what is lost, what comes back instead, and the step that applies it.
// Rows run from top to bottom, each on the state the rows above have left, so a new row's place
// matters: unknownSerialProtocol, for one, stands ahead of forgetSlots, which judges slots by the
// protocol.
const std::vector<UncarriedPart>& uncarriedParts()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<UncarriedPart> parts = {
        {{L::Serial},
         "a port protocol the serial link does not know (the new project's \"Modbus TCP主站\")",
         "the \"Modbus主站\" it is sent as",
         unknownSerialProtocol},
        {{L::Serial, L::EthernetFixed, L::EthernetCompact},
         "node names",
         "a node is named after its address (节点-3, 节点-192.168.0.20-1)",
         forgetNodeNames},
        {{L::Serial, L::EthernetFixed, L::EthernetCompact},
         "nodes without commands, and the order of nodes",
         "one node per distinct slave (and server address on the Ethernet port), in the order the commands "
         "first name them",
         rebuildNodes},
        {{L::Serial, L::EthernetFixed, L::EthernetCompact},
         "a node's status, status address and bit on a serial link; the status address and bit of a node "
         "whose status is off on the Ethernet ones",
         "status off and no status address; on Ethernet an unset address or bit comes back as 0",
         forgetNodeStatus},
        {{L::Serial, L::EthernetFixed, L::EthernetCompact},
         "a command's byte count and check type",
         "the byte count follows from the function code and data count; the check type is the default",
         forgetCommandFields},
        {{L::EthernetFixed},
         "the protocol, transfer mode and pulse time of the KVS-600QT's serial port",
         "the image carries none of them: a Modbus master in RTU, the pulse time unset",
         fixedSerialPort},
        {{L::EthernetFixed, L::EthernetCompact},
         "the Modbus TCP master's unit-identifier check and identifier; the slave's identifier while its "
         "check is off",
         "the defaults: the master's are sent but not read back, the slave's is sent as 255",
         unitIdentifiers},
        {{L::EthernetFixed, L::EthernetCompact},
         "the slave's read function code and register start addresses on the fixed image, its scan ratio "
         "on the compact one",
         "the defaults: each image has room only for what its firmware takes",
         firmwareSlots},
        {{L::EtherNetIp},
         "the EtherNet/IP address, mask and gateway while the IP mode is not static",
         "the factory addresses are sent in their place",
         eipAddresses},
        {{L::Serial, L::EthernetFixed, L::EthernetCompact, L::EtherNetIp},
         "settings of protocols other than the port's own, and of ports the link does not serve",
         "the defaults; an unreported serial port reads as a Modbus master at 300 bit/s",
         forgetSlots},
        {{L::Serial, L::EthernetFixed, L::EthernetCompact, L::EtherNetIp},
         "nodes and commands of ports the link does not serve",
         "none",
         forgetTables},
        {{L::Serial, L::EthernetFixed, L::EthernetCompact, L::EtherNetIp},
         "fieldbus values the link does not carry (the address and baud rate on the Ethernet gateways, the "
         "double-error clear on the serial ones, everything on the four-subnet gateway and KVS-600EN)",
         "the defaults",
         forgetFieldbus},
    };
    return parts;
}

// Changes the store of the given state in place, without setting Modified or telling the
// listeners; that is left to the caller.
void forgetUncarried(State& state, LinkKind link)
{
    State defaults;
    // The model has to be set before the reset, which takes it as input. The flags passed are
    // those of the temporary state, so the caller's flags are not involved.
    defaults.model = state.model;
    defaults.store().reset(defaults.model, defaults.flags);
    for (const UncarriedPart& part : uncarriedParts())
        if (std::find(part.links.begin(), part.links.end(), link) != part.links.end())
            part.forget(state, defaults, link);
}

}  // namespace tk880
