#pragma once
// The serial link's settings for the run: the chosen port and the host's line settings, as
// indexes into the settings dialog's lists, and the list of ports found. Never saved.

#include <string>
#include <vector>

namespace tk880 {

// One port the system offers: its device path, and its stable /dev/serial/by-id name if any.
struct ComPort {
    std::string device;
    std::string byId;

    bool operator==(const ComPort& o) const { return device == o.device && byId == o.byId; }
};

struct LinkSettings {
    int portIndex = 0;               // into comPorts; -1 when the dialog was left with no port selected
    int baudIndex = 6;               // 6 = 19200
    int parityIndex = 0;             // none
    int dataBitsIndex = 0;           // 8
    int stopBitsIndex = 0;           // 1
    bool settingsChosen = false;     // the settings dialog was closed with OK or shown once
    bool firstDialogPending = true;  // the baud default by device type is still to be applied
    // Replies are read as soon as they are whole instead of on the gateways' 50 ms polling grid.
    bool fastTransfer = false;
    std::vector<ComPort> comPorts;
};

}  // namespace tk880
