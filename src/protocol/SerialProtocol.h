#pragma once
// Codes, sizes, offsets and timing of the serial configuration protocol of the gateways of
// DeviceType 0..3. Every frame is code, L, L data bytes and a checksum (the sum of all bytes
// before it, modulo 256); 16-bit values are big-endian; offsets count from the code byte.

#include "model/CommandRecord.h"
#include "model/Limits.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tk880::serial {

// Request codes. A data reply carries the request's code; an error reply the code | 0x80.
constexpr uint8_t kReadDeviceInfo = 0x01;
constexpr uint8_t kWriteModbusParams = 0x03;
constexpr uint8_t kReadModbusParams = 0x04;
constexpr uint8_t kWriteCommand = 0x10;
constexpr uint8_t kClearCommands = 0x14;
constexpr uint8_t kReadCommandCount = 0x15;
constexpr uint8_t kReadCommandPacket = 0x16;
constexpr uint8_t kWriteDeviceNetParams = 0x21;
constexpr uint8_t kReadDeviceNetParams = 0x22;
constexpr uint8_t kWriteProfibusParams = 0x30;
constexpr uint8_t kReadProfibusParams = 0x31;
constexpr uint8_t kErrorFlag = 0x80;

constexpr uint8_t errorCode(uint8_t code)
{
    return static_cast<uint8_t>(code | kErrorFlag);
}

// General frame.
constexpr size_t kOffCode = 0;
constexpr size_t kOffLength = 1;
constexpr size_t kOffData = 2;
constexpr size_t kFrameOverhead = 3;  // code, L, checksum
constexpr size_t frameSize(size_t dataLength)
{
    return dataLength + kFrameOverhead;
}

// ClearCommands carries these two bytes after the port, so no stray frame clears a table.
constexpr uint8_t kClearKey1 = 0x55;
constexpr uint8_t kClearKey2 = 0xAA;

// Error reply: code | 0x80, L = 2, E1, E2, checksum.
constexpr size_t kErrorDataLength = 2;
constexpr size_t kErrorReplySize = frameSize(kErrorDataLength);
constexpr size_t kOffE1 = 2;
constexpr size_t kOffE2 = 3;
// E1 of a refused WriteCommand when the gateway takes only one Modbus slave.
constexpr uint8_t kE1OneSlaveOnly = 3;

// Acknowledgement of a write: code, 0, code.
constexpr size_t kAckSize = frameSize(0);

// ReadDeviceInfo reply: D0..D7; D0 is the gateway's DeviceType + 1.
constexpr size_t kDeviceInfoLength = 8;
constexpr size_t kDeviceInfoReplySize = frameSize(kDeviceInfoLength);
constexpr uint8_t kFirstDeviceCode = 1;
constexpr uint8_t kLastDeviceCode = 4;

// Fieldbus parameter blocks.
constexpr size_t kDeviceNetLength = 4;      // address, baud, input size, output size
constexpr size_t kProfibusLength = 2;       // input size, output size
constexpr size_t kProfibusLengthType3 = 3;  // plus the extra option of port 0
constexpr size_t kDeviceNetReplySize = frameSize(kDeviceNetLength);
constexpr size_t kProfibusReplySize = frameSize(kProfibusLength);

