/*
 * Keeps the choice of gateway in one EthernetTarget, along with the texts shown about it and the
 * check of the link's settings. A target address comes either from a found row through
 * chooseEquipment or from the settings dialog. The dialog changes the target while it is open, not
 * just on acceptance: opening it and clicking the check box already set directMode.
 */
#include "EthernetTarget.h"

#include "EthernetSettings.h"
#include "Transport.h"

#include "model/SharedFlags.h"

namespace tk880 {

namespace {
bool remembered(const std::string& address)
{
    return !address.empty() && address != "0.0.0.0";
}
}  // namespace

std::optional<std::string> checkEthernetSettings(const EthernetSettings& s)
{
    if (s.gatewayPort == 0 || s.monitorPort == 0)
        return "网关端口和监视端口必须为1～65535";
    if (!parseIpv4(s.broadcastAddress))
        return "广播地址“" + s.broadcastAddress + "”不是点分十进制的 IPv4 地址";
    if (s.restartSignature.size() != 8)
        return "重启签名必须为8个字符";
    // Bytes outside ASCII are refused whether char is signed or not: they are either negative, so
    // below 0x20, or above 0x7E.
    for (char c : s.restartSignature)
        if (c < 0x20 || c > 0x7E)
            return "重启签名必须为可打印的ASCII字符";
    if (s.connectWait.count() <= 0)
        return "连接等待时间必须大于0";
    return std::nullopt;
}

std::string chooseEquipment(EthernetTarget& target, SharedFlags& flags, const CEquipment& row)
{
    // The direct address and direct mode are left alone; only what the row tells is copied.
    target.targetAddress = row.ip;
    target.firmwareText = row.firmware;
    target.outsideSubnets = row.outsideSubnets;
    target.answeredOn = row.answeredOn;
    flags.remoteConfigAllowed = row.remoteAllowed;
    return row.model;
}

std::string outsideSubnetsNotice(const std::string& ip, const std::string& interfaceName)
{
    // With no interface name, the advice speaks of the interface that received the answer, and the
    // remark in brackets is left out.
    const std::string where = interfaceName.empty() ? "收到应答的网卡" : "网卡" + interfaceName;
    std::string text = "网关" + ip + "的地址不在本机任何网卡的网段内";
    if (!interfaceName.empty())
        text += "（应答来自网卡" + interfaceName + "）";
    return text + "，本机无法直接连接它。请在" + where + "上为本机添加一个与网关同网段的IP地址，" +
           "或者为网关设置一个本机网段内的新地址，然后重新搜索。";
}

std::optional<std::string> outsideSubnetsNotice(const EthernetTarget& target)
{
    if (!target.outsideSubnets)
        return std::nullopt;
    return outsideSubnetsNotice(target.targetAddress, target.answeredOn);
}

std::string addressColumnText(const CEquipment& row)
{
    if (!row.reportsOtherAddress())
        return row.ip;
    return row.ip + "（应答地址" + row.reportedIp + "）";
}

std::optional<std::string> otherAddressQuestion(const CEquipment& row)
{
    if (!row.reportsOtherAddress())
        return std::nullopt;
    return "该网关从" + row.ip + "应答,但应答中的IP地址为" + row.reportedIp + "。\r\n配置将下载到" + row.ip +
           ",是否继续?";
}

EthernetConfigView openEthernetConfig(EthernetTarget& target)
{
    EthernetConfigView view;
    view.address = target.directAddress;
    // A remembered direct address opens the dialog with searching off and the address field
    // enabled.
    if (remembered(target.directAddress)) {
        view.useSearch = false;
        view.addressEnabled = true;
        target.directMode = true;
    } else {
        target.directMode = false;
    }
    return view;
}

bool toggleUseSearch(EthernetTarget& target, bool useSearch)
{
    if (useSearch) {
        target.directMode = false;
        // Ticking the search forgets the direct address at once; cancelling afterwards does not
        // bring it back.
        target.directAddress.clear();
        return false;
    }
    target.directMode = true;
    return true;
}

void acceptEthernetConfig(EthernetTarget& target, bool useSearch, const std::string& addressText)
{
    if (useSearch) {
        // With searching chosen there is no target until a found row is picked.
        target.targetAddress.clear();
        target.directMode = false;
    } else if (remembered(addressText)) {
        target.targetAddress = addressText;
        target.directAddress = addressText;
        target.directMode = true;
    } else if (remembered(target.directAddress)) {
        target.targetAddress = target.directAddress;
        target.directMode = true;
    } else {
        target.directMode = false;
    }
}

void cancelEthernetConfig(EthernetTarget& target)
{
    // The remembered direct address survives a cancel, so opening the dialog again turns direct
    // mode back on.
    target.targetAddress.clear();
    target.directMode = false;
}

}  // namespace tk880
