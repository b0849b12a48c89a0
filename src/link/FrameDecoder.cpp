/*
 * Turns captured bytes of the serial and Ethernet links into named fields, verdicts and lines of
 * log text. decodeFrame picks a decoder by link, and the decoders add fields only as far as the
 * bytes reach, so a cut frame still gets a name and whatever could be read. judgeBytes works apart
 * from them on size and checksum. frameLine combines the decoded summary with the verdict already
 * stored in the entry. The functions share no changing state and keep no pointer to the bytes.
 */
#include "FrameDecoder.h"

#include "protocol/EthernetProtocol.h"
#include "protocol/SerialProtocol.h"

#include <cstdio>

namespace tk880::link {

using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

uint32_t be32(const uint8_t* p)
{
    // Each byte is widened before its shift, since as a promoted int a first byte of 80 hex or
    // more would be shifted into the sign bit.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t be16(const uint8_t* p)
{
    return (uint32_t{p[0]} << 8) | uint32_t{p[1]};
}

// At least two digits, more when the value needs them: 5 gives 05, 300 gives 12C. Eight digits are
// the longest, which the buffer holds.
std::string hex2(uint32_t v)
{
    char t[16];
    std::snprintf(t, sizeof t, "%02X", v);
    return t;
}

std::string ipText(const uint8_t* p)
{
    return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." +
           std::to_string(p[3]);
}

}  // namespace

}  // namespace tk880::link

