/*
 * Reads a gateway's configuration over the serial line and decodes it into the store, in two
 * separate stages. The first stage asks for the device info, whose first byte picks the one-subnet
 * or the four-subnet path; the exchanges go through one helper that has the judge file good
 * replies in the tables. A failed step ends the sequence with an outcome carrying its message. The
 * second stage needs no line: it resets the store and fills it from the tables, so it must be
 * given those of a successful run.
 */
#include "SerialUpload.h"

#include "SerialCodes.h"
#include "SerialFrame.h"

#include "model/Clock.h"
#include "model/CommandRecord.h"
#include "model/State.h"
#include "model/TextNumber.h"

#include <algorithm>
#include <cstdio>

namespace tk880::serial {

const char* const kUploadComplete = "上载完成!";

namespace {

const char* const kRunning = "正在上载配置信息";
const char* const kWait = "请等待...";

const char* const kDeviceTypeTimeout = "读网关设备类型超时，请检查串口设置等";
const char* const kUploadError = "上载出错。请检查串口选择和配置、设备是否上电、是否处于配置模式等";
const char* const kFieldbusTimeout = "读DeviceNet/Profibus配置超时";
const char* const kFieldbusRefused = "读DeviceNet/Profibus配置出错";
const char* const kParamsTimeout = "读Modbus配置超时";
const char* const kParamsRefused = "读Modbus配置出错";
const char* const kSubnetParamsRefused = "读子网%dModbus配置出错";
const char* const kCountTimeout = "读Modbus命令数超时";
const char* const kCountRefused = "读Modbus命令数出错";
const char* const kSubnetCountRefused = "读子网%dModbus命令数出错";
const char* const kListTimeout = "读Modbus命令列表超时";
const char* const kListRefused = "读Modbus命令列表包%d出错";
const char* const kSubnetListRefused = "读子网%dModbus命令列表包%d出错";

const char* const kStepTexts[3][3] = {
    {"上载DeviceNet参数配置", "上载Modbus参数配置", "上载Modbus命令配置"},
    {"上载Profibus参数配置", "上载Modbus参数配置", "上载Modbus命令配置"},
    {"上载Profibus参数配置", "上载子网参数配置", "上载子网命令配置"},
};
const char* const kSubnetStep = "上载子网%dModbus配置及命令列表";

// The pattern is known only at run time, so the caller must see that it holds exactly one %d. A
// text over 159 bytes is cut, not overrun.
std::string format(const char* pattern, int a)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, a);
    return buffer;
}

std::string format(const char* pattern, int a, int b)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

// Commands of a port that are decoded.
int decodedCount(const UploadTables& t, int port)
{
    // The count is the gateway's own 16-bit number and may exceed the table. The cap keeps the
    // decoding loops inside `records`, which has kMaxCommandIndex rows per port.
    return std::min<int>(t.commandCounts[static_cast<size_t>(port)], kMaxCommandIndex);
}

}  // namespace

int commandsPerPacket(int deviceTypeInForce)
{
    // Modes count from 0 and device codes from 1, so mode 2 here is the four-subnet gateway that
    // run() knows as code 3.
    return deviceTypeInForce == 2 ? kCommandsPerPacketFourSubnet : kCommandsPerPacket;
}

int packetsFor(int count, int perPacket)
{
    if (count <= 0)
        return 0;
    // Division rounded up: with 10 per packet, 20 commands give 19 / 10 + 1 = 2 packets and 21
    // give 20 / 10 + 1 = 3. `perPacket` must not be 0.
    return (std::min(count, kMaxCommandIndex) - 1) / perPacket + 1;
}

// The line, clock and progress are kept by reference and `stop` by pointer, so they must outlive
// the upload. A null `stop` means the sequence cannot be interrupted this way.
SerialUpload::SerialUpload(int deviceTypeInForce, SerialLine& line, Clock& clock, SerialProgress& progress,
                           const std::atomic<bool>* stop)
    : typeInForce_(deviceTypeInForce), line_(line), clock_(clock), progress_(progress), stop_(stop)
{}

