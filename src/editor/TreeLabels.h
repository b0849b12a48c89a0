#pragma once
// Root labels of the configuration tree and the labels of command items. Roots are recognised by
// these exact texts; the port of a node or command follows from the label of its root.

#include <optional>
#include <string_view>

namespace tk880 {

inline constexpr std::string_view kRootFieldbus = "现场总线";
inline constexpr std::string_view kRootSubnet = "子网";
inline constexpr std::string_view kRootSubnet1 = "子网1";
inline constexpr std::string_view kRootSubnet2 = "子网2";
inline constexpr std::string_view kRootSubnet3 = "子网3";
inline constexpr std::string_view kRootSubnet4 = "子网4";
inline constexpr std::string_view kRootEthernet = "以太网";
inline constexpr std::string_view kRootSerial = "串口";

// Port 0..3 of a port root label; nothing for the fieldbus label and any other text.
std::optional<int> portOfRootLabel(std::string_view label);

bool isRootLabel(std::string_view label);

// Tree label of a command with this FunctionCode ("3" -> "读保持寄存器"); empty for a code that is
// none of the eight Modbus function codes the gateway knows.
std::string_view functionCodeLabel(std::string_view functionCode);

}  // namespace tk880
