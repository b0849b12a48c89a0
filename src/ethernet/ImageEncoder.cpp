#include "ImageEncoder.h"

#include "model/ChoiceFields.h"
#include "EthernetProtocol.h"
#include "model/FieldText.h"
#include "ImageBuffer.h"

#include "model/ConfigStore.h"
#include "model/State.h"
#include "model/TextNumber.h"

#include <algorithm>

namespace tk880 {

namespace {

uint64_t dec(const std::string& text)
{
    return static_cast<uint64_t>(leadingDecimal(text));
}

uint64_t hex(const std::string& text)
{
    return static_cast<uint64_t>(leadingHex(text));
}

void putHeader(ImageBuffer& out, size_t bodyLength)
{
    out.put32(kOffCode, kCodeWriteConfig);
    out.put32(kOffBodyLength, bodyLength);
}

void putFieldbus(ImageBuffer& out, const FIELDBUS& fieldbus)
{
    out.put16(kOffInputBytes, dec(fieldbus[FieldbusField::InputBytes]));
    out.put16(kOffOutputBytes, dec(fieldbus[FieldbusField::OutputBytes]));
    out.put16(kOffDoubleErrorClear,
              kDoubleErrorClearChoice.number(fieldbus[FieldbusField::DoubleErrorClear]));
}

void putAddresses(ImageBuffer& out, size_t offset, const CONFIG& port, Slot first)
{
    for (int i = 0; i < 5; ++i)
        out.put32(offset + 4 * static_cast<size_t>(i),
                  ipv4FromText(port.slots[static_cast<size_t>(slotIndex(first) + i)]));
}

uint8_t effectiveUnitId(const CONFIG& port)
{
    const std::string& check = port[Slot::TcpSlaveCheckUnitId];
    const int64_t id = leadingDecimal(port[Slot::TcpSlaveUnitId]);
    if (check == text::kOn && id >= 1 && id <= 255)
        return static_cast<uint8_t>(id);
    if (check == text::kOff)
        return kUnitIdNotChecked;
    return 1;
}

void putEthernetSettings(ImageBuffer& out, const CONFIG& port, bool compact)
{
    if (port[Slot::Protocol] == text::kTcpSlave) {
        out.put32(kOffIpMode, kIpModeChoice.number(port[Slot::TcpSlaveIpMode]));
        putAddresses(out, kOffIpAddresses, port, Slot::TcpSlaveIp);
        out.put32(kOffRole, kRoleSlave);
        out.put8(kOffSlaveUnitId, effectiveUnitId(port));
        out.put8(kOffSlaveNetStatus, kTcpNetStatusChoice.number(port[Slot::TcpSlaveNetStatus]));
        if (compact)
            out.put8(kOffSlaveReadFunctionCode,
                     kReadFunctionCodeChoice.number(port[Slot::ReadFunctionCode]));
        out.put32(kOffResponseTimeout, dec(port[Slot::TcpSlaveResponseTimeout]));
        out.put32(kOffPollDelay, dec(port[Slot::TcpSlavePollDelay]));
        out.put32(kOffOutputMode, kOutputModeChoice.number(port[Slot::TcpSlaveOutputMode]));
        if (compact) {
            out.put16(kOffReadOnlyStart, dec(port[Slot::ReadOnlyStart]));
            out.put16(kOffReadWriteStart, dec(port[Slot::ReadWriteStart]));
        } else {
            out.put32(kOffScanRatio, dec(port[Slot::TcpSlaveScanRatio]));
        }
        return;
    }
    out.put32(kOffIpMode, kIpModeChoice.number(port[Slot::TcpMasterIpMode]));
    putAddresses(out, kOffIpAddresses, port, Slot::TcpMasterIp);
    out.put32(kOffRole, kRoleMaster);
    out.put16(kOffMasterCheckUnitId, kCheckUnitIdChoice.number(port[Slot::TcpMasterCheckUnitId]));
    out.put16(kOffMasterUnitId, dec(port[Slot::TcpMasterUnitId]));
    out.put32(kOffResponseTimeout, dec(port[Slot::TcpMasterResponseTimeout]));
    out.put32(kOffPollDelay, dec(port[Slot::TcpMasterPollDelay]));
    out.put32(kOffOutputMode, kOutputModeChoice.number(port[Slot::TcpMasterOutputMode]));
    out.put32(kOffScanRatio, dec(port[Slot::TcpMasterScanRatio]));
}

// Device-status bit of the owning node: flag, bit number and byte address.
void putNodeStatus(ImageBuffer& out, size_t offset, const NodeEntry* owner)
{
    if (!owner)
        return;  // the zeroed buffer already holds the "no node" bytes
    out.put8(offset, kStatusEnabledChoice.number(owner->statusEnabled));
    out.put8(offset + 1, dec(owner->statusBit));
    out.put16(offset + 2, hex(owner->statusAddress));
}

// A serial command record, and the part of an Ethernet one after the server's address.
void putCommandRecord(ImageBuffer& out, size_t at, const CommandEntry& c, const NodeEntry* owner)
{
    out.put8(at + 0, dec(c.nodeAddress));
    out.put8(at + 1, dec(c.functionCode));
    out.put16(at + 2, dec(c.registerStart));
    out.put16(at + 4, dec(c.dataCount));
    out.put16(at + 6, hex(c.mapAddress));
    out.put8(at + 8, dec(c.mapBit));
    out.put8(at + 9, kScanModeChoice.number(c.scanMode));
    out.put8(at + 10, kByteSwapChoice.number(c.byteSwap));
    putNodeStatus(out, at + kCommandStatusOffset, owner);
}

const NodeEntry* ethernetOwner(const CONFIG& port, const CommandEntry& command)
{
    for (int i = 0; i < port.nodesInUse(); ++i) {
        const NodeEntry& node = port.nodes[static_cast<size_t>(i)];
        if (!node.serverIp.empty() && node.serverIp == command.nodeIp &&
            node.address == command.nodeAddress)
            return &node;
    }
    return nullptr;
}

int putEthernetCommands(ImageBuffer& out, const CONFIG& port, int limit)
{
    const int n = std::min(port.commandsInUse(), limit);
    out.put32(kOffCommandCount, static_cast<uint64_t>(n));
    for (int k = 0; k < n; ++k) {
        const CommandEntry& c = port.commands[static_cast<size_t>(k)];
        const size_t at = kOffCommands + kEthernetCommandSize * static_cast<size_t>(k);
        out.put32(at, ipv4FromText(c.nodeIp));
        putCommandRecord(out, at + kCommandServerIpSize, c, ethernetOwner(port, c));
    }
    return n;
}

void putSerialPart(ImageBuffer& out, const CONFIG& port)
{
    const size_t s = kOffSerialSettings;
    out.put32(s + 0, kInterfaceChoice.number(port[Slot::MasterInterface]));
    out.put32(s + 4, dec(port[Slot::MasterBaud]));
    out.put8(s + 8, dec(port[Slot::MasterDataBits]));
    out.put8(s + 9, kParityChoice.number(port[Slot::MasterParity]));
    out.put8(s + 10, dec(port[Slot::MasterStopBits]));
    out.put32(s + 12, kSerialProtocolChoice.number(port[Slot::Protocol]));
    out.put32(s + 24, dec(port[Slot::MasterResponseTimeout]));
    out.put32(s + 28, dec(port[Slot::MasterPollDelay]));
    out.put32(s + 32, kOutputModeChoice.number(port[Slot::MasterOutputMode]));
    out.put32(s + 40, dec(port[Slot::MasterScanRatio]));

    const int m = std::min(port.commandsInUse(), kFixedCommandSlots);
    out.put32(kOffSerialCommandCount, static_cast<uint64_t>(m));
    for (int k = 0; k < m; ++k) {
        const CommandEntry& c = port.commands[static_cast<size_t>(k)];
        const size_t at = kOffSerialCommands + kSerialCommandSize * static_cast<size_t>(k);
        putCommandRecord(out, at, c, serialOwner(port, c));
    }
}

std::vector<uint8_t> encodeEtherNetIp(const CONFIG& port)
{
    ImageBuffer out;
    putHeader(out, kEtherNetIpImageSize - kFrameHeaderSize);
    const uint32_t mode = kEipIpModeChoice.number(port[Slot::EipIpMode]);
    out.put32(kOffEipIpMode, mode);
    // A gateway that gets its address from a server is sent the factory addresses.
    const bool staticMode = mode == kEipIpModeChoice.number(text::kStaticIp);
    out.put32(kOffEipAddresses + 0, staticMode ? ipv4FromText(port[Slot::EipIp]) : kDefaultIp);
    out.put32(kOffEipAddresses + 4, staticMode ? ipv4FromText(port[Slot::EipMask]) : kDefaultMask);
    out.put32(kOffEipAddresses + 8,
              staticMode ? ipv4FromText(port[Slot::EipGateway]) : kDefaultGateway);
    out.put32(kOffEipAddresses + 12, ipv4FromText(port[Slot::EipDns1]));
    out.put32(kOffEipAddresses + 16, ipv4FromText(port[Slot::EipDns2]));
    out.put32(kOffEipInstancePairs, kEipInstancePairs);
    out.put32(kOffEipInput102, dec(port[Slot::EipInput102]));
    out.put32(kOffEipOutput101, dec(port[Slot::EipOutput101]));
    out.put32(kOffEipInput112, dec(port[Slot::EipInput112]));
    out.put32(kOffEipOutput111, dec(port[Slot::EipOutput111]));
    out.put32(kOffEipInput122, dec(port[Slot::EipInput122]));
    out.put32(kOffEipOutput121, dec(port[Slot::EipOutput121]));
    out.put32(kOffEipNetStatus, kEipNetStatusChoice.number(port[Slot::EipNetStatus]));
    out.put32(kOffEipByteSwap, kEipByteSwapChoice.number(port[Slot::EipByteSwap]));
    return out.bytes(kEtherNetIpImageSize);
}

}  // namespace

std::vector<uint8_t> encodeImage(const ConfigStore& store, ImageLayout layout)
{
    if (layout == ImageLayout::EtherNetIp)
        return encodeEtherNetIp(store.ports[0]);

    ImageBuffer out;
    const bool compact = layout == ImageLayout::Compact;
    putFieldbus(out, store.fieldbus);
    putEthernetSettings(out, store.ports[0], compact);
    const int n = putEthernetCommands(out, store.ports[0],
                                      compact ? kCompactMaxCommands : kFixedCommandSlots);
    if (compact) {
        const size_t length = kCompactImageBaseSize + kEthernetCommandSize * static_cast<size_t>(n);
        putHeader(out, length - kFrameHeaderSize);
        return out.bytes(length);
    }
    putSerialPart(out, store.ports[1]);
    putHeader(out, kFixedImageSize - kFrameHeaderSize);
    return out.bytes(kFixedImageSize);
}

DownloadImage buildDownloadImage(const ConfigSnapshot& state, std::string_view firmware, Prompter& prompter)
{
    const LayoutDecision decision = chooseDownloadLayout(state, firmware, prompter);
    DownloadImage image;
    image.go = decision.go;
    image.message = decision.message;
    image.layout = decision.layout;
    if (decision.go)
        image.bytes = encodeImage(state.store(), decision.layout);
    return image;
}

}  // namespace tk880
