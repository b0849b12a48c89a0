#pragma once
// Which configuration image a gateway takes, decided by the mode and the gateway's firmware.

#include "model/Slot.h"
#include "model/UploadLimits.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

class Prompter;
struct ModelState;
struct ConfigSnapshot;

enum class ImageLayout {
    Fixed,       // device type 4, 1844 bytes with the serial port's part
    Compact,     // KV-610QT from firmware 2: header, settings and only the used command entries
    EtherNetIp,  // device type 5, 88 bytes
};

// Leading decimal number of a "%d.%d" firmware text (1.3 gives 1, empty text gives 0).
int firmwareMajor(std::string_view firmware);

// The layout both directions use; nothing for the serially configured device types.
std::optional<ImageLayout> imageLayoutFor(const ModelState& model, std::string_view firmware);

// What the image of that layout carries, as the list of what an upload cannot give back names it.
LinkKind linkKindFor(const ModelState& model, std::string_view firmware);

// What a layout cannot take from this configuration, in the order a download meets it: the
// fixed image's command slots per port, the compact image's register starts in digits only.
struct LayoutRefusal {
    int port = 0;
    std::optional<Slot> slot;  // the refused value's; none for a count of commands
    std::string value;         // the count or the stored text
    std::string message;       // the download's stopping message
};
std::vector<LayoutRefusal> layoutRefusals(const ConfigSnapshot& state, ImageLayout layout);

struct LayoutDecision {
    bool go = true;
    std::string message;  // the stopping message, already shown
    ImageLayout layout = ImageLayout::Fixed;
};

// The layout of a download once the connection is up. Shows the notices of an older KV-610QT
// firmware, checks the register starts a newer one takes, and refuses a fixed image for a port
// with more commands than the image has slots. A mode without an Ethernet image stops without a
// message (the serially configured types never get here).
LayoutDecision chooseDownloadLayout(const ConfigSnapshot& state, std::string_view firmware,
                                    Prompter& prompter);

}  // namespace tk880