// One request and its judged reply. No value means the sequence must end and outcome_ already says
// why; a value is the judge's code, 0 for a refused reply, which the caller must compare with the
// code it wants. The fields of a good reply land in tables_ as a side effect.
std::optional<uint8_t> SerialUpload::talk(const Bytes& request, const std::string& timeoutText, Ms limit,
                                          size_t capacity, ExchangeVariant variant)
{
    // Tested before anything is sent, so a stop raised between exchanges leaves no request
    // unanswered on the line.
    if (stop_ && stop_->load()) {
        outcome_ = {SerialOutcome::Kind::Stopped, {}};
        return std::nullopt;
    }
    const int type = typeInForce_;
    // The fast exchange gets a function that works out the reply's full length from the bytes so
    // far, plus a byte gap derived from the baud rate. `variant` matters only to the other
    // exchange.
    const ExchangeResult r =
        pace_.fast
            ? exchangeFast(line_, clock_, request, limit, capacity,
                           {[type](const uint8_t* b, size_t n) { return uploadReplyLength(b, n, type); },
                            fastByteGap(pace_.baud)})
            : exchange(line_, clock_, request, limit, capacity, variant);
    switch (r.status) {
    case ExchangeResult::Status::Stopped: outcome_ = {SerialOutcome::Kind::Stopped, {}}; return std::nullopt;
    case ExchangeResult::Status::Timeout:
        outcome_ = {SerialOutcome::Kind::Failed, timeoutText};
        return std::nullopt;
    case ExchangeResult::Status::Reply: break;
    }
    // The request's first byte is its code. It is kept with the reply so that refuse() can tell an
    // answer to another request from a broken frame.
    expected_ = request.empty() ? 0 : request[0];
    reply_ = r.reply;
    return judgeUploadReply(reply_.data(), reply_.size(), typeInForce_, tables_);
}

// Call it right after the exchange that was refused: the fault line is built from reply_ and
// expected_, which the next reply overwrites. The outcome is returned, not stored, so readCommands
// puts it in outcome_ itself.
SerialOutcome SerialUpload::refuse(std::string message, bool subnets)
{
    progress_.setStatus("", "");
    progress_.hideLines(subnets);
    // The second line tells what came back.
    return {SerialOutcome::Kind::Failed,
            std::move(message) + replyFault(reply_.data(), reply_.size(), expected_)};
}

SerialOutcome SerialUpload::run()
{
    progress_.setStatus(kRunning, kWait);
    progress_.hideMarks();
    // Ports that are not asked for their commands must end with a count of 0, not with one from an
    // earlier run.
    tables_ = UploadTables{};

    const auto code = talk(readDeviceInfoRequest(), kDeviceTypeTimeout, kReplyLimit, kReplyBufferSize,
                           ExchangeVariant::DeviceInfo);
    // outcome_ needs no reset between runs: it is read only after talk or readCommands has failed,
    // and both set it first.
    if (!code)
        return outcome_;
    // Tables were cleared above, so this read is defined even after a refused reply; the value is
    // used only once the code has been checked.
    const int d0 = tables_.deviceInfo[0];
    // A well-formed reply naming no known type is refused like a broken one: nothing of it
    // would decode into a mode the program has.
    if (*code != kReadDeviceInfo)
        return {SerialOutcome::Kind::Failed,
                std::string(kUploadError) + replyFault(reply_.data(), reply_.size(), expected_)};
    // No fault line is added here, because the frame itself was accepted and only its device code
    // is out of range.
    if (d0 < kFirstDeviceCode || d0 > kLastDeviceCode)
        return {SerialOutcome::Kind::Failed, kUploadError};
    return d0 == 3 ? fourSubnets() : oneSubnet(d0);
}

// Needs the port's command count in the tables already; a count of 0 asks for nothing and
// succeeds. On false, outcome_ holds the reason. `refusedPattern` takes subnet and packet when
// `subnets` is set, otherwise the packet alone. Packets are numbered from 0 in both request and
// message, while the subnet is shown from 1.
bool SerialUpload::readCommands(int port, int perPacket, const std::string& refusedPattern, bool subnets)
{
    const int packets = packetsFor(tables_.commandCounts[static_cast<size_t>(port)], perPacket);
    for (int k = 0; k < packets; ++k) {
        const auto code =
            talk(readCommandPacketRequest(port, k), kListTimeout, kPacketLimit, kPacketBufferSize);
        if (!code)
            return false;
        if (*code != kReadCommandPacket) {
            const std::string message =
                subnets ? format(refusedPattern.c_str(), port + 1, k) : format(refusedPattern.c_str(), k);
            outcome_ = refuse(message, subnets);
            return false;
        }
    }
    return true;
}

