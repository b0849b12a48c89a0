#include "SerialGatewayCore.h"

#include "protocol/SerialProtocol.h"

#include "model/State.h"

#include <algorithm>

namespace tk880::sim {

using namespace serial;

namespace {

// The order of the tests matters: the minimum size must hold before the length byte is read, and
// the size must match before the checksum over everything but the last byte means anything.
bool wellFormed(const Bytes& r)
{
    return r.size() >= kFrameOverhead && r.size() == frameSize(r[kOffLength]) &&
           checksum(r.data(), r.size() - 1) == r.back();
}

Bytes ack(uint8_t code)
{
    return {code, 0, code};
}

}  // namespace

// Matching is exact and case-sensitive. The kind None has no name here, so "none" gives nullopt
// like an unknown word.
std::optional<GatewayFault::Kind> faultKindFromName(const std::string& name)
{
    using K = GatewayFault::Kind;
    const std::pair<const char*, K> names[] = {{"silent", K::Silent},       {"late", K::Late},
                                               {"checksum", K::Checksum},   {"error", K::Error},
                                               {"truncated", K::Truncated}, {"wrong-form", K::WrongForm}};
    for (const auto& [n, k] : names)
        if (name == n)
            return k;
    return std::nullopt;
}

SerialGatewayCore::SerialGatewayCore(int deviceType, int deviceCode)
    : type_(deviceType), deviceCode_(deviceCode < 0 ? deviceType + 1 : deviceCode)
{
    using std::chrono::milliseconds;
    delays_.fill(milliseconds(5));
    for (uint8_t code : {kWriteModbusParams, kWriteCommand, kWriteDeviceNetParams, kWriteProfibusParams})
        delays_[code] = milliseconds(10);
    // Erasing a port's command table takes the longest.
    delays_[kClearCommands] = milliseconds(20);
}

size_t SerialGatewayCore::frameLength(const uint8_t* data, size_t size)
{
    return size > kOffLength ? frameSize(data[kOffLength]) : 0;
}

Bytes SerialGatewayCore::errorReply(uint8_t code, uint8_t e1) const
{
    return makeFrame(errorCode(code), {e1, 0});
}

// Callers must have checked the port, since it indexes the table directly. The port byte goes
// ahead of the block.
Bytes SerialGatewayCore::parameterReply(int port, bool longForm) const
{
    const auto& block = memory_.modbusBlocks[static_cast<size_t>(port)];
    Bytes data{static_cast<uint8_t>(port)};
    data.insert(data.end(), block.begin(), block.begin() + (longForm ? kBlockSize : kShortBlockSize));
    return makeFrame(kReadModbusParams, data);
}

Bytes SerialGatewayCore::packetReply(int port, int packet) const
{
    const int perPacket = type_ == 2 ? kCommandsPerPacketFourSubnet : kCommandsPerPacket;
    // The stored count is capped before it bounds the loop over the records.
    const int count = std::min<int>(memory_.commandCounts[static_cast<size_t>(port)], kMaxCommandIndex);
    Bytes data{static_cast<uint8_t>(port)};
    // With 4 commands per packet and a count of 6, packet 1 would carry indices 4 and 5, and
    // packet 2 would be a frame holding just the port byte.
    for (int i = packet * perPacket; i < std::min(count, (packet + 1) * perPacket); ++i) {
        data.push_back(static_cast<uint8_t>(i));
        const Record& r = memory_.records[static_cast<size_t>(port)][static_cast<size_t>(i)];
        data.insert(data.end(), r.begin(), r.end());
    }
    return makeFrame(kReadCommandPacket, data);
}

Bytes SerialGatewayCore::answer(const Bytes& q)
{
    const uint8_t code = q[kOffCode];
    const size_t length = q[kOffLength];
    const int port = length > 0 ? q[kOffPort] : 0;
    const bool portOk = port < kPortCount && (type_ == 2 || port == 0);
    const bool longForm = type_ == 3;
    switch (code) {
    case kReadDeviceInfo: {
        Bytes info(kDeviceInfoLength, 0);
        info[0] = static_cast<uint8_t>(deviceCode_);
        return makeFrame(code, info);
    }
    case kWriteModbusParams: {
        const size_t expected = longForm ? kLongParamsLength : kShortParamsLength;
        if (!portOk || length != expected)
            return errorReply(code, 2);
        auto& block = memory_.modbusBlocks[static_cast<size_t>(port)];
        block.fill(0);
        std::copy(q.begin() + kOffProtocol, q.end() - 1, block.begin());
        return ack(code);
    }
    case kReadModbusParams:
        if (!portOk)
            return {};
        {
            const bool wrongForm = fault_.kind == GatewayFault::Kind::WrongForm &&
                                   (fault_.onCode < 0 || fault_.onCode == kReadModbusParams);
            return parameterReply(port, wrongForm ? !longForm : longForm);
        }
    case kWriteCommand: {
        const uint8_t index = length == kWriteCommandLength ? q[kOffCommandIndex] : 0xFF;
        if (!portOk || index >= kMaxCommandIndex)
            return errorReply(code, 2);
        auto& record = memory_.records[static_cast<size_t>(port)][index];
        std::copy(q.begin() + kOffRecord, q.begin() + kOffRecord + kRecordSize, record.begin());
        auto& count = memory_.commandCounts[static_cast<size_t>(port)];
        count = std::max<uint16_t>(count, static_cast<uint16_t>(index + 1));
        return ack(code);
    }
    case kClearCommands:
        if (!portOk || length != 3 || q[3] != kClearKey1 || q[4] != kClearKey2)
            return {};
        memory_.commandCounts[static_cast<size_t>(port)] = 0;
        memory_.records[static_cast<size_t>(port)] = {};
        return ack(code);
    case kReadCommandCount: {
        if (!portOk)
            return {};
        const uint16_t count = memory_.commandCounts[static_cast<size_t>(port)];
        return makeFrame(code, {static_cast<uint8_t>(port), static_cast<uint8_t>(count >> 8),
                                static_cast<uint8_t>(count & 0xFF)});
    }
    case kReadCommandPacket:
        if (!portOk || length != 2)
            return {};
        return packetReply(port, q[3]);
    case kWriteDeviceNetParams:
        if (type_ != 0 || length != kDeviceNetLength)
            return errorReply(code, 1);
        std::copy(q.begin() + kOffData, q.end() - 1, memory_.deviceNet.begin());
        return ack(code);
    case kReadDeviceNetParams:
        return type_ == 0 ? makeFrame(code, Bytes(memory_.deviceNet.begin(), memory_.deviceNet.end()))
                          : Bytes{};
    case kWriteProfibusParams: {
        const size_t expected = longForm ? kProfibusLengthType3 : kProfibusLength;
        if ((type_ != 1 && type_ != 3) || length != expected)
            return errorReply(code, 1);
        memory_.profibus.fill(0);
        std::copy(q.begin() + kOffData, q.end() - 1, memory_.profibus.begin());
        return ack(code);
    }
    case kReadProfibusParams: {
        if (type_ != 1 && type_ != 3)
            return {};
        Bytes reply =
            makeFrame(code, Bytes(memory_.profibus.begin(), memory_.profibus.begin() + kProfibusLength));
        if (longForm) {
            // DeviceType 3 keeps L = 2 and puts the extra option after the two size codes; the
            // checksum then sums all five bytes before it.
            reply.insert(reply.end() - 1, memory_.profibus[kProfibusLength]);
            reply.back() = checksum(reply.data(), reply.size() - 1);
        }
        return reply;
    }
    default: return {};
    }
}

std::optional<SerialGatewayCore::Reply> SerialGatewayCore::handle(const Bytes& request)
{
    if (!wellFormed(request))
        return std::nullopt;
    const bool faulty =
        fault_.kind != GatewayFault::Kind::None && (fault_.onCode < 0 || fault_.onCode == request[kOffCode]);
    if (faulty && fault_.kind == GatewayFault::Kind::Silent)
        return std::nullopt;
    Bytes reply = faulty && fault_.kind == GatewayFault::Kind::Error
                      ? errorReply(request[kOffCode], static_cast<uint8_t>(fault_.e1))
                      : answer(request);
    if (reply.empty())
        return std::nullopt;
    std::chrono::milliseconds delay = delays_[request[kOffCode]];
    if (faulty) {
        switch (fault_.kind) {
        case GatewayFault::Kind::Late: delay = std::chrono::milliseconds(fault_.lateMs); break;
        case GatewayFault::Kind::Checksum: reply.back() = static_cast<uint8_t>(reply.back() + 1); break;
        case GatewayFault::Kind::Truncated: reply.resize(std::max<size_t>(1, reply.size() / 2)); break;
        default: break;
        }
    }
    return Reply{std::move(reply), delay};
}

void SerialGatewayCore::load(const State& state)
{
    const ConfigStore& store = state.store();
    const GatewayFault kept = fault_;
    fault_ = {};
    if (type_ == 0)
        handle(deviceNetParamsRequest(store));
    else if (type_ == 1 || type_ == 3)
        handle(profibusParamsRequest(store, type_));
    const int ports = type_ == 2 ? kPortCount : 1;
    for (int p = 0; p < ports; ++p) {
        const CONFIG& c = store.ports[static_cast<size_t>(p)];
        handle(modbusParamsRequest(c, p, type_));
        handle(clearCommandsRequest(p));
        for (int j = 0; j < c.commandsInUse(); ++j)
            if (const auto request = writeCommandRequest(p, j, c.commands[static_cast<size_t>(j)]))
                handle(*request);
    }
    fault_ = kept;
}

}  // namespace tk880::sim
