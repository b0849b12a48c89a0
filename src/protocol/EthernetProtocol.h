#pragma once
// Codes, sizes and offsets of the gateways' Ethernet configuration protocol. Every frame starts
// with the 8-byte header; integers wider than a byte are big-endian; offsets count from the
// first header byte.

#include <cstddef>
#include <cstdint>

namespace tk880 {

constexpr uint16_t kConfigTcpPort = 18801;  // search (UDP) and configuration (TCP)
constexpr uint16_t kMonitorUdpPort = 18802;

// Command codes of the frame header.
constexpr uint32_t kCodeSearch = 3;
constexpr uint32_t kCodeReadConfig = 5;
constexpr uint32_t kCodeWriteConfig = 6;
constexpr uint32_t kCodeRestart = 10;
constexpr uint32_t kCodeMonitor = 14;
constexpr uint32_t kCodeMonitorKeepAlive = 16;

constexpr size_t kFrameHeaderSize = 8;
// Images are built into, and answers received into, a buffer of this size.
constexpr size_t kImageBufferSize = 8000;

// The search answer (68 bytes; shorter ones of at least 16 are read with zeros after them).
constexpr size_t kSearchAnswerMinimum = 16;  // answers shorter than this are dropped
constexpr size_t kOffAnswerModel = 8;        // 4 bytes: the model code
constexpr size_t kOffAnswerFirmware = 24;    // two 16-bit numbers, "X.Y"
constexpr size_t kOffAnswerMac = 28;         // 6 bytes
constexpr size_t kOffAnswerIp = 36;          // 4 bytes
constexpr size_t kOffAnswerRemote = 64;      // 4 bytes: 1 when remote configuration is allowed

// The monitor datagram: two 16-bit counts, then the two data blocks.
constexpr size_t kOffMonitorCount1 = 8;
constexpr size_t kOffMonitorCount2 = 10;
constexpr size_t kOffMonitorData1 = 12;

// Image sizes.
constexpr size_t kFixedImageSize = 1844;
constexpr size_t kCompactImageBaseSize = 68;  // plus 20 bytes per command
constexpr size_t kEtherNetIpImageSize = 88;

// Command counts an image can carry per port.
constexpr int kFixedCommandSlots = 48;
constexpr int kCompactMaxCommands = 128;

// Header fields and fieldbus settings (fixed and compact images).
constexpr size_t kOffCode = 0;
constexpr size_t kOffBodyLength = 4;
constexpr size_t kOffInputBytes = 8;         // 2 bytes
constexpr size_t kOffOutputBytes = 10;       // 2 bytes
constexpr size_t kOffDoubleErrorClear = 12;  // 2 bytes; the decoder reads the low byte 13

// Ethernet settings block (16..63).
constexpr size_t kOffIpMode = 16;       // 4 bytes; the decoder reads the low byte 19
constexpr size_t kOffIpAddresses = 20;  // IP, mask, gateway, DNS 1, DNS 2; 4 bytes each
constexpr size_t kOffRole = 40;         // 4 bytes: 0 master, 1 slave; decoder reads 43
constexpr uint32_t kRoleMaster = 0;
constexpr uint32_t kRoleSlave = 1;
constexpr size_t kOffMasterCheckUnitId = 44;  // 2 bytes
constexpr size_t kOffMasterUnitId = 46;       // 2 bytes
constexpr size_t kOffSlaveUnitId = 44;        // 1 byte; 255 = identifier not checked
constexpr uint8_t kUnitIdNotChecked = 255;
constexpr size_t kOffSlaveNetStatus = 45;         // 1 byte
constexpr size_t kOffSlaveReadFunctionCode = 46;  // 1 byte, compact image only
constexpr size_t kOffResponseTimeout = 48;        // 4 bytes
constexpr size_t kOffPollDelay = 52;              // 4 bytes
constexpr size_t kOffOutputMode = 56;             // 4 bytes
constexpr size_t kOffScanRatio = 60;              // 4 bytes (compact slave: the two starts)
constexpr size_t kOffReadOnlyStart = 60;          // 2 bytes, compact slave
constexpr size_t kOffReadWriteStart = 62;         // 2 bytes, compact slave

// Port 0 commands.
constexpr size_t kOffCommandCount = 64;
constexpr size_t kOffCommands = 68;
constexpr size_t kEthernetCommandSize = 20;
// An Ethernet command record is the server's IPv4 address followed by a serial command record.
constexpr size_t kCommandServerIpSize = 4;
constexpr size_t kCommandStatusOffset = 12;  // in a serial record: the owning node's status, 4 bytes

// Serial part of the fixed image (port 1).
constexpr size_t kOffSerialSettings = 1028;
constexpr size_t kSerialSettingsSize = 44;
constexpr size_t kOffSerialCommandCount = 1072;
constexpr size_t kOffSerialCommands = 1076;
constexpr size_t kSerialCommandSize = 16;

// EtherNet/IP image.
constexpr size_t kOffEipIpMode = 16;
constexpr size_t kOffEipAddresses = 20;
constexpr size_t kOffEipInstancePairs = 40;
constexpr uint32_t kEipInstancePairs = 3;
constexpr size_t kOffEipInput102 = 44;
constexpr size_t kOffEipOutput101 = 48;
constexpr size_t kOffEipInput112 = 56;
constexpr size_t kOffEipOutput111 = 60;
constexpr size_t kOffEipInput122 = 68;
constexpr size_t kOffEipOutput121 = 72;
constexpr size_t kOffEipNetStatus = 80;
constexpr size_t kOffEipByteSwap = 84;

// Ethernet settings that a gateway running DHCP or BOOTP is sent instead of the store's.
constexpr uint32_t kDefaultIp = 0xC0A8000A;       // 192.168.0.10
constexpr uint32_t kDefaultMask = 0xFFFFFF00;     // 255.255.255.0
constexpr uint32_t kDefaultGateway = 0xC0A80001;  // 192.168.0.1

// Memory map limits.
constexpr int64_t kOutputAreaStart = 0x4000;
constexpr int64_t kKv610qtAreaBytes = 244;

static_assert(kOffSerialSettings == kOffCommands + kFixedCommandSlots * kEthernetCommandSize);
static_assert(kOffSerialCommandCount == kOffSerialSettings + kSerialSettingsSize);
static_assert(kFixedImageSize == kOffSerialCommands + kFixedCommandSlots * kSerialCommandSize);
static_assert(kEthernetCommandSize == kCommandServerIpSize + kSerialCommandSize);
static_assert(kCompactImageBaseSize + kCompactMaxCommands * kEthernetCommandSize <= kImageBufferSize);

}  // namespace tk880
