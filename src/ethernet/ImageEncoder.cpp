/*
 * Builds the byte image that a download writes to the gateway. buildDownloadImage lets
 * chooseDownloadLayout decide whether to go on and in which layout, has unfitImageCommand look for
 * a command that cannot be stored, and then calls encodeImage. The put functions write into one
 * zeroed ImageBuffer at fixed offsets, so whatever they skip goes out as zero. The type 4 images
 * share the fieldbus and Ethernet parts, and the fixed one adds the serial port; the EtherNet/IP
 * image is built separately from port 0 alone.
 */
#include "ImageEncoder.h"

#include "ImageBuffer.h"
#include "model/ChoiceFields.h"
#include "model/FieldText.h"
#include "protocol/EthernetProtocol.h"

#include "model/CommandRecord.h"
#include "model/ConfigStore.h"
#include "model/MapAddress.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/TextNumber.h"

#include <algorithm>

namespace tk880 {

namespace {

uint64_t dec(const std::string& text)
{
    // A negative number wraps in the cast, and the put functions keep its low bits: -1 in a 16-bit
    // field goes out as 0xFFFF.
    return static_cast<uint64_t>(leadingDecimal(text));
}

// The owning node's status as its entry carries it: flag, bit and 16-bit byte address. Nothing
// when the bit or the address does not fit.
struct NodeStatus {
    uint8_t enabled = 0;
    uint8_t bit = 0;
    uint16_t address = 0;
};

std::optional<NodeStatus> nodeStatus(const NodeEntry& owner)
{
    const int64_t bit = leadingDecimal(owner.statusBit);
    const int64_t address = MapAddress::lenient(owner.statusAddress);
    // Checked on the wide numbers, before the casts below: a bit of 256 would otherwise turn into
    // 0 without notice.
    if (bit < 0 || bit > 0xFF || address < 0 || address > 0xFFFF)
        return std::nullopt;
    return NodeStatus{static_cast<uint8_t>(kStatusEnabledChoice.number(owner.statusEnabled)),
                      static_cast<uint8_t>(bit), static_cast<uint16_t>(address)};
}

void putHeader(ImageBuffer& out, size_t bodyLength)
{
    out.put32(kOffCode, kCodeWriteConfig);
    // Counts the bytes after the header only, so callers subtract kFrameHeaderSize from the image
    // size.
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
    // Takes five neighbouring slots from first on, so their order in Slot has to be the order in
    // the image; readAddresses in the decoder relies on the same.
    for (int i = 0; i < 5; ++i)
        out.put32(offset + 4 * static_cast<size_t>(i),
                  ipv4FromText(port.slots[static_cast<size_t>(slotIndex(first) + i)]));
}

uint8_t effectiveUnitId(const CONFIG& port)
{
    const std::string& check = port[Slot::TcpSlaveCheckUnitId];
    const int64_t id = leadingDecimal(port[Slot::TcpSlaveUnitId]);
    // An ID counts only with the check on and within 1 to 255. On with "17" gives 17; On with "0"
    // or "300" falls through to 1, as does a check text that is neither On nor Off.
    if (check == text::kOn && id >= 1 && id <= 255)
        return static_cast<uint8_t>(id);
    if (check == text::kOff)
        return kUnitIdNotChecked;
    return 1;
}

void putEthernetSettings(ImageBuffer& out, const CONFIG& port, bool compact)
{
    // Each protocol text other than the TCP slave's is written as a master.
    if (port[Slot::Protocol] == text::kTcpSlave) {
        out.put32(kOffIpMode, kIpModeChoice.number(port[Slot::TcpSlaveIpMode]));
        putAddresses(out, kOffIpAddresses, port, Slot::TcpSlaveIp);
        out.put32(kOffRole, kRoleSlave);
        out.put8(kOffSlaveUnitId, effectiveUnitId(port));
        out.put8(kOffSlaveNetStatus, kTcpNetStatusChoice.number(port[Slot::TcpSlaveNetStatus]));
        if (compact)
            out.put8(kOffSlaveReadFunctionCode, kReadFunctionCodeChoice.number(port[Slot::ReadFunctionCode]));
        out.put32(kOffResponseTimeout, dec(port[Slot::TcpSlaveResponseTimeout]));
        out.put32(kOffPollDelay, dec(port[Slot::TcpSlavePollDelay]));
        out.put32(kOffOutputMode, kOutputModeChoice.number(port[Slot::TcpSlaveOutputMode]));
        // The decoder makes the same split, so a field added to one layout has to be added on both
        // sides.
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
    // The decoder does not read these two back, so after an upload the unit ID settings of a
    // master are the ones the store had before.
    out.put16(kOffMasterCheckUnitId, kCheckUnitIdChoice.number(port[Slot::TcpMasterCheckUnitId]));
    out.put16(kOffMasterUnitId, dec(port[Slot::TcpMasterUnitId]));
    out.put32(kOffResponseTimeout, dec(port[Slot::TcpMasterResponseTimeout]));
    out.put32(kOffPollDelay, dec(port[Slot::TcpMasterPollDelay]));
    out.put32(kOffOutputMode, kOutputModeChoice.number(port[Slot::TcpMasterOutputMode]));
    out.put32(kOffScanRatio, dec(port[Slot::TcpMasterScanRatio]));
}

// Device-status bit of the owning node. False, with nothing written, when it does not fit.
bool putNodeStatus(ImageBuffer& out, size_t offset, const NodeEntry* owner)
{
    if (!owner)
        return true;  // the zeroed buffer already holds the "no node" bytes
    const std::optional<NodeStatus> status = nodeStatus(*owner);
    if (!status)
        return false;
    out.put8(offset, status->enabled);
    out.put8(offset + 1, status->bit);
    out.put16(offset + 2, status->address);
    return true;
}

// A serial command record, and the part of an Ethernet one after the server's address. False,
// with nothing written, when a field does not fit the record.
bool putCommandRecord(ImageBuffer& out, size_t at, const CommandEntry& c, const NodeEntry* owner)
{
    uint8_t record[kCommandRecordSize];
    // A result that tests true is a refusal. The record is built in a local array, so nothing of a
    // refused one reaches the image.
    if (encodeCommandRecord(c, record))
        return false;
    for (size_t i = 0; i < kCommandRecordSize; ++i)
        out.put8(at + i, record[i]);
    return putNodeStatus(out, at + kCommandStatusOffset, owner);
}

const NodeEntry* ethernetOwner(const CONFIG& port, const CommandEntry& command)
{
    for (int i = 0; i < port.nodesInUse(); ++i) {
        const NodeEntry& node = port.nodes[static_cast<size_t>(i)];
        // Compares texts, not numbers, so the server address and the node address must be spelt
        // alike in both. A node without a server address never matches, not even a command whose
        // own is empty. The first match wins.
        if (!node.serverIp.empty() && node.serverIp == command.nodeIp && node.address == command.nodeAddress)
            return &node;
    }
    // No owner is allowed: the command is still written, with zeros for its status.
    return nullptr;
}

// The number of commands written, or nothing when one of them does not fit.
std::optional<int> putEthernetCommands(ImageBuffer& out, const CONFIG& port, int limit)
{
    // Commands beyond the limit are left out, and the count written next is the shortened one, so
    // the two agree.
    const int n = std::min(port.commandsInUse(), limit);
    out.put32(kOffCommandCount, static_cast<uint64_t>(n));
    for (int k = 0; k < n; ++k) {
        const CommandEntry& c = port.commands[static_cast<size_t>(k)];
        const size_t at = kOffCommands + kEthernetCommandSize * static_cast<size_t>(k);
        out.put32(at, ipv4FromText(c.nodeIp));
        // A refusal gives up the whole image: encodeImage then returns no bytes, and the partly
        // filled buffer is dropped.
        if (!putCommandRecord(out, at + kCommandServerIpSize, c, ethernetOwner(port, c)))
            return std::nullopt;
    }
    return n;
}

bool putSerialPart(ImageBuffer& out, const CONFIG& port)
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
    // Bytes 36 to 39 of this block are skipped and stay zero, which the decoder reads back as an
    // unset pulse time.
    out.put32(s + 40, dec(port[Slot::MasterScanRatio]));

    const int m = std::min(port.commandsInUse(), kFixedCommandSlots);
    out.put32(kOffSerialCommandCount, static_cast<uint64_t>(m));
    for (int k = 0; k < m; ++k) {
        const CommandEntry& c = port.commands[static_cast<size_t>(k)];
        const size_t at = kOffSerialCommands + kSerialCommandSize * static_cast<size_t>(k);
        // Here the owner comes from serialOwner, as nodes on a serial line are not told apart by a
        // server address.
        if (!putCommandRecord(out, at, c, serialOwner(port, c)))
            return false;
    }
    return true;
}

// The ports and command counts each image carries.
int imageCommandLimit(ImageLayout layout)
{
    // Shared by encodeImage and unfitImageCommand, so that the check looks at exactly the commands
    // that would be written.
    return layout == ImageLayout::Compact ? kCompactMaxCommands : kFixedCommandSlots;
}

std::vector<uint8_t> encodeEtherNetIp(const CONFIG& port)
{
    ImageBuffer out;
    // This image has one fixed size, so its header can be written first.
    putHeader(out, kEtherNetIpImageSize - kFrameHeaderSize);
    const uint32_t mode = kEipIpModeChoice.number(port[Slot::EipIpMode]);
    out.put32(kOffEipIpMode, mode);
    // A gateway that gets its address from a server is sent the factory addresses.
    const bool staticMode = mode == kEipIpModeChoice.number(text::kStaticIp);
    out.put32(kOffEipAddresses + 0, staticMode ? ipv4FromText(port[Slot::EipIp]) : kDefaultIp);
    out.put32(kOffEipAddresses + 4, staticMode ? ipv4FromText(port[Slot::EipMask]) : kDefaultMask);
    out.put32(kOffEipAddresses + 8, staticMode ? ipv4FromText(port[Slot::EipGateway]) : kDefaultGateway);
    // The DNS addresses go out as entered in every mode; the switch to factory values covers the
    // IP, mask and gateway only.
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
    // This layout has no command table, so it never ends in the empty result that stands for a
    // refused command below.
    if (layout == ImageLayout::EtherNetIp)
        return encodeEtherNetIp(store.ports[0]);

    ImageBuffer out;
    const bool compact = layout == ImageLayout::Compact;
    putFieldbus(out, store.fieldbus);
    putEthernetSettings(out, store.ports[0], compact);
    const std::optional<int> n = putEthernetCommands(out, store.ports[0], imageCommandLimit(layout));
    if (!n)
        return {};
    if (compact) {
        // The compact image ends after its last command, so its length, and with it the header, is
        // known only now. Three commands give the base size plus three command sizes; none gives
        // the base size alone.
        const size_t length = kCompactImageBaseSize + kEthernetCommandSize * static_cast<size_t>(*n);
        putHeader(out, length - kFrameHeaderSize);
        return out.bytes(length);
    }
    if (!putSerialPart(out, store.ports[1]))
        return {};
    // The fixed image has the same length however many commands are in use; unused slots go out as
    // zeros.
    putHeader(out, kFixedImageSize - kFrameHeaderSize);
    return out.bytes(kFixedImageSize);
}

std::optional<std::string> unfitImageCommand(const ConfigStore& store, ImageLayout layout)
{
    if (layout == ImageLayout::EtherNetIp)
        return std::nullopt;
    // Only the fixed layout carries the serial port, so for the compact one a command there cannot
    // stop the download.
    const int ports = layout == ImageLayout::Fixed ? 2 : 1;
    for (int p = 0; p < ports; ++p) {
        const CONFIG& c = store.ports[static_cast<size_t>(p)];
        const int n = std::min(c.commandsInUse(), imageCommandLimit(layout));
        const char* where = p == 0 ? "以太网" : "串口";  // the tree's port names
        for (int k = 0; k < n; ++k) {
            const CommandEntry& command = c.commands[static_cast<size_t>(k)];
            // The record is tested before the node status, the order in which putCommandRecord
            // meets them, and the first refusal found is the one reported.
            if (auto refusal = commandRecordRefusal(command))
                return commandRefusalText(where, k, *refusal);
            const NodeEntry* owner = p == 0 ? ethernetOwner(c, command) : serialOwner(c, command);
            // A command without an owner passes, as its status bytes simply stay zero.
            if (owner && !nodeStatus(*owner)) {
                // nodeStatus does not say which value failed, so the bit is tested again. Bit
                // "300" is reported as the bit; bit "3" with address 10000 hexadecimal is reported
                // as the address. When both are out of range, the bit is named.
                const bool bitFits =
                    leadingDecimal(owner->statusBit) >= 0 && leadingDecimal(owner->statusBit) <= 0xFF;
                // The node grids' captions: the serial port's nodes show their own rows.
                if (bitFits)
                    return commandRefusalText(
                        where, k, p == 0 ? "内存映射地址(十六进制)" : "内存映射起始地址(十六进制)",
                        owner->statusAddress);
                return commandRefusalText(where, k, p == 0 ? "内存映射位偏移量(0～7)" : "内存映射位偏移量",
                                          owner->statusBit);
            }
        }
    }
    return std::nullopt;
}

DownloadImage buildDownloadImage(const ConfigSnapshot& state, std::string_view firmware, Prompter& prompter)
{
    const LayoutDecision decision = chooseDownloadLayout(state, firmware, prompter);
    DownloadImage image;
    image.go = decision.go;
    image.message = decision.message;
    image.layout = decision.layout;
    if (decision.go && decision.layout != ImageLayout::EtherNetIp) {
        // Runs before encoding because encodeImage answers a refusal with an empty vector and no
        // reason, while this gives the text to show.
        if (auto refusal = unfitImageCommand(state.store(), decision.layout)) {
            prompter.inform(*refusal, {}, PromptIcon::Warning);
            // Overrides the decision to go on; the image keeps its layout but has no bytes.
            image.go = false;
            image.message = *refusal;
            return image;
        }
    }
    // When the decision was not to go, bytes stays empty, so callers have to look at go first.
    if (decision.go)
        image.bytes = encodeImage(state.store(), decision.layout);
    return image;
}

}  // namespace tk880
