#include "SerialDownload.h"

#include "SerialCodes.h"
#include "SerialExchange.h"
#include "SerialFrame.h"

#include "model/Clock.h"
#include "model/CommandRecord.h"

#include <cstdio>

namespace tk880::serial {

const char* const kDownloadComplete = "下载完成!";

namespace {

const char* const kComplete = kDownloadComplete;

const char* const kRunning = "正在下载配置信息";
const char* const kWait = "请等待...";

const char* const kDeviceTypeTimeout = "读网关设备类型超时，请检查串口设置等";
const char* const kDownloadError = "下载出错。请检查串口选择和配置、设备是否上电、是否处于配置模式等";
const char* const kTypeMismatch = "设备类型不匹配";
const char* const kFieldbusTimeout = "DeviceNet或Profibus配置参数超时";
const char* const kFieldbusRefused = "DeviceNet或Profibus参数配置下载出错";
const char* const kParamsTimeout = "Modbus配置参数超时";
const char* const kParamsRefused = "子网%dModbus参数配置下载出错";
const char* const kClearRefused = "清除命令出错";
const char* const kClearSubnetRefused = "清除子网%d命令出错";
const char* const kCommandTimeout = "添加Modbus命令超时";
const char* const kOneSlaveOnly = "不支持配置超过一个Modbus从站";
// The number is the command's index counted from 0, so a refusal of the third command is reported
// as 2.
const char* const kCommandRefused = "子网1Modbus命令配置%d下载出错";
const char* const kSubnetCommandRefused = "参数配置%d下载出错";  // after "子网%dModbus"
const char* const kSubnetPrefix = "子网%dModbus";

// Rows are indexed by deviceType, columns by the step number given to markDone(). Row 2 has no
// texts because that type is sent by subnet with kSubnetStep; a string cannot be built from its
// null entries, so oneSubnet() must not run for it.
const char* const kStepTexts[4][3] = {
    {"下载DeviceNet参数配置", "下载Modbus参数配置", "下载Modbus命令配置"},
    {"下载Profibus参数配置", "下载Modbus参数配置", "下载Modbus命令配置"},
    {nullptr, nullptr, nullptr},
    {"下载Profibus参数配置", "下载子网参数配置", "下载子网命令配置"},
};
const char* const kSubnetStep = "下载子网%dModbus配置及命令列表";

// The pattern must hold exactly one %d, and the result is cut at 159 bytes, counted in bytes
// rather than characters.
std::string format(const char* pattern, int n)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

}  // namespace

SerialDownload::SerialDownload(const ConfigSnapshot& config, SerialLine& line, Clock& clock,
                               SerialProgress& progress, const std::atomic<bool>* stop)
    : config_(config), line_(line), clock_(clock), progress_(progress), stop_(stop)
{}

SerialOutcome SerialDownload::fail(std::string message)
{
    // A refused reply: the second line tells what came back.
    return {SerialOutcome::Kind::Failed,
            std::move(message) + replyFault(reply_.data(), reply_.size(), expected_)};
}

std::optional<uint8_t> SerialDownload::talk(const Bytes& request, const char* timeoutText,
                                            ExchangeVariant variant)
{
    if (stop_ && stop_->load()) {
        outcome_ = {SerialOutcome::Kind::Stopped, {}};
        return std::nullopt;
    }
    ExchangeResult r =
        pace_.fast ? exchangeFast(line_, clock_, request, kReplyLimit, kReplyBufferSize,
                                  {[](const uint8_t* b, size_t n) { return downloadReplyLength(b, n); },
                                   fastByteGap(pace_.baud)})
                   : exchange(line_, clock_, request, kReplyLimit, kReplyBufferSize, variant);
    switch (r.status) {
    case ExchangeResult::Status::Stopped: outcome_ = {SerialOutcome::Kind::Stopped, {}}; return std::nullopt;
    case ExchangeResult::Status::Timeout:
        outcome_ = {SerialOutcome::Kind::Failed, timeoutText};
        return std::nullopt;
    case ExchangeResult::Status::Reply: break;
    }
    expected_ = request.empty() ? 0 : request[0];
    reply_ = std::move(r.reply);
    return judgeDownloadReply(reply_.data(), reply_.size(), kept_);
}

std::optional<std::string> SerialDownload::unfitCommand() const
{
    const int ports = model_.hasFourSubnets() ? kPortCount : 1;
    for (int p = 0; p < ports; ++p) {
        const CONFIG& c = store_.ports[static_cast<size_t>(p)];
        if (codeOf(kProtocols, c[Slot::Protocol]) != kProtocolMaster)
            continue;
        for (int j = 0; j < c.commandsInUse(); ++j)
            if (const auto refusal = commandRecordRefusal(c.commands[static_cast<size_t>(j)]))
                return commandRefusalText("子网" + std::to_string(p + 1), j, *refusal);
    }
    return std::nullopt;
}

SerialOutcome SerialDownload::run()
{
    progress_.setStatus(kRunning, kWait);
    progress_.hideMarks();
    // Refused before the first frame, so the gateway is not left half written.
    if (const auto message = unfitCommand())
        return fail(*message);

    const auto code = talk(readDeviceInfoRequest(), kDeviceTypeTimeout, ExchangeVariant::DeviceInfo);
    if (!code)
        return outcome_;
    if (*code != kReadDeviceInfo)
        return fail(kDownloadError);
    const int d0 = kept_.deviceInfo[0];
    // A gateway reporting a type no mode knows is as foreign as one of another type.
    if (d0 < kFirstDeviceCode || d0 > kLastDeviceCode || d0 - 1 != model_.deviceType)
        return {SerialOutcome::Kind::Mismatch, kTypeMismatch};

    return model_.hasFourSubnets() ? fourSubnets() : oneSubnet();
}

SerialOutcome SerialDownload::oneSubnet()
{
    const int type = model_.deviceType;
    const auto& texts = kStepTexts[type];
    progress_.nameSteps({texts[0], texts[1], texts[2]}, false);

    const Bytes fieldbus = type == 0 ? deviceNetParamsRequest(store_) : profibusParamsRequest(store_, type);
    auto code = talk(fieldbus, kFieldbusTimeout);
    if (!code)
        return outcome_;
    if (*code != kWriteDeviceNetParams && *code != kWriteProfibusParams)
        return fail(kFieldbusRefused);
    progress_.markDone(0);

    const CONFIG& c = store_.ports[0];
    code = talk(modbusParamsRequest(c, 0, type), kParamsTimeout);
    if (!code)
        return outcome_;
    if (*code != kWriteModbusParams)
        return fail(format(kParamsRefused, 1));
    progress_.markDone(1);

    if (codeOf(kProtocols, c[Slot::Protocol]) == kProtocolMaster) {
        code = talk(clearCommandsRequest(0), kDeviceTypeTimeout, ExchangeVariant::TakeQueued);
        if (!code)
            return outcome_;
        if (*code != kClearCommands)
            return fail(kClearRefused);
        for (int j = 0; j < c.commandsInUse(); ++j) {
            code = talk(*writeCommandRequest(0, j, c.commands[static_cast<size_t>(j)]), kCommandTimeout);
            if (!code)
                return outcome_;
            if (*code != kWriteCommand) {
                if (reply_.size() > kOffE1 && reply_[kOffE1] == kE1OneSlaveOnly)
                    return fail(kOneSlaveOnly);
                return fail(format(kCommandRefused, j));
            }
        }
    }
    progress_.markDone(2);
    progress_.setStatus("", kComplete);
    return {};
}

SerialOutcome SerialDownload::fourSubnets()
{
    std::vector<std::string> texts;
    for (int p = 1; p <= kPortCount; ++p)
        texts.push_back(format(kSubnetStep, p));
    progress_.nameSteps(texts, true);

    for (int p = 0; p < kPortCount; ++p) {
        const CONFIG& c = store_.ports[static_cast<size_t>(p)];
        auto code = talk(modbusParamsRequest(c, p, model_.deviceType), kParamsTimeout);
        if (!code)
            return outcome_;
        if (*code != kWriteModbusParams)
            return fail(format(kParamsRefused, p + 1));
        if (codeOf(kProtocols, c[Slot::Protocol]) == kProtocolMaster) {
            code = talk(clearCommandsRequest(p), kDeviceTypeTimeout, ExchangeVariant::TakeQueued);
            if (!code)
                return outcome_;
            if (*code != kClearCommands)
                return fail(format(kClearSubnetRefused, p + 1));
            for (int j = 0; j < c.commandsInUse(); ++j) {
                code = talk(*writeCommandRequest(p, j, c.commands[static_cast<size_t>(j)]), kCommandTimeout);
                if (!code)
                    return outcome_;
                if (*code != kWriteCommand)
                    return fail(format(kSubnetPrefix, p + 1) + format(kSubnetCommandRefused, j));
            }
        }
        progress_.markDone(p);
    }
    progress_.setStatus("", kComplete);
    return {};
}

}  // namespace tk880::serial
