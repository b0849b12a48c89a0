#pragma once
// Request frames of the serial protocol: the fixed requests, and the write requests built from
// the store.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tk880 {
struct CommandEntry;
struct CONFIG;
class ConfigStore;
}  // namespace tk880

namespace tk880::serial {

using Bytes = std::vector<uint8_t>;

// Sum of `size` bytes modulo 256.
uint8_t checksum(const uint8_t* data, size_t size);
inline uint8_t checksum(const Bytes& bytes)
{
    return checksum(bytes.data(), bytes.size());
}

// code, L, data, checksum. At most 255 data bytes.
Bytes makeFrame(uint8_t code, const Bytes& data);

Bytes readDeviceInfoRequest();
Bytes readDeviceNetParamsRequest();
Bytes readProfibusParamsRequest();
Bytes readModbusParamsRequest(int port);
Bytes readCommandCountRequest(int port);
Bytes clearCommandsRequest(int port);
Bytes readCommandPacketRequest(int port, int packet);

// The write requests, from store text. Numbers are the text's leading decimal; a parameter's
// one-byte field takes its low 8 bits, a two-byte field the low 16. The command record refuses
// instead (model/CommandRecord).
Bytes deviceNetParamsRequest(const ConfigStore& store);
// Two data bytes, three on DeviceType 3.
Bytes profibusParamsRequest(const ConfigStore& store, int deviceType);
// The short parameter block, or the long one on DeviceType 3.
Bytes modbusParamsRequest(const CONFIG& port, int portIndex, int deviceType);
// Nothing when a field of the command does not fit its place in the record.
std::optional<Bytes> writeCommandRequest(int port, int index, const CommandEntry& command);

// The 11-byte command record of a command; nothing when a field does not fit.
std::optional<Bytes> commandRecord(const CommandEntry& command);

}  // namespace tk880::serial
