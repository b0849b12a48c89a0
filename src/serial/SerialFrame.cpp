#include "SerialFrame.h"

#include "SerialCodes.h"
#include "protocol/SerialProtocol.h"

#include "model/CommandRecord.h"
#include "model/ConfigStore.h"
#include "model/TextNumber.h"

#include <cassert>

namespace tk880::serial {

namespace {

// Going through the unsigned type makes the wrap well defined for negative values: 300 gives 44,
// -1 gives 255.
uint8_t low8(int64_t v)
{
    return static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFF);
}

// High byte first: 1000 is 0x03E8 and is stored as 03, E8. The buffer must reach to offset + 1.
void put16(Bytes& b, size_t offset, int64_t v)
{
    const auto u = static_cast<uint64_t>(v);
    b[offset] = static_cast<uint8_t>((u >> 8) & 0xFF);
    b[offset + 1] = static_cast<uint8_t>(u & 0xFF);
}

uint8_t number8(const std::string& text)
{
    return low8(leadingDecimal(text));
}

// The code is the position in kBaudRates, so "9600" gives 4. A rate not listed gives 0, which is
// also the code of 300.
uint8_t baudCode(const std::string& text)
{
    const int64_t baud = leadingDecimal(text);
    for (size_t i = 0; i < kBaudRates.size(); ++i)
        if (baud == kBaudRates[i])
            return static_cast<uint8_t>(i);
    return 0;
}

uint8_t portByte(int port)
{
    return static_cast<uint8_t>(port);
}

// Sums everything before the last byte, so it must come after the last change to the frame.
void seal(Bytes& frame)
{
    frame.back() = checksum(frame.data(), frame.size() - 1);
}

}  // namespace

