#pragma once
// The gateway search: broadcast ticks every 300 ms (five at most) or one direct question, the
// answers decoded into the list of found gateways.

#include "EthernetSettings.h"
#include "EthernetTarget.h"
#include "Transport.h"
#include "protocol/EthernetProtocol.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk880 {

constexpr size_t kSearchAnswerSize = 68;
constexpr Clock::Ms kSearchTick{300};
constexpr Clock::Ms kSearchReceiveTimeout{350};
constexpr Clock::Ms kDirectReceiveTimeout{1000};
// A direct search sends its request up to this many times within that one wait.
constexpr int kDirectRequests = 3;
constexpr int kSearchAttempts = 5;
constexpr int kSearchProgressStep = 20;

constexpr const char* kSearchingText = "正在搜索";
constexpr const char* kSearchDoneText = "搜索完成";
constexpr const char* kNothingFoundText = "未找到网关";

// The 8-byte search request.
std::vector<uint8_t> searchRequest();
// One answer (bytes beyond `size` read as zero); nothing for a wrong header or model code. The
// list number is left empty.
std::optional<CEquipment> parseSearchAnswer(const uint8_t* data, size_t size);

// What the dialog shows while and after searching.
class SearchObserver {
public:
    virtual ~SearchObserver() = default;
    virtual void progress(int value) = 0;
    virtual void status(const std::string& text) = 0;
};

struct SearchOutcome {
    std::vector<CEquipment> found;
    std::string status;
    int progress = 0;
    bool refreshEnabled = false;
    bool cancelled = false;
    bool localPortInUse = false;
};

// Marks an answer from a gateway outside every subnet of `interfaces` (nothing is marked when
// the list is empty: the system did not say) and names the interface it arrived on.
void placeAnswer(CEquipment& found, const std::vector<NetworkInterface>& interfaces, unsigned arrivedOn);

// Whether a host firewall is active; the real probe is hostFirewallActive().
using FirewallProbe = std::function<bool()>;
bool hostFirewallActive();

class SearchSession {
public:
    SearchSession(Network& net, Clock& clock, EthernetSettings settings, FirewallProbe firewall = {});

    // Opening the dialog: the whole first search. `directAddress` is the target of direct mode.
    SearchOutcome run(bool direct, const std::string& directAddress, SearchObserver* observer = nullptr);
    // "刷新": searches again on the same socket, broadcast or direct as the first search was.
    SearchOutcome refresh(SearchObserver* observer = nullptr);

    // The status text for a search that found nothing while the local port was free: that
    // nothing was found (in direct mode, which address did not answer), and the next steps
    // (firewall, local port, subnet, direct address).
    std::string nothingFoundText() const;
    std::string portInUseText() const;

private:
    bool openSocket(Clock::Ms timeout, bool broadcast);
    SearchOutcome broadcastSearch(SearchObserver* observer);
    SearchOutcome directSearch(SearchObserver* observer);
    // Where one tick's requests go: out of an interface (index), or routed (0).
    struct Destination {
        Endpoint to;
        unsigned via = 0;
    };
    static std::vector<Destination> destinations(const std::vector<NetworkInterface>& interfaces,
                                                 const EthernetSettings& settings);
    // After a direct question nobody answered: one broadcast tick for the asked gateway, when
    // it lies outside every subnet of this machine.
    void listenOutsideSubnets(Endpoint gateway);
    // Decodes one answer into the found gateways unless it is short, foreign or already listed.
    bool addFound(const uint8_t* data, const Received& r);
    // The answers of one broadcast tick, each placed among `interfaces`.
    void listen(const std::vector<NetworkInterface>& interfaces);
    SearchOutcome finish(SearchOutcome out, SearchObserver* observer);

    Network& net_;
    Clock& clock_;
    EthernetSettings settings_;
    FirewallProbe firewall_;
    bool direct_ = false;
    std::string directAddress_;
    std::unique_ptr<DatagramSocket> socket_;
    bool portInUse_ = false;
    std::vector<CEquipment> found_;
};

}  // namespace tk880
