#pragma once
// The fieldbus map sizes a serial gateway can be told, as the codes its frames carry them in.
// The editor's checks and the serial frames read the same tables, so `check` refuses exactly the
// sizes a download could not send.

#include <array>
#include <cstdint>
#include <string_view>

namespace tk880 {

struct CodeText {
    uint8_t code;
    std::string_view text;
};

constexpr std::array<CodeText, 7> kDeviceNetInputSizes{
    {{0, "8"}, {1, "16"}, {2, "32"}, {3, "64"}, {4, "96"}, {5, "128"}, {6, "160"}}};
// Output code 5 is 112 bytes; there is none for 128 or 160.
constexpr std::array<CodeText, 6> kDeviceNetOutputSizes{
    {{0, "8"}, {1, "16"}, {2, "32"}, {3, "64"}, {4, "96"}, {5, "112"}}};
constexpr std::array<CodeText, 4> kProfibusSizes{{{0, "8"}, {1, "16"}, {2, "48"}, {3, "112"}}};
// The four-subnet gateway takes no fieldbus parameters: its map is this size each way.
constexpr std::string_view kFourSubnetMapSize = "224";

}  // namespace tk880
