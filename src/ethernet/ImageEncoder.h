#pragma once
// The configuration images a download sends, built from the store.

#include "protocol/LayoutChoice.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

class ConfigStore;
class Prompter;
struct ConfigSnapshot;

// The image of `layout`, built in the protocol's 8000-byte buffer: exactly the bytes to send
// (1844, 68 + 20 n or 88). Reads the store only. A port count beyond what the layout carries
// is cut to it here; chooseDownloadLayout refuses such a download before it gets this far.
// A command whose record a field does not fit makes the image empty: the encoder sends no
// low-order bits in its place (unfitImageCommand says which).
std::vector<uint8_t> encodeImage(const ConfigStore& store, ImageLayout layout);

// The refusal text for the first command the image would carry that does not fit its record.
std::optional<std::string> unfitImageCommand(const ConfigStore& store, ImageLayout layout);

struct DownloadImage {
    bool go = true;
    std::string message;  // the stopping message, already shown
    ImageLayout layout = ImageLayout::Fixed;
    std::vector<uint8_t> bytes;
};

// What the download sends once connected to a gateway with this firmware text: the layout
// choice with its notices and checks, then the image.
DownloadImage buildDownloadImage(const ConfigSnapshot& state, std::string_view firmware, Prompter& prompter);

}  // namespace tk880
