/*
 * Turns a failed session's recorded frames into one line of advice. linkHint copies the frames and
 * picks the helper for the link used last, or the serial one when the context names a device type.
 * Each helper returns the first explanation that fits, so the order of its checks is part of the
 * result; if none fits, the optional stays empty. The helpers hold pointers into the copied
 * vector, which must not change until the text is built.
 */
#include "LinkHints.h"

#include "FrameDecoder.h"

#include "protocol/SerialProtocol.h"

#include <algorithm>
#include <cstdio>

namespace tk880::link {

namespace {

// Host byte order, highest byte first: 0xC0A80001 gives 192.168.0.1.
std::string ipText(uint32_t a)
{
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
           std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
}

std::string subnetsText(const std::vector<SearchedSubnet>& subnets)
{
    std::string s;
    for (const SearchedSubnet& n : subnets) {
        if (!s.empty())
            s += "、";
        if (n.interfaceName.empty())
            s += "广播地址 " + ipText(n.broadcast);
        else
            s += n.interfaceName + " " + ipText(n.address) + "（广播 " + ipText(n.broadcast) + "）";
    }
    return s;
}

// Scans from the end, so the match is the newest one; nullptr when the session has none.
const FrameEntry* lastOf(const std::vector<FrameEntry>& frames, LinkKind link, Direction d)
{
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->link == link && it->direction == d)
            return &*it;
    return nullptr;
}

// Speaks up in two cases: requests went out and nothing came back, or every answer was turned
// down. One accepted answer among several is enough for no hint.
std::optional<std::string> searchHint(const std::vector<FrameEntry>& frames, const HintContext& c)
{
    size_t sent = 0, answers = 0, dropped = 0;
    Verdict why = Verdict::Ok;
    // With local port 0 the system picked one: the frames know which.
    uint16_t localPort = c.localPort;
    for (const FrameEntry& e : frames) {
        if (e.link != LinkKind::Search)
            continue;
        if (e.direction == Direction::Sent && localPort == 0)
            localPort = e.local.port;
        sent += e.direction == Direction::Sent;
        if (e.direction == Direction::Received) {
            ++answers;
            if (isFailure(e.verdict)) {
                ++dropped;
                why = e.verdict;
            }
        }
    }
    if (sent == 0)
        return std::nullopt;
    if (answers == 0) {
        std::string s = "发出" + std::to_string(sent) +
                        "个搜索请求，没有收到任何应答：请检查网线和网关电源，网关的应答发往本机UDP端口" +
                        std::to_string(localPort);
        s += c.firewallActive ? "（本机防火墙已启用，请放行该端口）" : "（如有防火墙，请放行该端口）";
        if (!c.subnets.empty())
            s += "；已搜索的子网：" + subnetsText(c.subnets) + "，网关须与其中之一在同一子网";
        return s;
    }
    if (dropped == answers)
        return "收到" + std::to_string(answers) + "个应答，但都未被采用（" + verdictName(why) +
               "）：应答须来自所问的地址和网关端口，且为完整的搜索应答";
    return std::nullopt;
}

std::optional<std::string> configHint(const std::vector<FrameEntry>& frames)
{
    const FrameEntry* sent = lastOf(frames, LinkKind::Config, Direction::Sent);
    const FrameEntry* event = lastOf(frames, LinkKind::Config, Direction::Event);
    const std::string where =
        event ? ipText(event->peer.address) + ":" + std::to_string(event->peer.port) : "";
    // An event without any request means the failure lies in connecting: a timeout names its
    // limit, any other verdict is put as a refusal.
    if (!sent && event) {
        if (event->verdict == Verdict::Timeout)
            return "TCP连接 " + where + " 在" + std::to_string(event->limitMs) +
                   " ms内没有建立（超时）：请检查网关地址、网线和路由";
        return "TCP连接 " + where + " 被拒绝：该地址上没有程序在网关端口监听，请检查网关端口设置";
    }
    if (!sent)
        return std::nullopt;
    // Counts from the last request on, so bytes that answered an earlier one are left out. An
    // answer may come in several chunks; the first one's verdict is checked for a wrong code.
    size_t answerBytes = 0;
    const FrameEntry* firstAnswer = nullptr;
    for (const FrameEntry& e : frames)
        if (e.link == LinkKind::Config && e.direction == Direction::Received && e.us >= sent->us) {
            answerBytes += e.bytes.size();
            if (!firstAnswer)
                firstAnswer = &e;
        }
    // Comes before the event check, so a wrong code wins over a timeout or close that follows it.
    if (firstAnswer && firstAnswer->verdict == Verdict::WrongCode) {
        const auto code = frameCode(LinkKind::Config, firstAnswer->bytes.data(), firstAnswer->bytes.size());
        const auto asked = frameCode(LinkKind::Config, sent->bytes.data(), sent->bytes.size());
        return "网关应答的命令码为" + std::to_string(code.value_or(0)) + "，而所发请求的命令码为" +
               std::to_string(asked.value_or(0)) + "：应答的不是本程序所问的网关或服务";
    }
    // An event older than the request belongs to an earlier step and explains nothing here.
    if (event && event->us >= sent->us) {
        if (event->verdict == Verdict::Short)
            return "网关的应答在完整之前中断（收到" + std::to_string(answerBytes) +
                   "字节）：请检查网络连接是否稳定";
        if (event->verdict == Verdict::Closed)
            return "网关在应答之前关闭了连接（已发送" + std::to_string(sent->bytes.size()) + "字节）";
        if (event->verdict == Verdict::Timeout)
            return "网关在" + std::to_string(event->limitMs) + " ms内没有应答（已发送" +
                   std::to_string(sent->bytes.size()) + "字节，收到" + std::to_string(answerBytes) + "字节）";
    }
    return std::nullopt;
}

std::optional<std::string> monitorHint(const SessionLog& s, const std::vector<FrameEntry>& frames,
                                       const HintContext& c)
{
    const FrameEntry* start = lastOf(frames, LinkKind::Monitor, Direction::Sent);
    if (!start)
        return std::nullopt;
    const FrameEntry* last = lastOf(frames, LinkKind::Monitor, Direction::Received);
    if (!last)
        return "网关没有发来任何监视数据报：请检查监视端口设置，并在防火墙中放行本机UDP端口" +
               std::to_string(c.localPort ? c.localPort : start->local.port);
    // frames is not empty here, since start points into it. c.nowUs must be on the frames' own
    // clock; without it the last frame's time serves. A last datagram at 2,000,000 us and a now of
    // 5,500,000 us give "3.5".
    const int64_t now = c.nowUs >= 0 ? c.nowUs : frames.back().us;
    char age[32];
    std::snprintf(age, sizeof age, "%.1f", static_cast<double>(now - last->us) / 1e6);
    (void)s;
    return std::string("最后一个监视数据报是") + age + "秒前收到的：网关已停止发送，或网络已断开";
}

// Checks run in this order: model mismatch, error reply, bad sums, wrong code, short, late,
// timeout. The mismatch and the bad sums are looked for in the whole session, the others in what
// followed the last request.
std::optional<std::string> serialHint(const std::vector<FrameEntry>& frames, const HintContext& c)
{
    using namespace tk880::serial;
    const FrameEntry* lastSent = lastOf(frames, LinkKind::Serial, Direction::Sent);
    if (!lastSent)
        return std::nullopt;
    const std::string line = std::to_string(c.lineBaud) + " bit/s、8个数据位、无校验、1个停止位";
    size_t received = 0, badSums = 0;
    const FrameEntry* deviceInfo = nullptr;
    for (const FrameEntry& e : frames) {
        if (e.direction != Direction::Received)
            continue;
        received += e.bytes.size();
        badSums += e.verdict == Verdict::BadChecksum;
        // The size is tested before bytes[0] is read. A later device info reply replaces an
        // earlier one.
        if (e.verdict == Verdict::Ok && !e.bytes.empty() && e.bytes[0] == kReadDeviceInfo &&
            e.bytes.size() >= kDeviceInfoReplySize)
            deviceInfo = &e;
    }
    // The last request's answer decides.
    const FrameEntry* reply = nullptr;
    const FrameEntry* event = nullptr;
    for (const FrameEntry& e : frames) {
        // Frames with the same time as the request count as after it, so the request itself has to
        // be left out by its address.
        if (e.us < lastSent->us || &e == lastSent)
            continue;
        if (e.direction == Direction::Received && !reply)
            reply = &e;
        if (e.direction == Direction::Event && !event)
            event = &e;
    }
    if (deviceInfo && c.deviceType >= 0) {
        // The reply counts types from 1: a byte of 3 is DeviceType 2. A byte of 0 gives -1 and,
        // like results above 3, yields no hint from this check.
        const int reported = int{deviceInfo->bytes[kOffData]} - 1;
        if (reported != c.deviceType && reported >= 0 && reported <= 3)
            return "网关报告其类型为DeviceType " + std::to_string(reported) + "，而工程为DeviceType " +
                   std::to_string(c.deviceType) + "：请选择与网关相符的型号";
    }
    // The size test comes first so that no byte of a shorter reply is read.
    if (reply && reply->bytes.size() >= kErrorReplySize && (reply->bytes[0] & kErrorFlag) &&
        reply->verdict == Verdict::Ok) {
        // Clearing kErrorFlag gives back the code of the request, which errorReplyMeaning expects.
        return "网关拒绝了该请求（错误应答 E1=" + std::to_string(reply->bytes[kOffE1]) +
               " E2=" + std::to_string(reply->bytes[kOffE2]) + "）：" +
               errorReplyMeaning(static_cast<uint8_t>(reply->bytes[0] & ~kErrorFlag), reply->bytes[kOffE1],
                                 reply->bytes[kOffE2]);
    }
    if (badSums > 0)
        return "收到的帧中有" + std::to_string(badSums) + "个校验和错误：请检查波特率（应为" + line +
               "）、校验位设置和线路干扰";
    if (reply && reply->verdict == Verdict::WrongCode)
        return "网关应答的命令码与请求不符：线路上可能还有其他设备，或收到的是上一个请求的迟到应答";
    if (reply && reply->verdict == Verdict::Short)
        return "网关的应答不完整（收到" + std::to_string(reply->bytes.size()) + "字节）：请检查波特率（应为" +
               line + "）和线路干扰";
    if (reply && reply->verdict == Verdict::Late)
        // How late exactly is in the trace; the hint stays the same from run to run.
        return "网关的应答来得太迟（超过" + std::to_string(reply->limitMs) + " ms的时限）：网关忙或线路过慢";
    if (event && event->verdict == Verdict::Timeout) {
        // Silence through the whole session points to cable, port or baud rate; if bytes came
        // earlier, only the unanswered request is reported.
        if (received == 0)
            return "串口上没有收到任何字节：请检查电缆是否接好、所选端口是否正确，以及波特率（DeviceType " +
                   std::to_string(c.deviceType) + " 为" + line + "）";
        return "网关在" + std::to_string(event->limitMs) + " ms内没有应答该请求";
    }
    return std::nullopt;
}

}  // namespace

