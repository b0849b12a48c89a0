#pragma once
// Turns an uploaded configuration image back into the store. The decoders read only the bytes
// they are given (missing bytes read as zero) and accept any body; they do not clear the store
// first, so fields the image does not carry keep their values.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tk880 {

class ConfigStore;
struct ConfigSnapshot;

// Device type 4 answer (fixed or compact layout). Sets DeviceType 4, the fieldbus settings,
// port 0's settings and commands, and with the fixed layout the serial port (port 1); rebuilds
// the nodes of both from their commands.
void decodeType4Image(ConfigSnapshot& state, const uint8_t* data, size_t size, bool compact);

// Device type 5 answer: the EtherNet/IP settings of port 0 only.
void decodeType5Image(ConfigStore& store, const uint8_t* data, size_t size);

// What an upload does with an answer that passed its header and length checks: the decoder for
// the mode (EtherNet/IP for DeviceType 5, otherwise type 4, compact for a KV-610QT from firmware
// 2 on), then the byte counts of port 0's commands.
void decodeUploadAnswer(ConfigSnapshot& state, std::string_view firmware, const uint8_t* data, size_t size);

// ByteCount of every command of port 0 from FunctionCode, DataCount and MapBit.
void recomputePort0ByteCounts(ConfigStore& store);

}  // namespace tk880