// Inside the serial namespace its constants win over the Ethernet ones of the same name.
namespace tk880::serial {

namespace {

using link::be16;
using link::hex2;

// Expects the code without the error flag. Null for an unknown code, which the caller must test
// before using it as text.
const char* serialCodeName(uint8_t code)
{
    switch (code) {
    case kReadDeviceInfo: return "ReadDeviceInfo";
    case kWriteModbusParams: return "WriteModbusParams";
    case kReadModbusParams: return "ReadModbusParams";
    case kWriteCommand: return "WriteCommand";
    case kClearCommands: return "ClearCommands";
    case kReadCommandCount: return "ReadCommandCount";
    case kReadCommandPacket: return "ReadCommandPacket";
    case kWriteDeviceNetParams: return "WriteDeviceNetParams";
    case kReadDeviceNetParams: return "ReadDeviceNetParams";
    case kWriteProfibusParams: return "WriteProfibusParams";
    case kReadProfibusParams: return "ReadProfibusParams";
    default: return nullptr;
    }
}

// Walks one table of record fields for both uses, so a record reads alike in a write command and
// in a packet entry, where the prefix tells the entries apart. There is no size check here: r must
// hold a whole record, which both callers test for beforehand.
void recordFields(const uint8_t* r, const std::string& prefix, link::Fields& out)
{
    for (const RecordField& f : kCommandRecordFields) {
        uint32_t v = 0;
        // The first byte is the highest: 01 2C gives 1 * 256 + 44 = 300. A field may be at most
        // four bytes wide, or its top bytes would be lost.
        for (size_t i = 0; i < f.width; ++i)
            v = v << 8 | r[f.offset + i];
        out.emplace_back(prefix + std::string(f.name),
                         f.value == RecordValue::Hexadecimal ? hex2(v) : std::to_string(v));
    }
}

void modbusParamFields(const uint8_t* d, size_t size, link::Fields& out)
{
    struct Param {
        const char* name;
        size_t offset;
        size_t width;
    };
    static constexpr Param kParams[] = {
        {"port", kOffPort, 1},
        {"protocol", kOffProtocol, 1},
        {"baud", kOffBaud, 1},
        {"dataBits", kOffDataBits, 1},
        {"parity", kOffParity, 1},
        {"stopBits", kOffStopBits, 1},
        {"slaveAddress", kOffSlaveAddress, 1},
        {"transferMode", kOffTransferMode, 1},
        {"responseTimeout", kOffResponseTimeout, 2},
        {"pollDelay", kOffPollDelay, 1},
        {"outputMode", kOffOutputMode, 1},
        {"pulseTime", kOffPulseTime, 1},
        {"scanRatio", kOffScanRatio, 1},
        {"frameEnd", kOffFrameEnd, 1},
        {"frameTimeout", kOffFrameTimeout, 2},
        {"frameLength", kOffFrameLength, 1},
        {"option1", kOffOption1, 1},
        {"option1Value", kOffOption1Value, 2},
        {"option2", kOffOption2, 1},
        {"interface", kOffInterface, 1},
    };
    // The data ends before the checksum byte.
    for (const Param& p : kParams) {
        // A two-byte parameter at offset 10 needs a size of 13, checksum included. The loop ends
        // at the first one that does not fit, so the table has to stay in order of offset.
        if (p.offset + p.width + 1 > size)
            break;
        out.emplace_back(p.name, std::to_string(p.width == 2 ? be16(d + p.offset) : d[p.offset]));
    }
}

link::DecodedFrame decodeSerial(link::Direction direction, const uint8_t* d, size_t size)
{
    link::DecodedFrame f;
    if (size == 0) {
        f.name = "empty";
        return f;
    }
    const uint8_t code = d[kOffCode];
    const bool error = (code & kErrorFlag) != 0 && code != kErrorFlag;
    const char* base = serialCodeName(static_cast<uint8_t>(code & ~kErrorFlag));
    if (!base) {
        f.name = "unknown code " + hex2(code);
    } else if (error) {
        f.name = std::string("error reply to ") + base;
    } else {
        f.name = base;
        if (direction == link::Direction::Received && size == kAckSize && size > kOffLength &&
            d[kOffLength] == 0)
            f.name += " ack";
    }
    f.fields.emplace_back("code", hex2(code));
    if (size <= kOffLength)
        return f;
    const size_t length = d[kOffLength];
    f.fields.emplace_back("length", std::to_string(length));
    // The checksum is judged only when the whole declared frame is there; otherwise checksumOk
    // stays unset, which is not the same as a failed check.
    if (size >= frameSize(length)) {
        uint32_t sum = 0;
        // The sum runs over the two leading bytes and the data, modulo 256. With a length of 2,
        // the bytes 05 02 80 90 add up to 117 hex, so the byte after them must be 17.
        for (size_t i = 0; i < length + 2; ++i)
            sum += d[i];
        f.checksumOk = (sum & 0xFF) == d[length + 2];
        f.fields.emplace_back("checksum", hex2(d[length + 2]) +
                                              (*f.checksumOk ? "" : " (expected " + hex2(sum & 0xFF) + ")"));
    }
    // Reading stops at the end of the frame or of the captured bytes, whichever comes first, so
    // bytes after the declared frame are not taken for fields.
    const size_t have = std::min(size, frameSize(length));
    const auto at = [&](size_t off) { return off < have ? std::to_string(d[off]) : std::string(); };
    if (error) {
        if (have > kOffE2) {
            f.fields.emplace_back("E1", at(kOffE1));
            f.fields.emplace_back("E2", at(kOffE2));
        }
        return f;
    }
    const bool request = direction == link::Direction::Sent;
    switch (code) {
    case kReadDeviceInfo:
        if (!request && have >= kDeviceInfoReplySize) {
            for (size_t i = 0; i < kDeviceInfoLength; ++i)
                f.fields.emplace_back("D" + std::to_string(i), at(kOffData + i));
            // Computed as int, one less than the first data byte: 3 shows as 2, and 0 as -1 rather
            // than wrapping round.
            f.fields.emplace_back("deviceType", std::to_string(int{d[kOffData]} - 1));
        }
        break;
    case kWriteModbusParams:
    case kReadModbusParams:
        // A read request names just the port; the write request and the read reply share the full
        // parameter layout. An empty reply to a write has a length of 0 and adds nothing.
        if (request && code == kReadModbusParams) {
            if (have > kOffPort)
                f.fields.emplace_back("port", at(kOffPort));
        } else if (length > 0) {
            modbusParamFields(d, have, f.fields);
        }
        break;
    case kWriteCommand:
        if (request && have >= kWriteCommandSize) {
            f.fields.emplace_back("port", at(kOffPort));
            f.fields.emplace_back("index", at(kOffCommandIndex));
            recordFields(d + kOffRecord, "", f.fields);
        }
        break;
    case kClearCommands:
    case kReadCommandCount:
        if (have > kOffPort && length > 0)
            f.fields.emplace_back("port", at(kOffPort));
        if (!request && code == kReadCommandCount && have >= kCountReplySize)
            f.fields.emplace_back("count", std::to_string(be16(d + kOffCount)));
        break;
    case kReadCommandPacket:
        if (have > kOffPort && length > 0)
            f.fields.emplace_back("port", at(kOffPort));
        if (request && have > kOffPort + 1) {
            f.fields.emplace_back("packet", at(kOffPort + 1));
        } else if (!request && length > 0) {
            // The port takes one byte of the data, the rest is entries. The count comes from the
            // declared length, so in a cut frame it can be higher than the number of entries
            // listed below.
            const size_t entries = (length - 1) / kEntrySize;
            f.fields.emplace_back("entries", std::to_string(entries));
            for (size_t i = 0; i < entries && kOffEntries + (i + 1) * kEntrySize <= have; ++i) {
                const uint8_t* e = d + kOffEntries + i * kEntrySize;
                const std::string p = "[" + std::to_string(e[0]) + "].";
                recordFields(e + 1, p, f.fields);
            }
        }
        break;
    case kWriteDeviceNetParams:
    case kReadDeviceNetParams:
        if (length == kDeviceNetLength && have >= kDeviceNetReplySize) {
            f.fields.emplace_back("address", at(kOffData));
            f.fields.emplace_back("baud", at(kOffData + 1));
            f.fields.emplace_back("inputSize", at(kOffData + 2));
            f.fields.emplace_back("outputSize", at(kOffData + 3));
        }
        break;
    case kWriteProfibusParams:
    case kReadProfibusParams:
        if (length >= kProfibusLength && have >= frameSize(length)) {
            f.fields.emplace_back("inputSize", at(kOffData));
            f.fields.emplace_back("outputSize", at(kOffData + 1));
            if (length >= kProfibusLengthType3)
                f.fields.emplace_back("option", at(kOffData + 2));
        }
        break;
    default: break;
    }
    return f;
}

}  // namespace

}  // namespace tk880::serial

