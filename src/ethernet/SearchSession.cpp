#include "SearchSession.h"

#include "FrameHeader.h"

#include "link/FrameDecoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tk880 {

namespace {

// Ties the offsets to the buffer size: the last field starts at 64 and takes 4 bytes, so an answer
// has 68. Moving that field without changing the size stops the build.
static_assert(kOffAnswerRemote + 4 == kSearchAnswerSize);

// A flood of datagrams must not hold a tick for ever.
constexpr int kMaxAnswersPerTick = 256;

uint32_t be32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Pads to two characters, " 1" up to "99", so that the numbers line up and also sort correctly as
// text.
std::string numberText(size_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%2zu", n);
    return text;
}

}  // namespace

std::vector<uint8_t> searchRequest()
{
    const auto h = FrameHeader{kCodeSearch, 0}.encode();
    return {h.begin(), h.end()};
}

std::optional<CEquipment> parseSearchAnswer(const uint8_t* data, size_t size)
{
    std::array<uint8_t, kSearchAnswerSize> a{};
    if (data && size > 0)
        std::memcpy(a.data(), data, std::min(size, a.size()));
    if (be32(&a[kOffCode]) != kCodeSearch)
        return std::nullopt;
    const char* model = link::modelOfSearchCode(be32(&a[kOffAnswerModel]));
    if (model == nullptr)
        return std::nullopt;
    CEquipment e;
    e.model = model;
    e.firmware =
        std::to_string(be16(&a[kOffAnswerFirmware])) + "." + std::to_string(be16(&a[kOffAnswerFirmware + 2]));
    char mac[18];
    const uint8_t* m = &a[kOffAnswerMac];
    std::snprintf(mac, sizeof mac, "%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    e.mac = mac;
    e.ip = formatIpv4(be32(&a[kOffAnswerIp]));
    e.remoteAllowed = be32(&a[kOffAnswerRemote]) == 1;
    e.state = e.remoteAllowed ? kRemoteAllowedText : kRemoteForbiddenText;
    return e;
}

bool hostFirewallActive()
{
    namespace fs = std::filesystem;
    // With an error code the exists() calls do not throw; a path that cannot be examined counts as
    // absent.
    std::error_code ec;
    // firewalld keeps its pid file while it runs.
    if (fs::exists("/run/firewalld/firewalld.pid", ec) || fs::exists("/var/run/firewalld/firewalld.pid", ec))
        return true;
    // ufw says in its configuration whether it is enabled.
    std::ifstream ufw("/etc/ufw/ufw.conf");
    for (std::string line; std::getline(ufw, line);)
        if (line.rfind("ENABLED=yes", 0) == 0)
            return true;
    // nftables or iptables tables loaded in the kernel.
    std::ifstream tables("/proc/net/ip_tables_names");
    std::string name;
    // A file that is missing, unreadable or empty yields no name, and the search for signs goes
    // on.
    if (tables >> name)
        return true;
    // These links show that the nftables service is set to start at boot, which is taken as a sign
    // of an active firewall without looking at its rules.
    return fs::exists("/etc/systemd/system/sysinit.target.wants/nftables.service", ec) ||
           fs::exists("/etc/systemd/system/multi-user.target.wants/nftables.service", ec);
}

SearchSession::SearchSession(Network& net, Clock& clock, EthernetSettings settings, FirewallProbe firewall)
    : net_(net), clock_(clock), settings_(std::move(settings)), firewall_(std::move(firewall))
{}

std::string SearchSession::nothingFoundText() const
{
    // An empty list alone leaves a newcomer nowhere: say what was not found and what to try next.
    // With local port 0 the answers come back to the port the system picked.
    const uint16_t port = socket_ && socket_->localPort() != 0 ? socket_->localPort() : settings_.localPort;
    std::string text = kNothingFoundText;
    if (direct_)
        text += "：地址" + directAddress_ + "没有应答";
    text += "。";
    if (firewall_ && firewall_())
        text += "本机防火墙已启用，网关的应答发往本机UDP端口" + std::to_string(port) +
                "，请在防火墙中放行该端口后刷新。";
    else if (port != 0)
        text += "网关的应答发往本机UDP端口" + std::to_string(port) + "。";
    text += "请确认网关已上电并接入网络，与本机在同一网段（或有路由可达）；";
    if (direct_)
        text += "请在“以太网配置”中检查要连接的IP地址，或选择“使用搜索功能”。";
    else
        text += "也可在“以太网配置”中取消“使用搜索功能”，直接输入网关的IP地址。";
    return text;
}

std::string SearchSession::portInUseText() const
{
    return "本机UDP端口" + std::to_string(settings_.localPort) + "已被其他程序占用，无法搜索网关";
}

bool SearchSession::openSocket(Clock::Ms timeout, bool broadcast)
{
    // The old socket must let go of the local port first; otherwise the new bind could fail on a
    // port that this session itself holds.
    socket_.reset();
    portInUse_ = false;
    auto s = net_.openDatagram();
    if (!s)
        return false;
    if (broadcast && !s->setBroadcast(true))
        return false;
    if (!s->setReceiveTimeout(timeout))
        return false;
    const BindResult bound = s->bind(settings_.localPort);
    if (bound != BindResult::Ok) {
        // Only a taken port sets the flag. After other failures the flag stays false and socket_
        // stays empty, so a broadcast search still runs through its ticks, but sends nothing.
        portInUse_ = bound == BindResult::InUse;
        return false;
    }
    socket_ = std::move(s);
    return true;
}

SearchOutcome SearchSession::run(bool direct, const std::string& directAddress, SearchObserver* observer)
{
    direct_ = direct;
    directAddress_ = directAddress;
    found_.clear();
    openSocket(direct ? kDirectReceiveTimeout : kSearchReceiveTimeout, !direct);
    return direct ? directSearch(observer) : broadcastSearch(observer);
}

SearchOutcome SearchSession::refresh(SearchObserver* observer)
{
    found_.clear();
    // Direct mode asks the address again: a gateway switched on meanwhile is found in place.
    if (direct_) {
        if (!socket_)
            openSocket(kDirectReceiveTimeout, false);
        return directSearch(observer);
    }
    // The program that held the local port may have let it go meanwhile.
    if (!socket_)
        openSocket(kSearchReceiveTimeout, true);
    return broadcastSearch(observer);
}

std::vector<SearchSession::Destination>
SearchSession::destinations(const std::vector<NetworkInterface>& interfaces, const EthernetSettings& settings)
{
    const uint32_t configured = parseIpv4(settings.broadcastAddress).value_or(kLimitedBroadcast);
    const uint16_t port = settings.gatewayPort;
    // A broadcast address the user set (a loopback test's 127.255.255.255, one subnet's) goes alone.
    if (!settings.defaultBroadcast())
        return {{{configured, port}, 0}};
    // The limited broadcast leaves by one interface when routed: it goes out of each interface,
    // with each subnet's own broadcast beside it. Two interfaces in one subnet each get theirs.
    std::vector<Destination> to;
    std::vector<unsigned> limitedSent;
    for (const NetworkInterface& i : interfaces) {
        if (i.loopback || i.index == 0)
            continue;
        if (std::find(limitedSent.begin(), limitedSent.end(), i.index) == limitedSent.end()) {
            limitedSent.push_back(i.index);
            to.push_back({{kLimitedBroadcast, port}, i.index});
        }
        if (i.broadcast)
            to.push_back({{*i.broadcast, port}, i.index});
    }
    // Loopback alone (or no list at all): the system routes it.
    if (to.empty())
        to.push_back({{kLimitedBroadcast, port}, 0});
    return to;
}

void placeAnswer(CEquipment& found, const std::vector<NetworkInterface>& interfaces, unsigned arrivedOn)
{
    found.answeredOn.clear();
    for (const NetworkInterface& i : interfaces)
        if (arrivedOn != 0 && i.index == arrivedOn) {
            found.answeredOn = i.name;
            break;
        }
    const auto ip = parseIpv4(found.ip);
    found.outsideSubnets = ip && !interfaces.empty() &&
                           std::none_of(interfaces.begin(), interfaces.end(),
                                        [&](const NetworkInterface& i) { return i.holds(*ip); });
}

SearchOutcome SearchSession::finish(SearchOutcome out, SearchObserver* observer)
{
    if (observer) {
        // The ticks have shown their own steps; a found gateway or the direct answer fills the bar.
        if (!out.found.empty() || direct_)
            observer->progress(out.progress);
        observer->status(out.status);
    }
    return out;
}

bool SearchSession::addFound(const uint8_t* data, const Received& r)
{
    if (r.size < kSearchAnswerMinimum)
        return false;
    auto e = parseSearchAnswer(data, r.size);
    if (!e)
        return false;
    // The link talks to where the answer came from; the address inside it only informs.
    e->reportedIp = e->ip;
    e->ip = formatIpv4(r.from.address);
    // A gateway reached by several broadcasts, or by a repeated request, answers each of them.
    if (std::any_of(found_.begin(), found_.end(),
                    [&](const CEquipment& f) { return f.ip == e->ip && f.mac == e->mac; }))
        return false;
    e->number = numberText(found_.size() + 1);
    found_.push_back(*e);
    return true;
}

void SearchSession::listen(const std::vector<NetworkInterface>& interfaces)
{
    for (int n = 0; n < kMaxAnswersPerTick; ++n) {
        uint8_t buffer[kSearchAnswerSize] = {};
        const Received r = socket_->receive(buffer, sizeof buffer);
        if (r.status != IoStatus::Ok || r.size == 0)
            break;
        if (addFound(buffer, r))
            placeAnswer(found_.back(), interfaces, r.interfaceIndex);
    }
}

SearchOutcome SearchSession::broadcastSearch(SearchObserver* observer)
{
    SearchOutcome out;
    if (observer) {
        observer->progress(0);
        observer->status(kSearchingText);
    }
    if (portInUse_) {
        // Another program holds the local port: say so instead of searching in vain.
        out.status = portInUseText();
        out.refreshEnabled = true;
        out.localPortInUse = true;
        return finish(out, observer);
    }
    const std::vector<uint8_t> request = searchRequest();
    // Read for each search: a refresh sees an address added meanwhile.
    const std::vector<NetworkInterface> interfaces = net_.interfaces();
    const std::vector<Destination> to = destinations(interfaces, settings_);
    int attempt = 0;
    // After the first answers one more request and one more tick: a gateway whose answer or
    // request was lost is heard then.
    bool lastTick = false;
    Clock::Ms nextTick = clock_.now() + kSearchTick;
    for (;;) {
        // Ticks that fell due while the last one was receiving run at once, as window timers do.
        const Clock::Ms now = clock_.now();
        if (nextTick > now && !clock_.sleepFor(nextTick - now)) {
            out.cancelled = true;
            return out;
        }
        if (clock_.cancelled()) {
            out.cancelled = true;
            return out;
        }
        nextTick = clock_.now() + kSearchTick;
        if (!lastTick) {
            if (++attempt > kSearchAttempts) {
                out.status = nothingFoundText();
                out.refreshEnabled = true;
                return finish(out, observer);
            }
            out.progress += kSearchProgressStep;
            if (observer)
                observer->progress(out.progress);
        }
        if (!socket_)
            continue;
        bool sent = false;
        for (const Destination& d : to) {
            const bool ok = d.via == 0 ? socket_->sendTo(request.data(), request.size(), d.to)
                                       : socket_->sendVia(request.data(), request.size(), d.to, d.via);
            sent = ok || sent;
        }
        if (sent)
            listen(interfaces);
        if (clock_.cancelled()) {
            out.cancelled = true;
            return out;
        }
        if (lastTick || (!found_.empty() && !sent)) {
            out.found = found_;
            out.status = kSearchDoneText;
            out.progress = 100;
            out.refreshEnabled = true;
            return finish(out, observer);
        }
        lastTick = !found_.empty();
    }
}

void SearchSession::listenOutsideSubnets(Endpoint gateway)
{
    // No route leads outside every subnet of this machine, so such a gateway cannot answer a
    // direct question; it still answers a broadcast on its link, which tells where it is.
    const std::vector<NetworkInterface> interfaces = net_.interfaces();
    if (interfaces.empty() ||
        std::any_of(interfaces.begin(), interfaces.end(),
                    [&](const NetworkInterface& i) { return i.holds(gateway.address); }))
        return;
    if (!socket_->setBroadcast(true) || !socket_->setReceiveTimeout(kSearchReceiveTimeout))
        return;
    EthernetSettings everyInterface = settings_;
    everyInterface.broadcastAddress = EthernetSettings{}.broadcastAddress;
    const std::vector<uint8_t> request = searchRequest();
    bool sent = false;
    for (const Destination& d : destinations(interfaces, everyInterface)) {
        const bool ok = d.via == 0 ? socket_->sendTo(request.data(), request.size(), d.to)
                                   : socket_->sendVia(request.data(), request.size(), d.to, d.via);
        sent = ok || sent;
    }
    for (int n = 0; sent && n < kMaxAnswersPerTick; ++n) {
        uint8_t buffer[kSearchAnswerSize] = {};
        const Received r = socket_->receive(buffer, sizeof buffer);
        if (r.status != IoStatus::Ok)
            break;
        // Only the asked gateway's answer, as for the direct question.
        if (r.from == gateway && addFound(buffer, r))
            placeAnswer(found_.back(), interfaces, r.interfaceIndex);
    }
}

SearchOutcome SearchSession::directSearch(SearchObserver* observer)
{
    SearchOutcome out;
    if (observer)
        observer->status(kSearchingText);
    if (portInUse_) {
        out.status = portInUseText();
        out.refreshEnabled = true;
        out.localPortInUse = true;
        return finish(out, observer);
    }
    const auto address = parseIpv4(directAddress_);
    if (socket_ && address) {
        // Only the asked gateway's own answer counts, from its address and the gateway port.
        const Endpoint gateway{*address, settings_.gatewayPort};
        const std::vector<uint8_t> request = searchRequest();
        const Clock::Ms end = clock_.now() + kDirectReceiveTimeout;
        for (int k = 0; k < kDirectRequests && found_.empty() && !clock_.cancelled(); ++k) {
            const Clock::Ms sliceEnd = clock_.now() + (end - clock_.now()) / (kDirectRequests - k);
            if (!socket_->sendTo(request.data(), request.size(), gateway))
                break;
            for (int n = 0; n < kMaxAnswersPerTick && found_.empty(); ++n) {
                const Clock::Ms now = clock_.now();
                if (now >= sliceEnd || !socket_->setReceiveTimeout(sliceEnd - now))
                    break;
                uint8_t buffer[kSearchAnswerSize] = {};
                const Received r = socket_->receive(buffer, sizeof buffer);
                if (r.status != IoStatus::Ok)
                    break;
                if (r.from == gateway)
                    addFound(buffer, r);
            }
        }
        if (found_.empty() && !clock_.cancelled())
            listenOutsideSubnets(gateway);
    }
    if (clock_.cancelled()) {
        out.cancelled = true;
        return out;
    }
    out.found = found_;
    out.status = found_.empty() ? nothingFoundText() : kSearchDoneText;
    out.progress = 100;
    out.refreshEnabled = true;
    return finish(out, observer);
}

}  // namespace tk880
