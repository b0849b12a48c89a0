#include "SerialJudge.h"

#include "SerialFrame.h"

#include <algorithm>
#include <cstdio>

namespace tk880::serial {

namespace {

// The checksum byte at `at` matches the bytes before it, and it was received.
bool sumAt(const uint8_t* r, size_t size, size_t at)
{
    // The bound is tested first: otherwise both the sum and r[at] could read past the received
    // bytes.
    return at < size && checksum(r, at) == r[at];
}

bool lengthAndSum(const uint8_t* r, size_t size, size_t dataLength)
{
    // For 8 data bytes the checksum is at index 10. Extra bytes after it are ignored.
    return size > kOffLength && r[kOffLength] == dataLength && sumAt(r, size, frameSize(dataLength) - 1);
}

bool isAck(const uint8_t* r, size_t size)
{
    // With a zero length byte the sum of the first two bytes equals the code, so comparing r[2]
    // with r[0] is the checksum test.
    return size >= kAckSize && r[1] == 0 && r[2] == r[0];
}

bool isErrorReply(const uint8_t* r, size_t size)
{
    return lengthAndSum(r, size, kErrorDataLength);
}

template <size_t N> void keep(std::array<uint8_t, N>& into, const uint8_t* from, size_t count)
{
    std::copy(from, from + std::min(count, N), into.begin());
}

// A reply of `dataLength` data bytes after the header: kept when its L and checksum match.
template <size_t N>
bool keepData(const uint8_t* r, size_t size, size_t dataLength, std::array<uint8_t, N>& into)
{
    if (!lengthAndSum(r, size, dataLength))
        return false;
    keep(into, r + kOffData, dataLength);
    return true;
}

}  // namespace

uint8_t judgeDownloadReply(const uint8_t* r, size_t size, DownloadReplies& kept)
{
    if (size == 0)
        return 0;
    const uint8_t code = r[kOffCode];
    switch (code) {
    case kReadDeviceInfo: return keepData(r, size, kDeviceInfoLength, kept.deviceInfo) ? code : 0;
    case kWriteModbusParams:
    case kWriteCommand:
    case kClearCommands:
    case kWriteDeviceNetParams:
    case kWriteProfibusParams: return isAck(r, size) ? code : 0;
    case errorCode(kReadDeviceInfo):
    case errorCode(kWriteModbusParams):
    case errorCode(kWriteCommand):
    case errorCode(kWriteDeviceNetParams):
    case errorCode(kWriteProfibusParams):
        if (!isErrorReply(r, size))
            return 0;
        kept.e1 = r[kOffE1];
        kept.e2 = r[kOffE2];
        return code;
    default: return 0;
    }
}

uint8_t judgeUploadReply(const uint8_t* r, size_t size, int deviceType, UploadTables& kept)
{
    if (size == 0)
        return 0;
    const uint8_t code = r[kOffCode];
    switch (code) {
    case kReadDeviceInfo: return keepData(r, size, kDeviceInfoLength, kept.deviceInfo) ? code : 0;
    case kReadModbusParams: {
        // The long form is recognised by its checksum alone; L is not tested.
        const bool longForm = deviceType == 3;
        if (longForm ? !sumAt(r, size, kLongParamsSize - 1) : !lengthAndSum(r, size, kShortParamsLength))
            return 0;
        const uint8_t port = r[kOffPort];
        if (port >= kPortCount)
            return 0;
        keep(kept.modbusBlocks[port], r + kOffProtocol, longForm ? kBlockSize : kShortBlockSize);
        return code;
    }
    case kReadCommandCount: {
        if (!lengthAndSum(r, size, kCountLength))
            return 0;
        const uint8_t port = r[kOffPort];
        if (port >= kPortCount)
            return 0;
        kept.commandCounts[port] = static_cast<uint16_t>(r[kOffCount] << 8 | r[kOffCount + 1]);
        return code;
    }
    case kReadCommandPacket: {
        if (size <= kOffPort)
            return 0;
        const size_t length = r[kOffLength];
        if (!sumAt(r, size, length + 2))
            return 0;
        const uint8_t port = r[kOffPort];
        if (port >= kPortCount)
            return 0;
        const size_t entries = length == 0 ? 0 : (length - 1) / kEntrySize;
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* entry = r + kOffEntries + i * kEntrySize;
            // Each record goes to the index it carries, not to its place in the packet.
            if (entry[0] < kMaxCommandIndex)
                std::copy(entry + 1, entry + kEntrySize, kept.records[port][entry[0]].begin());
        }
        return code;
    }
    case kReadDeviceNetParams: return keepData(r, size, kDeviceNetLength, kept.deviceNet) ? code : 0;
    case kReadProfibusParams:
        if (deviceType == 3) {
            // Taken whatever its L and last byte, once the three data bytes are there.
            if (size < kOffData + kProfibusLengthType3)
                return 0;
            keep(kept.profibus, r + kOffData, kProfibusLengthType3);
            return code;
        }
        if (!keepData(r, size, kProfibusLength, kept.profibus))
            return 0;
        kept.profibus[2] = 0;
        return code;
    case errorCode(kReadDeviceInfo):
    case errorCode(kReadCommandCount): return isErrorReply(r, size) ? code : 0;
    default: return 0;
    }
}

