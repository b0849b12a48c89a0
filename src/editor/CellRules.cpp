/*
 * Answers three questions about a clicked grid cell: whether it can be edited, which fixed list it
 * opens and which help text goes with it. cellTargetOf reduces a tree item to a CellTarget;
 * cellEditable, choiceList and helpText then branch on its kind, and helpers pick the row table by
 * device type, port and protocol. The state is read and not changed, so the answers follow the
 * stored protocol, IP mode, status switch and function code at the moment of the call.
 * nodeRowLayout ties node fields to grid rows, so the editability and list code for nodes holds no
 * row numbers of its own.
 */
#include "CellRules.h"

#include "RowTables.h"
#include "TreeLabels.h"

#include "model/ChoiceFields.h"
#include "model/State.h"
#include "model/StoreTexts.h"

namespace tk880 {

using namespace text;

namespace {

using Choices = std::vector<std::string_view>;

// True for the modes in which a server hands out the address, which locks the static address rows.
// An empty or unknown text counts as not assigned and leaves those rows editable.
bool assignedAddress(std::string_view ipMode)
{
    return ipMode == kBootp || ipMode == kDhcp;
}

// Gives null for a port outside 0..kPortCount-1; callers test for that before they read a slot, a
// node or a command.
const CONFIG* portOf(const State& state, const CellTarget& target)
{
    return target.port >= 0 && target.port < kPortCount ? &state.store().ports[target.port] : nullptr;
}

// --- Choice lists.

// The shared lists live beside the row tables; they are read at call time, never copied into
// a static here, so no order of initialisation matters.
using choices::kOnOff;
const Choices kWordMappings = {kWholeWord, "高字节", "低字节"};
// The grid lists of these fields are the image's literals in the image's order.
const Choices kThreeSwaps = kByteSwapChoice.texts();
// Takes the first two entries of kThreeSwaps, so it has to stay below it: statics of one source
// file are initialised in the order they are defined.
const Choices kTwoSwaps = {kThreeSwaps[0], kThreeSwaps[1]};
const Choices kScanModes = kScanModeChoice.texts();

// A row without a list has a null pointer in its table. It becomes an empty list here, which makes
// the click open the edit box instead.
Choices listOf(const ChoiceList* list)
{
    return list ? *list : Choices{};
}

// The Ethernet port's lists follow the device type, whatever protocol the port holds.
Choices ethernetPortChoices(const ModelState& model, int row)
{
    const ChoiceList* list = nullptr;
    if (model.isKvs600en()) {
        if (const EipPortRow* r = eipPortRow(row))
            list = r->choices;
    } else if (const TcpPortRow* r = tcpPortRow(row)) {
        // Types outside the known ones keep only the protocol and IP-mode lists.
        if (model.deviceType <= 4 || row <= 1)
            list = r->kv610qtOnly && !model.isKv610qt() ? nullptr : r->choices;
    }
    // The pointer is still null for an unknown row, for a row with no list, and for a KV-610QT row
    // on another type. With device type 5, not a KVS-600EN, row 7 fails both `<= 4` and `<= 1` and
    // ends here empty, while row 1 still gets its list.
    return list ? *list : Choices{};
}

Choices portChoices(const State& state, const CellTarget& target, int row)
{
    const CONFIG* c = portOf(state, target);
    if (!c)
        return {};
    // On the serial gateways the port index does not matter: the rows come from the layout of the
    // protocol the port holds. Other devices have the Ethernet rows on port 0 and the serial rows
    // on port 1.
    if (state.model.isSerialGateway())
        return listOf(serialLayout(state.model, (*c)[Slot::Protocol]).at(row).choices);
    if (target.port == 0)
        return ethernetPortChoices(state.model, row);
    if (target.port == 1) {
        const GatewaySerialRow* r = gatewaySerialRow(row);
        return listOf(r ? r->choices : nullptr);
    }
    return {};
}

// --- Editability.

bool rowEditable(RowEdit edit, const State& state, const CONFIG& c, Slot ipModeSlot)
{
    // The cases that depend on a setting read it from the store, so a row locks or unlocks as soon
    // as that setting is stored. The final return covers a value outside the enumeration.
    switch (edit) {
    case RowEdit::Never: return false;
    case RowEdit::Always: return true;
    case RowEdit::StaticIp: return !assignedAddress(c[ipModeSlot]);
    // Needs exactly the "on" text; an empty or unknown setting keeps the unit identifier locked.
    case RowEdit::CheckUnitIdOn: return c[Slot::TcpSlaveCheckUnitId] == kOn;
    case RowEdit::Kv610qt: return state.model.isKv610qt();
    }
    return false;
}

bool serialRowEditable(SerialEdit edit, const ModelState& model, const CONFIG& c, bool pulse)
{
    switch (edit) {
    case SerialEdit::Never: return false;
    case SerialEdit::Always: return true;
    // Uses the state the grid passes in, not the stored output mode, so the caller must keep that
    // flag in step with the store.
    case SerialEdit::PulseOutput: return pulse;
    case SerialEdit::UnlessFrameByTimeout: return c[Slot::GeneralFrameEnd] != kFrameByTimeout;
    case SerialEdit::UnlessOption1Off: return c[Slot::GeneralOption1] != kOff;
    case SerialEdit::UnlessModbusTcpGateway: return !model.isModbusTcpGateway();
    }
    return false;
}

bool portRowEditable(const State& state, const CellTarget& target, int row, bool pulse)
{
    const CONFIG* c = portOf(state, target);
    if (!c)
        return false;
    const ModelState& model = state.model;
    const std::string& protocol = (*c)[Slot::Protocol];
    const SerialRow& serial = serialLayout(model, protocol).at(row);
    // Serial gateways decide by `subnetEdit`. The last line of this function reads `portEdit` from
    // the same layout row, so one table serves both families with separate flags.
    if (model.isSerialGateway())
        return serialRowEditable(serial.subnetEdit, model, *c, pulse);
    if (target.port == 1 && row == 0)
        return false;
    if (protocol == kTcpMaster || protocol == kTcpSlave) {
        const TcpPortRow* r = tcpPortRow(row);
        if (!r)
            return false;
        // The flag and the IP-mode slot must be picked by the same test: master and slave keep
        // separate IP modes, and mixing them would lock one role's address rows by the other's
        // setting.
        const bool master = protocol == kTcpMaster;
        return rowEditable(master ? r->masterEdit : r->slaveEdit, state, *c,
                           master ? Slot::TcpMasterIpMode : Slot::TcpSlaveIpMode);
    }
    if (protocol == kEipSlave) {
        const EipPortRow* r = eipPortRow(row);
        return r && r->editable;
    }
    return serialRowEditable(serial.portEdit, model, *c, pulse);
}

bool nodeRowEditable(const State& state, const CellTarget& target, int row)
{
    const CONFIG* c = portOf(state, target);
    // Numbers are 1-based, so 1..kMaxNodes maps to index 0..kMaxNodes-1. This checks the capacity
    // of the array, not how many nodes are in use.
    if (!c || target.number < 1 || target.number > kMaxNodes)
        return false;
    const NodeEntry& node = c->nodes[target.number - 1];
    const NodeRowLayout layout = nodeRowLayout(target);
    // A field that is not shown has row -1. It cannot match here, because cellEditable has already
    // refused negative rows.
    if (row == layout.address || row == layout.serverIp || row == layout.status)
        return true;
    // The two status rows lock on the exact "off" text alone; an empty switch leaves them
    // editable.
    if (row == layout.statusAddress || row == layout.statusBit)
        return node.statusEnabled != kOff;
    return false;
}

bool commandRowEditable(const State& state, const CellTarget& target, int row)
{
    const CONFIG* c = portOf(state, target);
    const CommandRow* r = commandRow(row);
    if (!c || !r || target.number < 1 || target.number > kMaxCommands)
        return false;
    // The `tk880::` prefix is needed: without it the name would resolve to this function, which
    // hides the row-table function of the same name.
    return tk880::commandRowEditable(*r, state.model, target.port,
                                     c->commands[target.number - 1].functionCode);
}

// --- Help texts.

const std::string kStatusBitHelp = "设备状态在内存映射字节的第几位\n";
const std::string kDeviceStatusHelp = "\"设备状态\"有两个选项：开启、关闭。开启时下面两个选项可用";

// The upper end shown is 0x00F3 (243) for the wide area and 0x006F (111) otherwise.
std::string statusAddressHelp(bool wide)
{
    return std::string("设备状态在模块内存中映射的地址范围\n0x0000 ～ ") + (wide ? "0x00F3" : "0x006F") +
           "\n用户也可以点击\"自动计算映射地址\"来让软件计算";
}

// Rows 0..12 of a serial port.
std::string serialPortHelp(int row)
{
    const SerialPortRow* r = serialPortRow(row);
    return r ? std::string(r->help) : std::string();
}

std::string ethernetPortHelp(const State& state, const CONFIG& c, int row)
{
    if (state.model.isKvs600en()) {
        const EipPortRow* r = eipPortRow(row);
        return r ? std::string(r->help) : std::string();
    }
    const TcpPortRow* r = tcpPortRow(row);
    if (!r)
        return {};
    // Rows marked for the KV-610QT have help only while that device runs as a Modbus TCP slave.
    // This is narrower than the test for their choice lists, which looks at the device type alone.
    const bool kvSlave = state.model.isKv610qt() && c[Slot::Protocol] == kTcpSlave;
    return r->kv610qtOnly && !kvSlave ? std::string() : std::string(r->help);
}

std::optional<std::string> nodeHelp(const State& state, const CellTarget& target, int row)
{
    const auto& rows = target.serialNodeRows ? serialNodeTable() : networkNodeTable();
    // An unknown row gives an empty string rather than no value, so a click on it clears the
    // description box instead of keeping the old text.
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return std::string();
    // Only the port-0 nodes are Modbus TCP servers, with the wider status area on KV-610QT.
    const bool ethernetIdentity = !target.serialNodeRows && target.port == 0;
    switch (rows[static_cast<size_t>(row)].field) {
    case NodeField::Address: return std::string(ethernetIdentity ? "Modbus TCP从站地址" : "Modbus从站地址");
    case NodeField::ServerIp: return std::string();
    case NodeField::Status: return kDeviceStatusHelp;
    case NodeField::StatusAddress: return statusAddressHelp(ethernetIdentity && state.model.isKv610qt());
    case NodeField::StatusBit: return kStatusBitHelp;
    }
    return std::string();
}

std::string commandDataCountHelp(const ModelState& model)
{
    // The ranges depend on the device type, and for type 4 also on modelFlag: 1 gives 122
    // registers, anything else 112. They are display text; nothing here enforces them. A type
    // without a case gives an empty text.
    switch (model.deviceType) {
    case 0:
        return "数据个数：\n  Modbus功能码（3，4，16）：寄存器个数 1～36\n"
               "  Modbus功能码（1，2，15）：开关量或线圈个数 1 ～ 400";
    case 1: return "数据个数：1～56（Modbus功能码 3，4，16）；1～400（Modbus功能码 1，2，15）";
    case 2: return "数据个数：1～127（Modbus功能码 3，4，16）；1～2000（Modbus功能码 1，2，15）";
    case 4:
        return std::string("数据个数：\n  功能码（3，4，16）：寄存器个数 1～") +
               (model.modelFlag == 1 ? "122" : "112") + "\n  功能码（1，2，15）：开关量或线圈个数 1 ～ 400";
    default: return {};
    }
}

std::string commandHelp(const State& state, int row)
{
    const CommandRow* r = commandRow(row);
    if (!r)
        return {};
    // The data count is the one command row whose help varies with the device; the other rows take
    // theirs from the table.
    if (r->field == CommandField::DataCount)
        return commandDataCountHelp(state.model);
    return std::string(r->help);
}

}  // namespace

CellTarget cellTargetOf(const ItemRef& item)
{
    CellTarget target;
    target.kind = item.kind;
    // A negative port becomes 0, so port 0 alone does not identify the Ethernet port; code has to
    // look at `kind` first.
    target.port = item.port < 0 ? 0 : item.port;
    target.number = item.number;
    target.serialNodeRows = item.kind == ItemKind::Node && item.rootLabel == kRootSerial;
    return target;
}

// Finds the rows by scanning the node table, so reordering the table moves the fields without a
// change here. A field the table lacks keeps its default: -1, or 0 for the address.
NodeRowLayout nodeRowLayout(const CellTarget& target)
{
    NodeRowLayout layout;
    const auto& rows = target.serialNodeRows ? serialNodeTable() : networkNodeTable();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        switch (rows[i].field) {
        case NodeField::Address: layout.address = row; break;
        // Only the port-0 nodes are told apart by a server address; the serial subnets of the
        // four-subnet gateway show the row but keep no address there.
        case NodeField::ServerIp: layout.serverIp = target.port == 0 ? row : -1; break;
        case NodeField::Status: layout.status = row; break;
        case NodeField::StatusAddress: layout.statusAddress = row; break;
        case NodeField::StatusBit: layout.statusBit = row; break;
        }
    }
    return layout;
}