SerialOutcome SerialUpload::oneSubnet(int d0)
{
    // Code 1 takes the DeviceNet row, code 2 the Profibus row and the remaining codes the last
    // one. Code 3 does not come here, as run() sends it to fourSubnets.
    const auto& texts = kStepTexts[d0 == 1 ? 0 : d0 == 2 ? 1 : 2];
    progress_.nameSteps({texts[0], texts[1], texts[2]}, false);

    const Bytes fieldbus = d0 == 1 ? readDeviceNetParamsRequest() : readProfibusParamsRequest();
    auto code = talk(fieldbus, kFieldbusTimeout, kReplyLimit, kReplyBufferSize);
    if (!code)
        return outcome_;
    if (*code != kReadDeviceNetParams && *code != kReadProfibusParams)
        return refuse(kFieldbusRefused, false);
    progress_.markDone(0);

    code = talk(readModbusParamsRequest(0), kParamsTimeout, kReplyLimit, kReplyBufferSize);
    if (!code)
        return outcome_;
    if (*code != kReadModbusParams)
        return refuse(kParamsRefused, false);
    progress_.markDone(1);

    // Byte 0 of the block is the protocol. Only a master has its command list read; for the others
    // the count stays 0 and the step is still marked done.
    if (tables_.modbusBlocks[0][0] == kProtocolMaster) {
        code = talk(readCommandCountRequest(0), kCountTimeout, kReplyLimit, kReplyBufferSize);
        if (!code)
            return outcome_;
        if (*code != kReadCommandCount)
            return refuse(kCountRefused, false);
        // The packet size follows the mode in force before the upload, not the type the gateway
        // has just reported.
        if (!readCommands(0, commandsPerPacket(typeInForce_), kListRefused, false))
            return outcome_;
    }
    progress_.markDone(2);
    return {};
}

// No fieldbus parameters are read on this path. Each subnet is finished, with its block, count and
// packets, before the next begins, so a done mark covers a whole subnet.
SerialOutcome SerialUpload::fourSubnets()
{
    std::vector<std::string> texts;
    for (int p = 1; p <= kPortCount; ++p)
        texts.push_back(format(kSubnetStep, p));
    progress_.nameSteps(texts, true);

    for (int p = 0; p < kPortCount; ++p) {
        auto code = talk(readModbusParamsRequest(p), kParamsTimeout, kReplyLimit, kReplyBufferSize);
        if (!code)
            return outcome_;
        if (*code != kReadModbusParams)
            return refuse(format(kSubnetParamsRefused, p + 1), true);
        if (tables_.modbusBlocks[static_cast<size_t>(p)][0] == kProtocolMaster) {
            code = talk(readCommandCountRequest(p), kCountTimeout, kReplyLimit, kReplyBufferSize);
            if (!code)
                return outcome_;
            if (*code != kReadCommandCount)
                return refuse(format(kSubnetCountRefused, p + 1), true);
            if (!readCommands(p, kCommandsPerPacketFourSubnet, kSubnetListRefused, true))
                return outcome_;
        }
        progress_.markDone(p);
    }
    return {};
}

// --- Decoding.

