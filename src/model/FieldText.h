#pragma once
// Conversions between store text and the numbers of the Ethernet images.

#include <cstdint>
#include <string>
#include <string_view>

namespace tk880 {

constexpr uint32_t kInvalidIpv4 = 0xFFFFFFFF;

// A dotted-quad IPv4 address as a number whose most significant byte is the first part;
// kInvalidIpv4 (FF FF FF FF) when the text is not such an address.
uint32_t ipv4FromText(std::string_view text);
// "%d.%d.%d.%d" of the four bytes, most significant first.
std::string ipv4Text(uint32_t address);

std::string decimalText(uint64_t value);
// Lower-case, no prefix, no leading zeros ("0" for zero), as mapping addresses are held.
std::string hexText(uint64_t value);

}  // namespace tk880
