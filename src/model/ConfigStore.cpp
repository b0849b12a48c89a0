#include "ConfigStore.h"

#include "ModelState.h"
#include "SharedFlags.h"
#include "StoreTexts.h"

#include <algorithm>

namespace tk880 {

namespace {

// Indexed by the value of FieldbusField, so the names must stay in the order of that enum.
constexpr std::array<std::string_view, kFieldbusFieldCount> kFieldbusNames = {
    "BusType", "BusAddress", "BusBaud", "InputBytes", "OutputBytes", "DoubleErrorClear"};

// Position i names the member that NodeEntry::field(i) returns; reordering one without the other
// attaches values to the wrong names.
constexpr std::array<std::string_view, NodeEntry::kFieldCount> kNodeFieldNames = {
    "Address", "Name", "ServerIp", "StatusEnabled", "StatusAddress", "StatusBit"};

constexpr std::array<std::string_view, CommandEntry::kTextFieldCount> kCommandFieldNames = {
    "NodeAddress", "FunctionCode", "RegisterStart", "DataCount", "MapAddress", "MapBit",
    "ByteCount",   "ByteSwap",     "CheckType",     "ScanMode",  "NodeIp"};

// Slot defaults; slots 1 and 19 are reserved and have none. Slot 0 is set by the reset itself.
// clang-format off
constexpr std::array<std::string_view, kSlotCount> kSlotDefaults = {
    "",  // 0 Protocol (by DeviceType)
    "",  // 1 reserved
    // 2..12
    "19200", "8", "无", "1", text::kRtu, "300", "0", "逢变输出", "-1", "10", text::kRs485,
    "19200", "8", "无", "1", "", text::kRtu,  // 13..18
    "",                                       // 19 reserved
    "300", "8", "无", "1",                    // 20..23
    // 24..36
    "19200", "8", "无", "1", text::kFrameByTimeout, "10", "111", text::kOff, "1000", text::kOff,
    text::kRs485, text::kRs232, text::kOn,
    // 37..48
    text::kStaticIp, "192.168.0.10", "255.255.255.0", "192.168.0.1", "0.0.0.0", "0.0.0.0",
    text::kOff, "", "1000", "0", "逢变输出", "10",
    // 49..61
    text::kStaticIp, "192.168.0.10", "255.255.255.0", "192.168.0.1", "0.0.0.0", "0.0.0.0",
    text::kOff, "1", "1000", "0", "逢变输出", "10", "两端网络相互监视",
    text::kReadFunctionCodeDefault, "0", "0",  // 62..64
    // 65..78
    text::kStaticIp, "192.168.0.10", "255.255.255.0", "192.168.0.1", "0.0.0.0", "0.0.0.0",
    "248", "244", "248", "244", "248", "244", "两端网络相互监视", "不交换",
};
// clang-format on

}  // namespace

std::string_view fieldbusFieldName(int field)
{
    if (field < 0 || field >= kFieldbusFieldCount)
        return {};
    return kFieldbusNames[static_cast<size_t>(field)];
}

std::string_view NodeEntry::fieldName(int field)
{
    if (field < 0 || field >= kFieldCount)
        return {};
    return kNodeFieldNames[static_cast<size_t>(field)];
}

// The const overload calls this one through a const_cast, so it must not modify the entry. An
// index outside 0..5 ends at statusBit, whereas fieldName answers it with an empty name.
std::string& NodeEntry::field(int i)
{
    switch (i) {
    case 0: return address;
    case 1: return name;
    case 2: return serverIp;
    case 3: return statusEnabled;
    case 4: return statusAddress;
    default: return statusBit;
    }
}

bool NodeEntry::operator==(const NodeEntry& o) const
{
    return address == o.address && name == o.name && serverIp == o.serverIp &&
           statusEnabled == o.statusEnabled && statusAddress == o.statusAddress && statusBit == o.statusBit;
}

std::string_view CommandEntry::fieldName(int field)
{
    if (field < 0 || field >= kTextFieldCount)
        return {};
    return kCommandFieldNames[static_cast<size_t>(field)];
}

std::string& CommandEntry::field(int i)
{
    switch (i) {
    case 0: return nodeAddress;
    case 1: return functionCode;
    case 2: return registerStart;
    case 3: return dataCount;
    case 4: return mapAddress;
    case 5: return mapBit;
    case 6: return byteCount;
    case 7: return byteSwap;
    case 8: return checkType;
    case 9: return scanMode;
    default: return nodeIp;
    }
}

bool CommandEntry::operator==(const CommandEntry& o) const
{
    // Going through field() means a new text joins the comparison once the switch and
    // kTextFieldCount include it. nodeNumber is not a text and is compared separately.
    for (int i = 0; i < kTextFieldCount; ++i)
        if (field(i) != o.field(i))
            return false;
    return nodeNumber == o.nodeNumber;
}

bool CONFIG::operator==(const CONFIG& o) const
{
    // Whole tables are compared, including entries beyond the counters, so two ports with the same
    // entries in use still differ if their unused entries do.
    return slots == o.slots && nodeCount == o.nodeCount && commandCount == o.commandCount &&
           nodes == o.nodes && commands == o.commands;
}

int CONFIG::nodesInUse() const
{
    // Only the returned value is limited: a nodeCount of -3 gives 0 here, but the member keeps -3.
    return std::clamp(nodeCount, 0, kMaxNodes);
}

int CONFIG::commandsInUse() const
{
    return std::clamp(commandCount, 0, kMaxCommands);
}

std::string nodeLabel(std::string_view address, std::string_view serverIp)
{
    std::string label(kNodeLabelPrefix);
    if (!serverIp.empty()) {
        label += serverIp;
        label += '-';
    }
    label += address;
    return label;
}

const NodeEntry* serialOwner(const CONFIG& port, const CommandEntry& command)
{
    const int nodes = port.nodesInUse();
    for (int i = 0; i < nodes; ++i) {
        const NodeEntry& node = port.nodes[static_cast<size_t>(i)];
        // Unset nodes are skipped, or a command carrying the unset text would be given to the
        // first of them. Addresses compare as text, so "01" does not match "1". With duplicate
        // addresses the lowest slot wins, and the result points into the port's own table.
        if (node.address != text::kUnsetAddress && node.address == command.nodeAddress)
            return &node;
    }
    return nullptr;
}

NodeEntry defaultNodeEntry()
{
    NodeEntry n;
    n.address = "-1";
    n.name = "新节点";
    n.statusEnabled = text::kOn;
    return n;
}

CommandEntry defaultCommandEntry()
{
    CommandEntry c;
    c.nodeAddress = "0";
    c.functionCode = "0";
    c.dataCount = "0";
    c.mapAddress = "0";
    c.mapBit = "0";
    c.byteCount = "0";
    c.byteSwap = std::string(text::kNoSwap);
    c.checkType = "0";
    c.scanMode = std::string(text::kFastScan);
    c.nodeIp = "0";
    // Node numbers start at 1, so 0 means no owner yet. registerStart is not set and stays empty.
    c.nodeNumber = 0;
    return c;
}

std::string_view defaultSlotText(Slot s)
{
    // The slot number is the index, unchecked. Slot 0 also yields an empty text, because its
    // default depends on the device type.
    return kSlotDefaults[static_cast<size_t>(s)];
}

void ConfigStore::reset(const ModelState& model, SharedFlags& flags)
{
    flags.conflictPresent = false;

    const int type = model.deviceType;
    fieldbus[FieldbusField::BusType] =
        (type == 1 || type == 3 || type == 4 || type == 5) ? text::kProfibus : text::kDeviceNet;
    fieldbus[FieldbusField::BusAddress] = "0";
    fieldbus[FieldbusField::DoubleErrorClear] = text::kOn;
    fieldbus[FieldbusField::BusBaud] = "125K";
    const char* bytes = type == 0 ? "64" : (type == 1 || type == 3) ? "112" : "224";
    fieldbus[FieldbusField::InputBytes] = bytes;
    fieldbus[FieldbusField::OutputBytes] = bytes;

    const bool kv610qt = model.isKv610qt();
    const NodeEntry node = defaultNodeEntry();
    const CommandEntry command = defaultCommandEntry();
    for (CONFIG& port : ports) {
        port[Slot::Protocol] = type == 5 ? text::kEipSlave : text::kModbusMaster;
        port.nodeCount = 0;
        port.commandCount = 0;
        for (int s = 2; s < kSlotCount; ++s) {
            if (s == slotIndex(Slot::Reserved19))
                continue;
            if (s >= slotIndex(Slot::ReadFunctionCode) && s <= slotIndex(Slot::ReadWriteStart) && !kv610qt)
                continue;
            port.slots[static_cast<size_t>(s)] = kSlotDefaults[static_cast<size_t>(s)];
        }
        port.nodes.fill(node);
        port.commands.fill(command);
    }
    ports[0][Slot::Protocol] = type <= 4 ? text::kTcpMaster : text::kEipSlave;
}

}  // namespace tk880
