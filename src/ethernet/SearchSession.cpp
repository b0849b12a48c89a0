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
    e.firmware = std::to_string(be16(&a[kOffAnswerFirmware])) + "." +
                 std::to_string(be16(&a[kOffAnswerFirmware + 2]));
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
    if (tables >> name)
        return true;
    return fs::exists("/etc/systemd/system/sysinit.target.wants/nftables.service", ec) ||
           fs::exists("/etc/systemd/system/multi-user.target.wants/nftables.service", ec);
}

SearchSession::SearchSession(Network& net, Clock& clock, EthernetSettings settings, FirewallProbe firewall)
    : net_(net), clock_(clock), settings_(std::move(settings)), firewall_(std::move(firewall))
{
}

std::string SearchSession::nothingFoundText() const
{
    // With local port 0 the answers come back to the port the system picked.
    const uint16_t port = socket_ && socket_->localPort() != 0 ? socket_->localPort() : settings_.localPort;
    if (direct_) {
        std::string text = "地址" + directAddress_ +
                           "的网关没有应答。请确认网关已上电并接入网络，与本机在同一网段" +
                           "（或有路由可达）；网关的应答发往本机UDP端口" + std::to_string(port);
        if (firewall_ && firewall_())
            text += "，本机防火墙已启用，请在防火墙中放行该端口";
        return text;
    }
    std::string text = kSearchDoneText;
    if (firewall_ && firewall_())
        text += "：未找到网关。本机防火墙已启用，网关的应答发往本机UDP端口" + std::to_string(port) +
                "，请在防火墙中放行该端口后刷新";
    return text;
}

std::string SearchSession::portInUseText() const
{
    return "本机UDP端口" + std::to_string(settings_.localPort) + "已被其他程序占用，无法搜索网关";
}

bool SearchSession::openSocket(Clock::Ms timeout, bool broadcast)
{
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
    if (direct_) {
        SearchOutcome out;
        out.found = found_;
        out.status = found_.empty() ? nothingFoundText() : kSearchDoneText;
        out.progress = 100;
        out.refreshEnabled = true;
        return out;
    }
    found_.clear();
    // The program that held the local port may have let it go meanwhile.
    if (!socket_)
        openSocket(kSearchReceiveTimeout, true);
    return broadcastSearch(observer);
}

std::vector<Endpoint> SearchSession::destinations()
{
    std::vector<Endpoint> to;
    const uint32_t configured = parseIpv4(settings_.broadcastAddress).value_or(kLimitedBroadcast);
    to.push_back({configured, settings_.gatewayPort});
    if (settings_.defaultBroadcast()) {
        for (const InterfaceBroadcast& i : net_.broadcastInterfaces()) {
            const Endpoint e{i.broadcast, settings_.gatewayPort};
            if (std::find(to.begin(), to.end(), e) == to.end())
                to.push_back(e);
        }
    }
    return to;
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

void SearchSession::listen()
{
    for (int n = 0; n < kMaxAnswersPerTick; ++n) {
        uint8_t buffer[kSearchAnswerSize] = {};
        const Received r = socket_->receive(buffer, sizeof buffer);
        if (r.status != IoStatus::Ok || r.size == 0)
            break;
        addFound(buffer, r);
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
    const std::vector<Endpoint> to = destinations();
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
        for (const Endpoint& e : to)
            sent = socket_->sendTo(request.data(), request.size(), e) || sent;
        if (sent)
            listen();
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