// The sum modulo 256: F0 and 20 add up to 0x110, which gives 10.
uint8_t checksum(const uint8_t* data, size_t size)
{
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

Bytes makeFrame(uint8_t code, const Bytes& data)
{
    // The length travels in one byte. The assert is gone in builds with NDEBUG, so callers must
    // keep to this limit themselves.
    assert(data.size() <= 0xFF);
    Bytes frame;
    frame.reserve(frameSize(data.size()));
    frame.push_back(code);
    frame.push_back(static_cast<uint8_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    // Computed while the frame holds code, length and data, so the checksum does not include
    // itself.
    frame.push_back(checksum(frame));
    return frame;
}

Bytes readDeviceInfoRequest()
{
    return makeFrame(kReadDeviceInfo, {});
}
Bytes readDeviceNetParamsRequest()
{
    return makeFrame(kReadDeviceNetParams, {});
}
Bytes readProfibusParamsRequest()
{
    return makeFrame(kReadProfibusParams, {});
}
Bytes readModbusParamsRequest(int port)
{
    return makeFrame(kReadModbusParams, {portByte(port)});
}
Bytes readCommandCountRequest(int port)
{
    return makeFrame(kReadCommandCount, {portByte(port)});
}

Bytes clearCommandsRequest(int port)
{
    return makeFrame(kClearCommands, {portByte(port), kClearKey1, kClearKey2});
}

Bytes readCommandPacketRequest(int port, int packet)
{
    return makeFrame(kReadCommandPacket, {portByte(port), low8(packet)});
}

// The order of the four bytes is the order on the wire. An input size of "160" is sent as 6, an
// output size of "112" as 5.
Bytes deviceNetParamsRequest(const ConfigStore& store)
{
    const FIELDBUS& f = store.fieldbus;
    return makeFrame(kWriteDeviceNetParams, {number8(f[FieldbusField::BusAddress]),
                                             codeOf(kDeviceNetBauds, f[FieldbusField::BusBaud]),
                                             codeOf(kDeviceNetInputSizes, f[FieldbusField::InputBytes]),
                                             codeOf(kDeviceNetOutputSizes, f[FieldbusField::OutputBytes])});
}

Bytes profibusParamsRequest(const ConfigStore& store, int deviceType)
{
    const FIELDBUS& f = store.fieldbus;
    Bytes data{codeOf(kProfibusSizes, f[FieldbusField::InputBytes]),
               codeOf(kProfibusSizes, f[FieldbusField::OutputBytes])};
    // Only type 3 has this third byte; makeFrame() takes the length from the data, so it follows
    // by itself.
    if (deviceType == 3)
        data.push_back(store.ports[0][Slot::FieldbusExtraOption] == text::kOn ? 1 : 0);
    return makeFrame(kWriteProfibusParams, data);
}

Bytes modbusParamsRequest(const CONFIG& c, int portIndex, int deviceType)
{
    const bool longForm = deviceType == 3;
    // Starts as zeros, so fields that do not belong to the port's protocol are sent as 0.
    Bytes b(longForm ? kLongParamsSize : kShortParamsSize, 0);
    b[kOffCode] = kWriteModbusParams;
    b[kOffLength] = static_cast<uint8_t>(longForm ? kLongParamsLength : kShortParamsLength);
    b[kOffPort] = portByte(portIndex);

    const uint8_t protocol = codeOf(kProtocols, c[Slot::Protocol]);
    b[kOffProtocol] = protocol;
    // The line settings come from the slot group of the port's protocol; an unknown protocol
    // is sent as the master (code 0) with the master's settings.
    struct Group {
        Slot baud, dataBits, parity, stopBits;
    };
    // The rows must stay in the order of the protocol codes 0 to 3, because the code is the index.
    // codeOf() returns a table code or 0, so the index stays inside.
    const Group groups[] = {
        {Slot::MasterBaud, Slot::MasterDataBits, Slot::MasterParity, Slot::MasterStopBits},
        {Slot::SlaveBaud, Slot::SlaveDataBits, Slot::SlaveParity, Slot::SlaveStopBits},
        {Slot::CustomBaud, Slot::CustomDataBits, Slot::CustomParity, Slot::CustomStopBits},
        {Slot::GeneralBaud, Slot::GeneralDataBits, Slot::GeneralParity, Slot::GeneralStopBits},
    };
    const Group& g = groups[protocol];
    b[kOffBaud] = baudCode(c[g.baud]);
    b[kOffDataBits] = codeOf(kDataBits, c[g.dataBits]);
    b[kOffParity] = codeOf(kParities, c[g.parity]);
    b[kOffStopBits] = codeOf(kStopBits, c[g.stopBits]);
    if (protocol == kProtocolMaster)
        b[kOffTransferMode] = codeOf(kTransferModes, c[Slot::MasterTransferMode]);
    else if (protocol == kProtocolSlave)
        b[kOffTransferMode] = codeOf(kTransferModes, c[Slot::SlaveTransferMode]);

    if (protocol == kProtocolSlave)
        b[kOffSlaveAddress] = number8(c[Slot::SlaveAddress]);
    if (protocol == kProtocolMaster) {
        put16(b, kOffResponseTimeout, leadingDecimal(c[Slot::MasterResponseTimeout]));
        // Sent in tens, with the remainder dropped: "125" gives 12. The largest value that fits
        // the byte is 2559, sent as 255; 2560 would wrap to 0.
        b[kOffPollDelay] = low8(leadingDecimal(c[Slot::MasterPollDelay]) / 10);
        b[kOffOutputMode] = codeOf(kOutputModes, c[Slot::MasterOutputMode]);
        // The unset pulse time "-1" divides to 0.
        b[kOffPulseTime] = low8(leadingDecimal(c[Slot::MasterPulseTime]) / 10);
        b[kOffScanRatio] = number8(c[Slot::MasterScanRatio]);
    }
    if (longForm) {
        if (protocol == kProtocolGeneral) {
            b[kOffFrameEnd] = codeOf(kFrameEnds, c[Slot::GeneralFrameEnd]);
            put16(b, kOffFrameTimeout, leadingDecimal(c[Slot::GeneralFrameTimeout]));
            b[kOffFrameLength] = number8(c[Slot::GeneralFrameLength]);
            b[kOffOption1] = codeOf(kOnOff, c[Slot::GeneralOption1]);
            put16(b, kOffOption1Value, leadingDecimal(c[Slot::GeneralOption1Value]));
            b[kOffOption2] = codeOf(kOnOff, c[Slot::GeneralOption2]);
        }
        // Set for every protocol in the long form, unlike the fields above, which belong to the
        // general mode.
        b[kOffInterface] = codeOf(kInterfaces, c[Slot::GeneralInterface]);
    }
    seal(b);
    return b;
}

std::optional<Bytes> commandRecord(const CommandEntry& command)
{
    Bytes r(kCommandRecordSize, 0);
    if (encodeCommandRecord(command, r.data()))
        return std::nullopt;
    return r;
}

std::optional<Bytes> writeCommandRequest(int port, int index, const CommandEntry& command)
{
    const std::optional<Bytes> record = commandRecord(command);
    if (!record)
        return std::nullopt;
    Bytes data{portByte(port), low8(index)};
    data.insert(data.end(), record->begin(), record->end());
    return makeFrame(kWriteCommand, data);
}

}  // namespace tk880::serial