bool cellEditable(const State& state, const CellTarget& target, int row, int column, bool pulse)
{
    if (column != 1 || row < 0)
        return false;
    switch (target.kind) {
    case ItemKind::Fieldbus:
        // The serial gateways show only the grey bus type.
        if (const FieldbusRow* r = fieldbusRow(row))
            return appliesTo(r->editable, state.model);
        // Reached when the fieldbus table has no such row.
        return false;
    case ItemKind::Port: return portRowEditable(state, target, row, pulse);
    case ItemKind::Node: return nodeRowEditable(state, target, row);
    case ItemKind::Command: return commandRowEditable(state, target, row);
    case ItemKind::None: break;
    }
    return false;
}

// Checks editability for the fieldbus rows alone. For ports, nodes and commands a list can come
// back for a locked cell, so callers ask cellEditable first, as the grid click does.
std::vector<std::string_view> choiceList(const State& state, const CellTarget& target, int row)
{
    switch (target.kind) {
    case ItemKind::Fieldbus:
        if (const FieldbusRow* r = fieldbusRow(row))
            if (r->choices && appliesTo(r->editable, state.model))
                return *r->choices;
        return {};
    case ItemKind::Port: return portChoices(state, target, row);
    case ItemKind::Node: return row == nodeRowLayout(target).status ? kOnOff : Choices{};
    case ItemKind::Command: {
        const CONFIG* c = portOf(state, target);
        const CommandRow* r = commandRow(row);
        if (!c || !r || target.number < 1 || target.number > kMaxCommands)
            return {};
        if (r->field == CommandField::ScanMode)
            return kScanModes;
        if (r->field != CommandField::ByteSwap)
            return {};
        // This test has to precede the swap lists: on these gateways the same row holds a word
        // mapping, whose texts differ from the byte swaps.
        if (state.model.isProfibusSerialGateway())
            return kWordMappings;
        // Modbus function 6 writes a single register; for it the Modbus TCP gateways offer just
        // the first two swaps.
        if (state.model.isModbusTcpGateway() && c->commands[target.number - 1].functionCode == "6")
            return kTwoSwaps;
        return kThreeSwaps;
    }
    case ItemKind::None: break;
    }
    return {};
}

