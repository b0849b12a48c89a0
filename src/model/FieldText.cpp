/*
 * Converts addresses and numbers to and from text, keeping IPv4 values in host byte order.
 */
#include "FieldText.h"

#include <arpa/inet.h>

#include <cstdio>

namespace tk880 {

uint32_t ipv4FromText(std::string_view text)
{
    // inet_pton needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    in_addr address{};
    if (inet_pton(AF_INET, copy.c_str(), &address) != 1)
        return kInvalidIpv4;
    return ntohl(address.s_addr);
}

std::string ipv4Text(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24 & 0xFF, address >> 16 & 0xFF,
                  address >> 8 & 0xFF, address & 0xFF);
    return text;
}

std::string decimalText(uint64_t value)
{
    return std::to_string(value);
}

std::string hexText(uint64_t value)
{
    // Sixteen hex digits of a full 64-bit value plus the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace tk880