// Modbus parameter block, after code, L and the port at offset 2. The short form serves
// DeviceType 0, 1 and 2, the long form DeviceType 3.
constexpr size_t kOffPort = 2;
constexpr size_t kOffProtocol = 3;
constexpr size_t kOffBaud = 4;
constexpr size_t kOffDataBits = 5;
constexpr size_t kOffParity = 6;
constexpr size_t kOffStopBits = 7;
constexpr size_t kOffSlaveAddress = 8;
constexpr size_t kOffTransferMode = 9;
constexpr size_t kOffResponseTimeout = 10;  // 2 bytes
constexpr size_t kOffPollDelay = 12;        // units of 10 ms
constexpr size_t kOffOutputMode = 13;
constexpr size_t kOffPulseTime = 14;  // units of 10 ms
constexpr size_t kOffScanRatio = 15;
constexpr size_t kOffFrameEnd = 16;      // long form only
constexpr size_t kOffFrameTimeout = 17;  // 2 bytes
constexpr size_t kOffFrameLength = 19;
constexpr size_t kOffOption1 = 20;
constexpr size_t kOffOption1Value = 21;  // 2 bytes
constexpr size_t kOffOption2 = 23;
constexpr size_t kOffInterface = 24;
constexpr size_t kShortParamsLength = 0x0E;
constexpr size_t kLongParamsLength = 0x17;
constexpr size_t kShortParamsSize = frameSize(kShortParamsLength);
constexpr size_t kLongParamsSize = frameSize(kLongParamsLength);
// What an upload keeps of a block: frame offsets 3..24 (t0..t21); a short block fills t0..t12.
constexpr size_t kBlockSize = 22;
constexpr size_t kShortBlockSize = 13;
static_assert(kShortParamsSize == 17 && kLongParamsSize == 26);
static_assert(kOffScanRatio + 1 == kShortParamsSize - 1, "short form: checksum after scan ratio");
static_assert(kOffInterface + 1 == kLongParamsSize - 1, "long form: checksum after interface");
static_assert(kOffInterface - kOffProtocol + 1 == kBlockSize);
static_assert(kOffScanRatio - kOffProtocol + 1 == kShortBlockSize);

// Command record, 11 bytes.
// The command record's fields are described once, in model/CommandRecord.
constexpr size_t kRecordSize = kCommandRecordSize;
constexpr size_t kRecSlave = kCommandRecordFields[0].offset;  // the slave address, which names a node
constexpr size_t kRecFunction = kCommandRecordFields[1].offset;
constexpr size_t kRecRegister = kCommandRecordFields[2].offset;
constexpr size_t kRecCount = kCommandRecordFields[3].offset;
constexpr size_t kRecMapAddress = kCommandRecordFields[4].offset;
constexpr size_t kRecMapBit = kCommandRecordFields[5].offset;
constexpr size_t kRecScanMode = kCommandRecordFields[6].offset;
constexpr size_t kRecByteSwap = kCommandRecordFields[7].offset;

// WriteCommand: code, L = 13, port, command index, record, checksum.
constexpr size_t kOffCommandIndex = 3;
constexpr size_t kOffRecord = 4;
constexpr size_t kWriteCommandLength = 2 + kRecordSize;
constexpr size_t kWriteCommandSize = frameSize(kWriteCommandLength);
static_assert(kWriteCommandSize == 16);

// ReadCommandCount reply: code, 3, port, count (2 bytes), checksum.
constexpr size_t kCountLength = 3;
constexpr size_t kCountReplySize = frameSize(kCountLength);
constexpr size_t kOffCount = 3;

// ReadCommandPacket reply: code, L, port, then (L - 1) / 12 entries of index + record.
constexpr size_t kEntrySize = 1 + kRecordSize;
constexpr size_t kOffEntries = 3;
constexpr int kCommandsPerPacket = 6;  // one-subnet gateways
constexpr int kCommandsPerPacketFourSubnet = 20;
constexpr size_t kLargestPacketReplySize = frameSize(1 + kEntrySize * kCommandsPerPacketFourSubnet);
static_assert(kLargestPacketReplySize == 244);

// Receive buffers; a read never takes more than its buffer holds.
constexpr size_t kReplyBufferSize = 26;
constexpr size_t kPacketBufferSize = 250;
static_assert(kLongParamsSize <= kReplyBufferSize && kLargestPacketReplySize <= kPacketBufferSize);

// Tables of the gateway: one per port of the store (kPortCount).
constexpr int kMaxCommandIndex = 128;  // records with an index at or above are ignored

// Timing of one exchange.
using Ms = std::chrono::milliseconds;
constexpr Ms kPollInterval{50};
constexpr Ms kReplyLimit{300};
constexpr Ms kPacketLimit{1000};
// A reply shorter than this gets one more poll interval to arrive whole.
constexpr size_t kSettleBelow = 17;

// Line settings: 8N1 at 19200 bit/s, 115200 for the four-subnet gateway.
constexpr int kLineBaud = 19200;
constexpr int kLineBaudFourSubnet = 115200;

}  // namespace tk880::serial