namespace {

std::string decimal(int64_t v)
{
    return std::to_string(v);
}

// High byte first: 0x01 and 0xF4 give 256 + 244 = 500.
unsigned be16(uint8_t high, uint8_t low)
{
    return static_cast<unsigned>(high) << 8 | low;
}

// An unknown code leaves the field alone, so it keeps the value the store's reset gave it.
template <size_t N> void setFrom(std::string& field, const std::array<CodeText, N>& table, uint8_t code)
{
    if (auto t = textOf(table, code))
        field = std::string(*t);
}

// `lastCode` is also the bound for indexing kBaudRates, so it must not pass the table's end. A
// higher code leaves the field unchanged. Masters have a limit of their own.
void setBaud(std::string& field, uint8_t code, uint8_t lastCode)
{
    if (code <= lastCode)
        field = decimal(kBaudRates[code]);
}

// Bytes 2 to 4 mean the same in every protocol; only the slots they go to differ.
void setLine(CONFIG& c, const std::array<uint8_t, kBlockSize>& t, Slot dataBits, Slot parity, Slot stopBits)
{
    c[dataBits] = t[2] != 0 ? "7" : "8";
    setFrom(c[parity], kParities, t[3]);
    c[stopBits] = t[4] != 0 ? "2" : "1";
}

void setInterface(CONFIG& c, uint8_t t21)
{
    const bool rs232 = t21 != 0;
    c[Slot::GeneralInterface] = std::string(rs232 ? text::kRs232 : text::kRs485);
    c[Slot::GeneralInterfaceOther] = std::string(rs232 ? text::kRs485 : text::kRs232);
}

// The protocol byte chooses which group of slots is filled, and the groups of the other protocols
// keep their reset values. An unknown protocol changes nothing at all.
void decodeBlock(CONFIG& c, const std::array<uint8_t, kBlockSize>& t)
{
    switch (t[0]) {
    case kProtocolMaster:
        c[Slot::Protocol] = std::string(text::kModbusMaster);
        setBaud(c[Slot::MasterBaud], t[1], kLastMasterBaudCode);
        setLine(c, t, Slot::MasterDataBits, Slot::MasterParity, Slot::MasterStopBits);
        // Comparing with 0 first makes the index 0 or 1, so no received byte can reach past the
        // second entry.
        c[Slot::MasterTransferMode] = std::string(kTransferModes[t[6] != 0].text);
        c[Slot::MasterResponseTimeout] = decimal(be16(t[7], t[8]));
        // The byte counts tens: 5 becomes "50", and the largest value is 2550.
        c[Slot::MasterPollDelay] = decimal(t[9] * 10);
        setFrom(c[Slot::MasterOutputMode], kOutputModes, t[10]);
        // The pulse time is taken only in pulse mode; otherwise the slot keeps its reset value.
        if (t[10] == kOutputModePulse)
            c[Slot::MasterPulseTime] = decimal(t[11] * 10);
        c[Slot::MasterScanRatio] = decimal(t[12]);
        setInterface(c, t[21]);
        break;
    case kProtocolSlave:
        c[Slot::Protocol] = std::string(text::kModbusSlave);
        setBaud(c[Slot::SlaveBaud], t[1], kLastBaudCode);
        setLine(c, t, Slot::SlaveDataBits, Slot::SlaveParity, Slot::SlaveStopBits);
        c[Slot::SlaveAddress] = decimal(t[5]);
        c[Slot::SlaveTransferMode] = std::string(kTransferModes[t[6] != 0].text);
        setInterface(c, t[21]);
        break;
    case kProtocolCustom:
        c[Slot::Protocol] = std::string(text::kCustomProtocol);
        setBaud(c[Slot::CustomBaud], t[1], kLastBaudCode);
        setLine(c, t, Slot::CustomDataBits, Slot::CustomParity, Slot::CustomStopBits);
        break;
    case kProtocolGeneral:
        c[Slot::Protocol] = std::string(text::kGeneralMode);
        setBaud(c[Slot::GeneralBaud], t[1], kLastBaudCode);
        setLine(c, t, Slot::GeneralDataBits, Slot::GeneralParity, Slot::GeneralStopBits);
        c[Slot::GeneralFrameEnd] = std::string(kFrameEnds[t[13] != 0].text);
        c[Slot::GeneralFrameTimeout] = decimal(be16(t[14], t[15]));
        c[Slot::GeneralFrameLength] = decimal(t[16]);
        c[Slot::GeneralOption1] = std::string(kOnOff[t[17] != 0].text);
        c[Slot::GeneralOption1Value] = decimal(be16(t[18], t[19]));
        c[Slot::GeneralOption2] = std::string(kOnOff[t[20] != 0].text);
        setInterface(c, t[21]);
        break;
    default: break;
    }
}

// Node addresses are compared as numbers.
bool sameAddress(const std::string& address, int value)
{
    return leadingDecimal(address) == value;
}

// Works in two passes, because commands refer to nodes by position. The first makes a node for
// each distinct slave address in order of appearance; the second decodes the records and links
// them. Slaves 3, 5, 3 give nodes 3 and 5, and node numbers 1, 2, 1.
void decodeCommands(CONFIG& c, const UploadTables& t, int port, int deviceType)
{
    const auto& records = t.records[static_cast<size_t>(port)];
    const int count = decodedCount(t, port);

    c.nodeCount = 0;
    for (int j = 0; j < count; ++j) {
        const int slave = records[static_cast<size_t>(j)][kRecSlave];
        bool known = false;
        for (int i = 0; i < c.nodeCount && !known; ++i)
            known = sameAddress(c.nodes[static_cast<size_t>(i)].address, slave);
        // Once the node table is full, further addresses get no node. Their commands are still
        // decoded below, but the search there finds no match to link them to.
        if (known || c.nodeCount >= kMaxNodes)
            continue;
        NodeEntry& node = c.nodes[static_cast<size_t>(c.nodeCount++)];
        node.address = decimal(slave);
        node.name = nodeLabel(node.address);
        // The serial link carries no node status: a gateway configured over it reports none.
        node.statusEnabled = std::string(text::kOff);
        node.statusAddress.clear();
    }

    for (int j = 0; j < count; ++j) {
        const Record& r = records[static_cast<size_t>(j)];
        CommandEntry& command = c.commands[static_cast<size_t>(j)];
        decodeCommandRecord(
            r.data(), deviceType == 3 ? RecordDialect::SerialWordParts : RecordDialect::Serial, command);
        // Set inside the loop, so a port without commands keeps the count the reset left.
        c.commandCount = j + 1;
        for (int i = 0; i < kMaxNodes; ++i) {
            if (sameAddress(c.nodes[static_cast<size_t>(i)].address, r[kRecSlave])) {
                command.nodeNumber = i + 1;
                break;
            }
        }
    }
}

}  // namespace

