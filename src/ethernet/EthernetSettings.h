#pragma once
// The link's own settings. The defaults are what the gateways speak; the program keeps the
// user's values (QSettings in the GUI, options in the CLI).

#include "protocol/EthernetProtocol.h"

#include "model/Clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tk880 {

struct EthernetSettings {
    uint16_t gatewayPort = kConfigTcpPort;  // search (UDP) and configuration (TCP)
    uint16_t monitorPort = kMonitorUdpPort;
    uint16_t localPort = 10002;  // the program's UDP port; answers come back to it
    std::string broadcastAddress = "255.255.255.255";
    Clock::Ms connectWait{3000};
    // The eight ASCII characters the gateway requires in the restart frame.
    std::string restartSignature = "TK880RST";

    // True when the broadcast address is the default one, and the search then also broadcasts
    // on every interface.
    bool defaultBroadcast() const { return broadcastAddress == "255.255.255.255"; }
};

// The message for a value the settings cannot take, or nothing when they are sound: ports are
// given (the local port may be 0, any free port), the broadcast address is a dotted quad and
// the signature is eight printable ASCII characters.
std::optional<std::string> checkEthernetSettings(const EthernetSettings& settings);

}  // namespace tk880