std::string errorReplyMeaning(uint8_t requestCode, uint8_t e1, uint8_t e2)
{
    using namespace tk880::serial;
    (void)e2;
    // This pair of code and E1 has its own advice; every other error gets a general line with the
    // request's name.
    if (requestCode == kWriteCommand && e1 == kE1OneSlaveOnly)
        return "该网关只支持一个Modbus从站，请让所有命令使用同一从站地址";
    // The lone code byte is passed just to get the request's name; the decoded fields are not
    // used.
    const DecodedFrame d = decodeFrame(LinkKind::Serial, Direction::Sent, &requestCode, 1);
    return "网关不接受" + d.name + "请求中的参数，请检查该项配置是否为网关所支持";
}

std::optional<std::string> linkHint(const SessionLog& session, const HintContext& context)
{
    const std::vector<FrameEntry> frames = session.frames();
    if (frames.empty())
        return std::nullopt;
    if (context.deviceType >= 0)
        return serialHint(frames, context);
    // The step that failed is the last link the session used.
    switch (frames.back().link) {
    case LinkKind::Config: return configHint(frames);
    case LinkKind::Monitor: return monitorHint(session, frames, context);
    case LinkKind::Search: return searchHint(frames, context);
    case LinkKind::Serial: return serialHint(frames, context);
    }
    return std::nullopt;
}

}  // namespace tk880::link
