/*
 * Fills the configuration store from the bytes a gateway sent back, turning numbers into the texts
 * the fields hold. decodeUploadAnswer picks the decoder from the model and firmware, then derives
 * the byte counts from the commands in port 0. For type 4 the settings are read first and the
 * commands after them, and the node list is rebuilt along the way from the addresses in the
 * commands. The compact flag must match the image, because it decides which fields are read, how
 * many commands are accepted and whether a serial part follows.
 */
#include "ImageDecoder.h"

#include "ImageReader.h"
#include "model/ChoiceFields.h"
#include "model/CommandRecord.h"
#include "model/FieldText.h"
#include "model/MapAddress.h"
#include "protocol/EthernetProtocol.h"
#include "protocol/LayoutChoice.h"

#include "model/CommandBytes.h"
#include "model/ConfigStore.h"
#include "model/State.h"

#include <algorithm>
#include <map>
#include <utility>

namespace tk880 {

namespace {

void setChoice(std::string& field, const ChoiceField& choice, uint32_t number)
{
    // A number without a text in this choice leaves the field as it was.
    if (auto text = choice.text(number))
        field = std::string(*text);
}

// IP, mask, gateway and the two DNS addresses; an address reported as 255.255.255.255 is
// replaced by its field's factory value.
void readAddresses(const ImageReader& in, CONFIG& port, Slot first)
{
    for (int i = 0; i < 5; ++i) {
        const uint32_t address = in.u32(kOffIpAddresses + 4 * static_cast<size_t>(i));
        // Relies on the five slots following one another in Slot in image order: i = 2 reads the
        // third address, 8 bytes in, into the slot two after first.
        const Slot slot = static_cast<Slot>(slotIndex(first) + i);
        port[slot] = address == kInvalidIpv4 ? std::string(defaultSlotText(slot)) : ipv4Text(address);
    }
}

void readEthernetSettings(const ImageReader& in, CONFIG& port, bool compact)
{
    // The encoder writes the role as a 32-bit big-endian number, so its value sits in the fourth
    // byte; the IP mode below is read the same way.
    const uint8_t role = in.u8(kOffRole + 3);
    // A role that is neither master nor slave changes nothing here, and Protocol keeps its text
    // too.
    if (role == kRoleMaster) {
        port[Slot::Protocol] = std::string(text::kTcpMaster);
        setChoice(port[Slot::TcpMasterIpMode], kIpModeChoice, in.u8(kOffIpMode + 3));
        readAddresses(in, port, Slot::TcpMasterIp);
        port[Slot::TcpMasterResponseTimeout] = decimalText(in.u32(kOffResponseTimeout));
        port[Slot::TcpMasterPollDelay] = decimalText(in.u32(kOffPollDelay));
        setChoice(port[Slot::TcpMasterOutputMode], kOutputModeChoice, in.u32(kOffOutputMode));
        port[Slot::TcpMasterScanRatio] = decimalText(in.u32(kOffScanRatio));
    } else if (role == kRoleSlave) {
        port[Slot::Protocol] = std::string(text::kTcpSlave);
        setChoice(port[Slot::TcpSlaveIpMode], kIpModeChoice, in.u8(kOffIpMode + 3));
        readAddresses(in, port, Slot::TcpSlaveIp);
        const uint8_t unitId = in.u8(kOffSlaveUnitId);
        // The unit ID field does double duty: one reserved value means that the check is off.
        // TcpSlaveUnitId then keeps its text, since the image holds no number for it.
        if (unitId == kUnitIdNotChecked) {
            port[Slot::TcpSlaveCheckUnitId] = std::string(text::kOff);
        } else {
            port[Slot::TcpSlaveCheckUnitId] = std::string(text::kOn);
            port[Slot::TcpSlaveUnitId] = decimalText(unitId);
        }
        setChoice(port[Slot::TcpSlaveNetStatus], kTcpNetStatusChoice, in.u8(kOffSlaveNetStatus));
        if (compact)
            setChoice(port[Slot::ReadFunctionCode], kReadFunctionCodeChoice,
                      in.u8(kOffSlaveReadFunctionCode));
        port[Slot::TcpSlaveResponseTimeout] = decimalText(in.u32(kOffResponseTimeout));
        port[Slot::TcpSlavePollDelay] = decimalText(in.u32(kOffPollDelay));
        setChoice(port[Slot::TcpSlaveOutputMode], kOutputModeChoice, in.u32(kOffOutputMode));
        // For a slave the compact layout carries two start addresses and no scan ratio, so
        // TcpSlaveScanRatio keeps its text there; with the fixed layout the start addresses keep
        // theirs.
        if (compact) {
            port[Slot::ReadOnlyStart] = decimalText(in.u16(kOffReadOnlyStart));
            port[Slot::ReadWriteStart] = decimalText(in.u16(kOffReadWriteStart));
        } else {
            port[Slot::TcpSlaveScanRatio] = decimalText(in.u32(kOffScanRatio));
        }
    }
}

// The image carries commands only; a node is made for each distinct key in order of first
// appearance, and a node named by several commands keeps the status of the last of them.
template <typename Key> class NodeRebuilder {
public:
    explicit NodeRebuilder(CONFIG& port) : port_(port) {}

    NodeEntry& nodeFor(const Key& key, CommandEntry& command)
    {
        // emplace does nothing for a known key and returns the entry it has. Keys A, B, A get the
        // numbers 1, 2, 1, and count() is 2.
        auto [it, added] = numbers_.emplace(key, static_cast<int>(numbers_.size()) + 1);
        command.nodeNumber = it->second;
        (void)added;
        // Node numbers start at 1, array positions at 0.
        return port_.nodes[static_cast<size_t>(it->second - 1)];
    }

    int count() const { return static_cast<int>(numbers_.size()); }

private:
    CONFIG& port_;
    std::map<Key, int> numbers_;
};

void readNodeStatus(const ImageReader& in, size_t at, NodeEntry& node)
{
    // Four bytes: the enabled flag, the bit, and a big-endian 16-bit address. putNodeStatus in the
    // encoder writes the same order.
    setChoice(node.statusEnabled, kStatusEnabledChoice, in.u8(at));
    node.statusBit = decimalText(in.u8(at + 1));
    node.statusAddress = MapAddress::textOf(in.u16(at + 2));
}

// A serial command record, and the part of an Ethernet one after the server's address, up to the
// owning node's status. Returns the unit (node) address.
uint8_t readCommandRecord(const ImageReader& in, size_t at, CommandEntry& c)
{
    uint8_t record[kCommandRecordSize];
    for (size_t i = 0; i < kCommandRecordSize; ++i)
        record[i] = in.u8(at + i);
    // Decodes from a local copy, because the image may end early: bytes past its end read as zero
    // and give a record all the same.
    decodeCommandRecord(record, RecordDialect::Ethernet, c);
    return record[0];
}

void readEthernetCommands(const ImageReader& in, CONFIG& port, bool compact)
{
    const uint32_t announced = in.u32(kOffCommandCount);
    const int limit = compact ? kCompactMaxCommands : kFixedCommandSlots;
    // The minimum is taken on unsigned numbers before the cast: an announced 0xFFFFFFFF becomes
    // the limit, where a cast first would make it -1.
    const int n = static_cast<int>(std::min<uint32_t>(announced, static_cast<uint32_t>(limit)));
    port.commandCount = n;
    // The key needs both parts: unit 1 on two servers is two nodes, unit 1 twice on one server is
    // one.
    NodeRebuilder<std::pair<uint8_t, uint32_t>> nodes(port);
    for (int k = 0; k < n; ++k) {
        const size_t at = kOffCommands + kEthernetCommandSize * static_cast<size_t>(k);
        CommandEntry& c = port.commands[static_cast<size_t>(k)];
        const uint32_t ip = in.u32(at);
        const size_t record = at + kCommandServerIpSize;
        const uint8_t unit = readCommandRecord(in, record, c);
        c.nodeIp = ipv4Text(ip);

        NodeEntry& node = nodes.nodeFor({unit, ip}, c);
        // The node takes the same texts as its command, since the encoder finds a command's owner
        // by comparing exactly these two strings.
        node.address = c.nodeAddress;
        node.serverIp = c.nodeIp;
        node.name = nodeLabel(node.address, node.serverIp);
        readNodeStatus(in, record + kCommandStatusOffset, node);
    }
    port.nodeCount = nodes.count();
}

void readSerialPart(const ImageReader& in, CONFIG& port)
{
    const size_t s = kOffSerialSettings;
    setChoice(port[Slot::MasterInterface], kInterfaceChoice, in.u32(s + 0));
    port[Slot::MasterBaud] = decimalText(in.u32(s + 4));
    port[Slot::MasterDataBits] = decimalText(in.u8(s + 8));
    setChoice(port[Slot::MasterParity], kParityChoice, in.u8(s + 9));
    port[Slot::MasterStopBits] = decimalText(in.u8(s + 10));
    // Protocol and transfer mode are set to fixed texts and not read from the image, so this port
    // comes back as an RTU master whatever it was before.
    port[Slot::Protocol] = std::string(text::kModbusMaster);
    port[Slot::MasterTransferMode] = std::string(text::kRtu);
    port[Slot::MasterResponseTimeout] = decimalText(in.u32(s + 24));
    port[Slot::MasterPollDelay] = decimalText(in.u32(s + 28));
    setChoice(port[Slot::MasterOutputMode], kOutputModeChoice, in.u32(s + 32));
    // The download leaves these bytes zero: the gateway keeps no pulse time for this port, so
    // zero reads back as the unset "-1" the download started from.
    const uint32_t pulse = in.u32(s + 36);
    port[Slot::MasterPulseTime] = pulse == 0 ? std::string(text::kUnsetNumber) : decimalText(pulse);
    port[Slot::MasterScanRatio] = decimalText(in.u32(s + 40));

    const uint32_t announced = in.u32(kOffSerialCommandCount);
    // Capped like the Ethernet commands, but always at the fixed layout's count, since the compact
    // layout has no serial part.
    const int m = static_cast<int>(std::min<uint32_t>(announced, static_cast<uint32_t>(kFixedCommandSlots)));
    port.commandCount = m;
    // Commands on a serial line have no server address, so the unit alone tells nodes apart.
    NodeRebuilder<uint8_t> nodes(port);
    for (int k = 0; k < m; ++k) {
        const size_t at = kOffSerialCommands + kSerialCommandSize * static_cast<size_t>(k);
        CommandEntry& c = port.commands[static_cast<size_t>(k)];
        const uint8_t unit = readCommandRecord(in, at, c);

        NodeEntry& node = nodes.nodeFor(unit, c);
        node.address = c.nodeAddress;
        node.name = nodeLabel(node.address);
        readNodeStatus(in, at + kCommandStatusOffset, node);
    }
    port.nodeCount = nodes.count();
}

}  // namespace

void decodeType4Image(ConfigSnapshot& state, const uint8_t* data, size_t size, bool compact)
{
    const ImageReader in(data, size);
    ConfigStore& store = state.store();
    state.model.deviceType = 4;
    store.fieldbus[FieldbusField::BusType] = std::string(text::kProfibus);
    store.fieldbus[FieldbusField::InputBytes] = decimalText(in.u16(kOffInputBytes));
    store.fieldbus[FieldbusField::OutputBytes] = decimalText(in.u16(kOffOutputBytes));
    // The encoder writes this choice as a 16-bit big-endian number, so the second byte holds it.
    setChoice(store.fieldbus[FieldbusField::DoubleErrorClear], kDoubleErrorClearChoice,
              in.u8(kOffDoubleErrorClear + 1));

    readEthernetSettings(in, store.ports[0], compact);
    readEthernetCommands(in, store.ports[0], compact);
    // With the compact layout port 1 is not touched: its settings, commands and nodes stay as they
    // were before the upload.
    if (!compact)
        readSerialPart(in, store.ports[1]);
}

void decodeType5Image(ConfigStore& store, const uint8_t* data, size_t size)
{
    const ImageReader in(data, size);
    CONFIG& port = store.ports[0];
    setChoice(port[Slot::EipIpMode], kEipIpModeChoice, in.u32(kOffEipIpMode));
    // Listed one by one, in image order, so this does not depend on how the slots are numbered.
    // Unlike readAddresses, the loop puts in no factory values.
    const Slot addresses[] = {Slot::EipIp, Slot::EipMask, Slot::EipGateway, Slot::EipDns1, Slot::EipDns2};
    for (size_t i = 0; i < 5; ++i)
        port[addresses[i]] = ipv4Text(in.u32(kOffEipAddresses + 4 * i));
    port[Slot::EipInput102] = decimalText(in.u32(kOffEipInput102));
    port[Slot::EipOutput101] = decimalText(in.u32(kOffEipOutput101));
    port[Slot::EipInput112] = decimalText(in.u32(kOffEipInput112));
    port[Slot::EipOutput111] = decimalText(in.u32(kOffEipOutput111));
    port[Slot::EipInput122] = decimalText(in.u32(kOffEipInput122));
    port[Slot::EipOutput121] = decimalText(in.u32(kOffEipOutput121));
    setChoice(port[Slot::EipNetStatus], kEipNetStatusChoice, in.u32(kOffEipNetStatus));
    setChoice(port[Slot::EipByteSwap], kEipByteSwapChoice, in.u32(kOffEipByteSwap));
}

void decodeUploadAnswer(ConfigSnapshot& state, std::string_view firmware, const uint8_t* data, size_t size)
{
    if (state.model.isKvs600en()) {
        decodeType5Image(state.store(), data, size);
    } else {
        // Both conditions are needed: model flag 1 with firmware major version 1 is still read as
        // the fixed layout.
        const bool compact = state.model.modelFlag == 1 && firmwareMajor(firmware) >= 2;
        decodeType4Image(state, data, size, compact);
    }
    // Has to come last, as it works on the commands just decoded. After a type 5 image, which
    // carries none, it goes over the commands port 0 already had.
    recomputePort0ByteCounts(state.store());
}

void recomputePort0ByteCounts(ConfigStore& store)
{
    CONFIG& port = store.ports[0];
    for (int i = 0; i < port.commandsInUse(); ++i) {
        CommandEntry& c = port.commands[static_cast<size_t>(i)];
        c.byteCount = std::to_string(commandByteCount(c.functionCode, c.dataCount, c.mapBit));
    }
}

}  // namespace tk880