// No value and an empty string differ for the caller: no value leaves the description box as it
// is, an empty string clears it.
std::optional<std::string> helpText(const State& state, const CellTarget& target, int row)
{
    switch (target.kind) {
    case ItemKind::Fieldbus:
        if (const FieldbusRow* r = fieldbusRow(row)) {
            // A row the gateway does not show keeps the description as it was.
            if (state.model.isKvs600en() && !appliesTo(r->shown, state.model))
                return std::nullopt;
            return std::string(r->help);
        }
        // A row past the fieldbus table keeps the old description on the KVS-600EN and clears it
        // on the other devices.
        if (state.model.isKvs600en() && row >= 0)
            return std::nullopt;
        return std::string();
    case ItemKind::Port: {
        const CONFIG* c = portOf(state, target);
        if (!c)
            return std::string();
        if (state.model.isSerialGateway())
            return serialPortHelp(row);
        if (target.port == 0)
            return ethernetPortHelp(state, *c, row);
        // On port 1 a row's own help wins; if it is empty, the general serial text for the same
        // row number is used.
        const GatewaySerialRow* r = target.port == 1 ? gatewaySerialRow(row) : nullptr;
        if (r && !r->help.empty())
            return std::string(r->help);
        return serialPortHelp(row);
    }
    case ItemKind::Node: return nodeHelp(state, target, row);
    case ItemKind::Command: return commandHelp(state, row);
    case ItemKind::None: break;
    }
    return std::string();
}

}  // namespace tk880