namespace {

// A reply is whole once its own frame is in (code, L, L data bytes, checksum), and never before
// the bytes its judge reads for its code: those two differ only for a frame of the wrong form,
// which is then read as far as the grid would have read it.
size_t wholeLength(const uint8_t* r, size_t size, size_t judged)
{
    if (size <= kOffLength)
        return kLengthNotYet;
    return std::max(frameSize(r[kOffLength]), judged);
}

}  // namespace

size_t downloadReplyLength(const uint8_t* r, size_t size)
{
    if (size == 0)
        return kLengthNotYet;
    size_t judged = 0;
    switch (r[kOffCode]) {
    case kReadDeviceInfo: judged = kDeviceInfoReplySize; break;
    case kWriteModbusParams:
    case kWriteCommand:
    case kClearCommands:
    case kWriteDeviceNetParams:
    case kWriteProfibusParams: judged = kAckSize; break;
    case errorCode(kReadDeviceInfo):
    case errorCode(kWriteModbusParams):
    case errorCode(kWriteCommand):
    case errorCode(kWriteDeviceNetParams):
    case errorCode(kWriteProfibusParams): judged = kErrorReplySize; break;
    default: break;
    }
    return wholeLength(r, size, judged);
}

size_t uploadReplyLength(const uint8_t* r, size_t size, int deviceType)
{
    if (size == 0)
        return kLengthNotYet;
    size_t judged = 0;
    switch (r[kOffCode]) {
    case kReadDeviceInfo: judged = kDeviceInfoReplySize; break;
    case kReadModbusParams:
        // The long form is taken by its checksum at offset 25, whatever its L says.
        judged = deviceType == 3 ? kLongParamsSize : kShortParamsSize;
        break;
    case kReadCommandCount: judged = kCountReplySize; break;
    case kReadDeviceNetParams: judged = kDeviceNetReplySize; break;
    case kReadProfibusParams:
        judged = deviceType == 3 ? frameSize(kProfibusLengthType3) : kProfibusReplySize;
        break;
    case errorCode(kReadDeviceInfo):
    case errorCode(kReadCommandCount): judged = kErrorReplySize; break;
    default:  // a command packet by its L alone
        break;
    }
    return wholeLength(r, size, judged);
}

std::string replyFault(const uint8_t* r, size_t size, uint8_t expected)
{
    if (size == 0)
        return {};
    char line[192];
    const size_t dataLength = size >= 2 ? r[1] : 0;
    const bool whole = size >= 2 && size >= frameSize(dataLength) &&
                       checksum(r, frameSize(dataLength) - 1) == r[frameSize(dataLength) - 1];
    if (!whole) {
        std::snprintf(line, sizeof line, "\n网关应答的校验和或长度错误(收到%zu字节)，请检查串口参数和接线",
                      size);
    } else if ((r[0] & kErrorFlag) != 0 && dataLength >= kErrorDataLength) {
        std::snprintf(line, sizeof line, "\n网关返回错误应答：错误代码 E1=%02XH E2=%02XH", r[kOffE1],
                      r[kOffE2]);
    } else if (r[0] == expected) {
        std::snprintf(line, sizeof line, "\n网关应答的数据格式与当前设备类型不符(%zu字节)", size);
    } else {
        std::snprintf(line, sizeof line, "\n网关应答了其他命令(命令码%02XH)", r[0]);
    }
    return line;
}

}  // namespace tk880::serial
