#pragma once
// The gateway the transfers and the monitor talk to, the found gateways of a search, and what
// the Ethernet settings dialog does to the target.

#include <cstdint>
#include <optional>
#include <string>

namespace tk880 {

struct SharedFlags;

// Lives for the whole run. RemoteConfigAllowed is the shared flag of SharedFlags.
struct EthernetTarget {
    std::string targetAddress;
    bool directMode = false;
    std::string directAddress;
    std::string firmwareText;
    // The chosen gateway answered a broadcast from outside the subnets of this machine's
    // interfaces, on the interface named here (empty when the system did not say).
    bool outsideSubnets = false;
    std::string answeredOn;
};

// One found gateway: the six texts of its list row, and its permission.
struct CEquipment {
    std::string number;  // "%2d"
    std::string model;
    std::string ip;  // where the answer came from: the address the link talks to
    std::string mac;
    std::string firmware;
    std::string state;
    bool remoteAllowed = false;
    // The address written inside the answer; it only informs, and may differ from `ip`.
    std::string reportedIp;
    // The interface the answer arrived on (empty when unknown), and whether the gateway's
    // address lies outside the subnets of every interface of this machine.
    std::string answeredOn;
    bool outsideSubnets = false;

    bool operator==(const CEquipment& o) const
    {
        return number == o.number && model == o.model && ip == o.ip && mac == o.mac &&
               firmware == o.firmware && state == o.state && remoteAllowed == o.remoteAllowed &&
               reportedIp == o.reportedIp && answeredOn == o.answeredOn && outsideSubnets == o.outsideSubnets;
    }
    bool reportsOtherAddress() const { return !reportedIp.empty() && reportedIp != ip; }
};

// The IP column of a found row: the answering address, and the answer's own when it differs.
std::string addressColumnText(const CEquipment& row);
// The question asked before a download to a row whose answer names another address, or nothing.
std::optional<std::string> otherAddressQuestion(const CEquipment& row);

constexpr const char* kRemoteAllowedText = "允许远程配置";
constexpr const char* kRemoteForbiddenText = "禁止远程配置";

// A click on a found row: the target, its firmware and the permission follow it. Returns the
// row's model name, which the caller checks.
std::string chooseEquipment(EthernetTarget& target, SharedFlags& flags, const CEquipment& row);

// The mark of a found gateway outside the subnets of this machine's interfaces, in the list and
// the CLI's search line.
constexpr const char* kOutsideSubnetsMark = "不在本机网段内";
// Why such a gateway cannot be reached and what to do; said before a download, upload or
// monitor tries it.
std::string outsideSubnetsNotice(const std::string& ip, const std::string& interfaceName);
// The notice for the chosen gateway, or nothing when it lies in a subnet of this machine.
std::optional<std::string> outsideSubnetsNotice(const EthernetTarget& target);

// What the settings dialog shows when it opens (and what that does to the target).
struct EthernetConfigView {
    bool useSearch = true;        // the check box "使用搜索功能"
    bool addressEnabled = false;  // the address control
    std::string address;          // shown in the address control
};
EthernetConfigView openEthernetConfig(EthernetTarget& target);
// The check box was clicked to `useSearch`; returns whether the address control is enabled.
bool toggleUseSearch(EthernetTarget& target, bool useSearch);
void acceptEthernetConfig(EthernetTarget& target, bool useSearch, const std::string& addressText);
void cancelEthernetConfig(EthernetTarget& target);

}  // namespace tk880
