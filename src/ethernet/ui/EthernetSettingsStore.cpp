/*
 * Loads and saves the Ethernet settings in one QSettings group. Both functions spell out the same
 * keys, so a key renamed in one must be renamed in the other. Loading checks what it reads:
 * numbers by range on the way in, the two texts through checkEthernetSettings() afterwards. Saving
 * writes the values as given.
 */
#include "EthernetSettingsStore.h"

#include <QSettings>

namespace tk880 {

namespace {

// A missing key or a text that is no number leaves ok false and gives the fallback, as does 70000;
// 0 passes only with zeroAllowed, as for LocalPort.
uint16_t portValue(const QSettings& s, const char* key, uint16_t fallback, bool zeroAllowed)
{
    bool ok = false;
    const int v = s.value(QLatin1String(key)).toInt(&ok);
    return ok && v >= (zeroAllowed ? 0 : 1) && v <= 65535 ? static_cast<uint16_t>(v) : fallback;
}

}  // namespace

EthernetSettings loadEthernetSettings(QSettings& settings)
{
    const EthernetSettings defaults;
    EthernetSettings e;
    settings.beginGroup(QStringLiteral("Ethernet"));
    e.gatewayPort = portValue(settings, "GatewayPort", defaults.gatewayPort, false);
    e.monitorPort = portValue(settings, "MonitorPort", defaults.monitorPort, false);
    e.localPort = portValue(settings, "LocalPort", defaults.localPort, true);
    e.broadcastAddress =
        settings.value(QStringLiteral("BroadcastAddress"), QString::fromStdString(defaults.broadcastAddress))
            .toString()
            .toStdString();
    bool ok = false;
    const int wait = settings.value(QStringLiteral("ConnectWaitMs")).toInt(&ok);
    // Zero, a negative number or no number keeps the wait that e was constructed with.
    if (ok && wait > 0)
        e.connectWait = Clock::Ms{wait};
    e.restartSignature =
        settings.value(QStringLiteral("RestartSignature"), QString::fromStdString(defaults.restartSignature))
            .toString()
            .toStdString();
    settings.endGroup();
    // Each text is tried alone in otherwise default settings, so a bad broadcast address does not
    // also cost a good restart signature.
    EthernetSettings check = defaults;
    check.broadcastAddress = e.broadcastAddress;
    if (checkEthernetSettings(check))
        e.broadcastAddress = defaults.broadcastAddress;
    check = defaults;
    check.restartSignature = e.restartSignature;
    if (checkEthernetSettings(check))
        e.restartSignature = defaults.restartSignature;
    return e;
}

void saveEthernetSettings(QSettings& settings, const EthernetSettings& e)
{
    settings.beginGroup(QStringLiteral("Ethernet"));
    settings.setValue(QStringLiteral("GatewayPort"), e.gatewayPort);
    settings.setValue(QStringLiteral("MonitorPort"), e.monitorPort);
    settings.setValue(QStringLiteral("LocalPort"), e.localPort);
    settings.setValue(QStringLiteral("BroadcastAddress"), QString::fromStdString(e.broadcastAddress));
    settings.setValue(QStringLiteral("ConnectWaitMs"), static_cast<int>(e.connectWait.count()));
    settings.setValue(QStringLiteral("RestartSignature"), QString::fromStdString(e.restartSignature));
    settings.endGroup();
}

}  // namespace tk880