namespace tk880::link {

namespace {

constexpr size_t kMonitorHeaderSize = kOffMonitorData1;

const char* ethernetCodeName(uint32_t code)
{
    switch (code) {
    case kCodeSearch: return "Search";
    case kCodeReadConfig: return "ReadConfig";
    case kCodeWriteConfig: return "WriteConfig";
    case kCodeRestart: return "Restart";
    case kCodeMonitor: return "Monitor";
    case kCodeMonitorKeepAlive: return "MonitorKeepAlive";
    default: return nullptr;
    }
}

DecodedFrame decodeEthernet(LinkKind link, Direction direction, const uint8_t* d, size_t size)
{
    DecodedFrame f;
    if (size < kFrameHeaderSize) {
        // On the configuration link a received piece too small for a header can be the tail of a
        // stream answer; elsewhere it is a short frame.
        f.name = link == LinkKind::Config && direction == Direction::Received ? "stream data" : "short frame";
        return f;
    }
    const uint32_t code = be32(d + kOffCode);
    const char* name = ethernetCodeName(code);
    f.name = name ? name : "unknown code " + std::to_string(code);
    const bool answer = direction == Direction::Received;
    if (link == LinkKind::Config && answer && !name) {
        // A later chunk of a stream answer carries no header of its own.
        f.name = "stream data";
        f.fields.emplace_back("bytes", std::to_string(size));
        return f;
    }
    if (answer && name)
        f.name += " answer";
    f.fields.emplace_back("code", std::to_string(code));
    // The read answer's length is its low 16 bits; every other frame's is the whole word.
    f.fields.emplace_back(
        "length", std::to_string(code == kCodeReadConfig && answer ? be16(d + 6) : be32(d + kOffBodyLength)));
    switch (code) {
    case kCodeSearch:
        // The later fields have their own size tests, so a shorter answer still gives the ones it
        // reaches. An unknown model is shown by its number.
        if (answer && size >= kSearchAnswerMinimum) {
            const uint32_t model = be32(d + kOffAnswerModel);
            const char* m = modelOfSearchCode(model);
            f.fields.emplace_back("model", m ? m : std::to_string(model));
            if (size >= kOffAnswerMac) {
                // Two 16-bit halves: 00 01 00 0E reads as 1.14.
                f.fields.emplace_back("firmware", std::to_string(be16(d + kOffAnswerFirmware)) + "." +
                                                      std::to_string(be16(d + kOffAnswerFirmware + 2)));
            }
            if (size >= kOffAnswerMac + 6) {
                std::string mac;
                for (size_t i = 0; i < 6; ++i)
                    mac += (i ? "-" : "") + hex2(d[kOffAnswerMac + i]);
                f.fields.emplace_back("mac", mac);
            }
            if (size >= kOffAnswerIp + 4)
                f.fields.emplace_back("ip", ipText(d + kOffAnswerIp));
            if (size >= kOffAnswerRemote + 4)
                f.fields.emplace_back("remote", std::to_string(be32(d + kOffAnswerRemote)));
        }
        break;
    case kCodeWriteConfig:
        // The counts are shown for the frame that carries the configuration: the request when
        // writing, the answer when reading. One size test covers the three, as long as the command
        // count lies last.
        if (!answer && size >= kOffCommandCount + 4) {
            f.fields.emplace_back("inputBytes", std::to_string(be16(d + kOffInputBytes)));
            f.fields.emplace_back("outputBytes", std::to_string(be16(d + kOffOutputBytes)));
            f.fields.emplace_back("commands", std::to_string(be32(d + kOffCommandCount)));
        }
        break;
    case kCodeReadConfig:
        if (answer && size >= kOffCommandCount + 4) {
            f.fields.emplace_back("inputBytes", std::to_string(be16(d + kOffInputBytes)));
            f.fields.emplace_back("outputBytes", std::to_string(be16(d + kOffOutputBytes)));
            f.fields.emplace_back("commands", std::to_string(be32(d + kOffCommandCount)));
        }
        break;
    case kCodeRestart:
        // Bytes 8 to 15 are shown as text, with a dot for each one outside printable ASCII, so
        // control characters cannot break up the log line.
        if (size >= 16) {
            std::string sig;
            for (size_t i = 8; i < 16; ++i)
                sig += d[i] >= 0x20 && d[i] < 0x7F ? static_cast<char>(d[i]) : '.';
            f.fields.emplace_back("signature", sig);
        }
        break;
    case kCodeMonitor:
        // A request is named by the word after the first eight bytes; a value that is neither
        // start nor stop is shown in hex. An answer gives its two counts once the whole header is
        // there.
        if (!answer && size >= 12) {
            const uint32_t v = be32(d + 8);
            f.fields.emplace_back("action", v == 0xEAEAEAEA ? "start" : v == 0xF0F0F0F0 ? "stop" : hex2(v));
        } else if (answer && size >= kMonitorHeaderSize) {
            f.fields.emplace_back("count1", std::to_string(be16(d + kOffMonitorCount1)));
            f.fields.emplace_back("count2", std::to_string(be16(d + kOffMonitorCount2)));
        }
        break;
    default: break;
    }
    return f;
}

}  // namespace

// The first match wins. A missing key and an empty value both give an empty string.
std::string DecodedFrame::field(const std::string& key) const
{
    for (const auto& [k, v] : fields)
        if (k == key)
            return v;
    return {};
}

std::string DecodedFrame::summary() const
{
    std::string s = name;
    for (const auto& [k, v] : fields)
        s += " " + k + "=" + v;
    return s;
}

const char* modelOfSearchCode(uint32_t code)
{
    switch (code) {
    case 60001: return "KVS-600QT";
    case 60002: return "KVS-600EN";
    case 61001: return "KV-610QT";
    default: return nullptr;
    }
}

DecodedFrame decodeFrame(LinkKind link, Direction direction, const uint8_t* data, size_t size)
{
    if (direction == Direction::Event)
        return {};
    if (link == LinkKind::Serial)
        return serial::decodeSerial(direction, data, size);
    return decodeEthernet(link, direction, data, size);
}

// No value when the code is not complete, which keeps that apart from a code of 0. A serial code
// comes back with its error flag still set, so an error reply does not equal its request.
std::optional<uint32_t> frameCode(LinkKind link, const uint8_t* data, size_t size)
{
    if (link == LinkKind::Serial)
        return size > 0 ? std::optional<uint32_t>(data[0]) : std::nullopt;
    return size >= kFrameHeaderSize ? std::optional<uint32_t>(be32(data)) : std::nullopt;
}

// Judges form alone, not timing: the answer is Ok, Short or BadChecksum. Extra bytes after a
// complete serial frame do not change it, and the other links are judged by size only.
Verdict judgeBytes(LinkKind link, const uint8_t* data, size_t size)
{
    switch (link) {
    case LinkKind::Serial: {
        // The minimum size is tested first, so the length byte is there when the second half reads
        // it.
        if (size < serial::kFrameOverhead || size < serial::frameSize(data[serial::kOffLength]))
            return Verdict::Short;
        const size_t length = data[serial::kOffLength];
        uint32_t sum = 0;
        for (size_t i = 0; i < length + 2; ++i)
            sum += data[i];
        return (sum & 0xFF) == data[length + 2] ? Verdict::Ok : Verdict::BadChecksum;
    }
    case LinkKind::Search: return size < kSearchAnswerMinimum ? Verdict::Short : Verdict::Ok;
    case LinkKind::Monitor: {
        if (size < kMonitorHeaderSize)
            return Verdict::Short;
        return Verdict::Ok;
    }
    case LinkKind::Config: return size < kFrameHeaderSize ? Verdict::Short : Verdict::Ok;
    }
    return Verdict::Ok;
}

std::string hexText(const uint8_t* data, size_t size, size_t limit)
{
    std::string s;
    const size_t n = std::min(size, limit);
    // Three characters a byte, less the space the first one lacks, plus four for the dots: 3 bytes
    // with a limit of 2 give 01 02 ..., nine characters in a reserve of ten.
    s.reserve(n * 3 + 4);
    for (size_t i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += hex2(data[i]);
    }
    if (size > limit)
        s += " ...";
    return s;
}

std::string verdictText(const FrameEntry& e)
{
    switch (e.verdict) {
    case Verdict::Late:
        return "late by " + std::to_string(e.lateMs) + " ms (limit " + std::to_string(e.limitMs) + " ms)";
    case Verdict::Timeout: return "timeout (limit " + std::to_string(e.limitMs) + " ms)";
    default: return verdictName(e.verdict);
    }
}

std::string frameLine(const SessionLog& session, const FrameEntry& e)
{
    char time[32];
    const int64_t us = e.us - session.startUs();
    // Seconds since the session began, with the microseconds padded to six digits: 1500 gives
    // 0.001500, where an unpadded 1500 would read as 0.1500.
    std::snprintf(time, sizeof time, "%lld.%06lld", static_cast<long long>(us / 1000000),
                  static_cast<long long>(us % 1000000));
    const char* arrow = e.direction == Direction::Sent ? ">" : e.direction == Direction::Received ? "<" : "!";
    std::string line =
        std::string(time) + " " + linkName(e.link) + " " + arrow + " " + session.peerText(e) + " ";
    if (e.direction == Direction::Event)
        line += "(no frame)";
    else
        line += decodeFrame(e.link, e.direction, e.bytes.data(), e.bytes.size()).summary() + " [" +
                std::to_string(e.bytes.size()) + " bytes]";
    return line + " : " + verdictText(e);
}

std::string countersText(const SessionCounters& c)
{
    // Stays empty when no round trip was measured, which leaves that part out of the line instead
    // of showing zeros.
    char rt[96] = "";
    if (c.roundTrips.count > 0)
        std::snprintf(rt, sizeof rt, ", round trip min/median/max %.1f/%.1f/%.1f ms", c.roundTrips.minMs,
                      c.roundTrips.medianMs, c.roundTrips.maxMs);
    return std::to_string(c.frames) + " frames, " + std::to_string(c.bytes) + " bytes, " +
           std::to_string(c.retries) + " retries, " + std::to_string(c.timeouts) + " timeouts, " +
           std::to_string(c.checksumErrors) + " checksum errors" + rt;
}

}  // namespace tk880::link