void decodeUpload(const UploadTables& t, State& state)
{
    ConfigStore& store = state.store();
    // Must come before all the filling below: the setters skip unknown codes and unused groups,
    // and what remains there has to be the reset value, not the previous configuration.
    store.reset(state.model, state.flags);
    // Device codes start at 1 and modes at 0. run() has checked the code's range, which is why
    // tables of a failed upload must not be passed in.
    const int type = t.deviceInfo[0] - 1;
    state.model.deviceType = type;

    FIELDBUS& f = store.fieldbus;
    if (type == 0)
        f[FieldbusField::BusType] = std::string(text::kDeviceNet);
    else if (type == 1 || type == 3)
        f[FieldbusField::BusType] = std::string(text::kProfibus);
    if (type == 0) {
        f[FieldbusField::BusAddress] = decimal(t.deviceNet[0]);
        setFrom(f[FieldbusField::BusBaud], kDeviceNetBauds, t.deviceNet[1]);
        setFrom(f[FieldbusField::InputBytes], kDeviceNetInputSizes, t.deviceNet[2]);
        setFrom(f[FieldbusField::OutputBytes], kDeviceNetOutputSizes, t.deviceNet[3]);
    } else if (type == 1 || type == 3) {
        // Unlike the DeviceNet sizes, an unknown Profibus size code is not skipped: it becomes the
        // largest size.
        for (auto [field, code] : {std::pair{FieldbusField::InputBytes, t.profibus[0]},
                                   std::pair{FieldbusField::OutputBytes, t.profibus[1]}}) {
            const auto size = textOf(kProfibusSizes, code);
            f[field] = std::string(size ? *size : kProfibusLargestSize);
        }
        // The third Profibus byte counts only for mode 3; mode 1 is written as off whatever the
        // byte holds. The option is stored with port 0, in a slot decodeBlock does not touch.
        const bool on = type == 3 && t.profibus[2] != 0;
        store.ports[0][Slot::FieldbusExtraOption] = std::string(on ? text::kOn : text::kOff);
    }

    // All ports are decoded even after a one-subnet upload, which asks for port 0 only. The rest
    // then decode from cleared tables and end with no nodes.
    for (int p = 0; p < kPortCount; ++p) {
        CONFIG& c = store.ports[static_cast<size_t>(p)];
        decodeBlock(c, t.modbusBlocks[static_cast<size_t>(p)]);
        decodeCommands(c, t, p, type);
    }
}

}  // namespace tk880::serial
