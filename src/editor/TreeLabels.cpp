/*
 * Maps root texts to port numbers and function codes to display labels by exact comparison, with
 * isRootLabel resting on the port lookup.
 */
#include "TreeLabels.h"

#include <array>
#include <utility>

namespace tk880 {

std::optional<int> portOfRootLabel(std::string_view label)
{
    // Several roots share a port, so a port number does not lead back to one label.
    if (label == kRootSubnet || label == kRootSubnet1 || label == kRootEthernet)
        return 0;
    if (label == kRootSubnet2 || label == kRootSerial)
        return 1;
    if (label == kRootSubnet3)
        return 2;
    if (label == kRootSubnet4)
        return 3;
    return std::nullopt;
}

bool isRootLabel(std::string_view label)
{
    return label == kRootFieldbus || portOfRootLabel(label).has_value();
}

// Codes are compared as text: "3" finds its label, "03" gives the empty view.
std::string_view functionCodeLabel(std::string_view functionCode)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLabels = {{
        {"1", "读线圈状态"},
        {"2", "读输入状态"},
        {"3", "读保持寄存器"},
        {"4", "读输入寄存器"},
        {"5", "写单个线圈"},
        {"6", "预置单个寄存器"},
        {"15", "写多个线圈"},
        {"16", "预置多个寄存器"},
    }};
    for (const auto& [code, label] : kLabels)
        if (code == functionCode)
            return label;
    return {};
}

}  // namespace tk880
