#pragma once
// The one in-memory copy of the gateway configuration being edited. Every value is text exactly
// as the property grid shows it (UTF-8 in memory, GBK only in files and frames).

#include "Limits.h"
#include "Slot.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tk880 {

struct ModelState;
struct SharedFlags;

enum class FieldbusField : int { BusType, BusAddress, BusBaud, InputBytes, OutputBytes, DoubleErrorClear };

std::string_view fieldbusFieldName(int field);

// Fieldbus side of the gateway.
struct FIELDBUS {
    std::array<std::string, kFieldbusFieldCount> fields;

    std::string& operator[](FieldbusField f) { return fields[static_cast<size_t>(f)]; }
    const std::string& operator[](FieldbusField f) const { return fields[static_cast<size_t>(f)]; }
    bool operator==(const FIELDBUS& o) const { return fields == o.fields; }
};

// A Modbus slave node (or Modbus TCP server). Slot i of a port holds node number i+1.
struct NodeEntry {
    std::string address;        // Modbus slave address or unit identifier; "-1" = not set
    std::string name;           // tree label
    std::string serverIp;       // Modbus TCP server address (Ethernet port only)
    std::string statusEnabled;  // "开启" / "关闭"
    std::string statusAddress;  // hexadecimal byte address of the status bit
    std::string statusBit;      // 0..7

    static constexpr int kFieldCount = 6;
    static std::string_view fieldName(int field);
    std::string& field(int i);
    const std::string& field(int i) const { return const_cast<NodeEntry*>(this)->field(i); }
    bool operator==(const NodeEntry& o) const;
};

// A Modbus command. The commands of a port form one table for all its nodes.
struct CommandEntry {
    std::string nodeAddress;   // copy of the owning node's Address
    std::string functionCode;  // "1" "2" "3" "4" "5" "6" "15" "16"
    std::string registerStart;
    std::string dataCount;
    std::string mapAddress;  // hexadecimal byte address
    std::string mapBit;
    std::string byteCount;
    std::string byteSwap;
    std::string checkType;  // "CRC" / "LRC"
    std::string scanMode;
    std::string nodeIp;      // copy of the owning node's ServerIp
    int32_t nodeNumber = 0;  // 1-based number of the owning node in the same port

    // The eleven texts, in field order (NodeAddress .. NodeIp).
    static constexpr int kTextFieldCount = 11;
    static std::string_view fieldName(int field);
    std::string& field(int i);
    const std::string& field(int i) const { return const_cast<CommandEntry*>(this)->field(i); }
    bool operator==(const CommandEntry& o) const;
};

// One port: 79 text slots, the two counters and the node and command tables.
struct CONFIG {
    std::array<std::string, kSlotCount> slots;
    int32_t nodeCount = 0;
    int32_t commandCount = 0;
    std::array<NodeEntry, kMaxNodes> nodes;
    std::array<CommandEntry, kMaxCommands> commands;

    std::string& operator[](Slot s) { return slots[static_cast<size_t>(s)]; }
    const std::string& operator[](Slot s) const { return slots[static_cast<size_t>(s)]; }
    bool operator==(const CONFIG& o) const;

    // Table slots in use. A count from a damaged file or image is kept inside the tables, so
    // nothing reads or writes past them.
    int nodesInUse() const;
    int commandsInUse() const;
};

// The tree label of a node: "节点-" and its address, with the server address between them when
// one is given (the Ethernet port).
inline constexpr std::string_view kNodeLabelPrefix = "节点-";
std::string nodeLabel(std::string_view address, std::string_view serverIp = {});

// Owner of a serial command: the first node in use whose Address is set and equals the
// command's; null when there is none.
const NodeEntry* serialOwner(const CONFIG& port, const CommandEntry& command);

// Defaults loaded by the reset (never by the constructors, which leave everything empty).
NodeEntry defaultNodeEntry();
CommandEntry defaultCommandEntry();
// Default text of a slot; slots 1 and 19 have none.
std::string_view defaultSlotText(Slot s);

class ConfigStore {
public:
    FIELDBUS fieldbus;
    std::array<CONFIG, kPortCount> ports;

    // Reset to defaults for the current mode. Clears ConflictPresent. Slots 1 and 19 are left as
    // they are, and so are slots 62..64 unless the model is KV-610QT.
    void reset(const ModelState& model, SharedFlags& flags);

    bool operator==(const ConfigStore& o) const { return fieldbus == o.fieldbus && ports == o.ports; }
};

}  // namespace tk880
