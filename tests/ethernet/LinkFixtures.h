#pragma once
// Scripted gateways on the fake network for the link session tests. The frames are written
// here byte by byte from the protocol's tables, independent of the program's own encoders.

#include "ethernet/FakeNetwork.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tk880::test {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kLoopbackAddress = 0x7F000001;

inline void put32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}

struct GatewayAnswer {
    uint32_t code = 3;
    uint32_t model = 61001;
    uint16_t major = 2;
    uint16_t minor = 1;
    uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    uint32_t ip = 0xC0A80014;  // 192.168.0.20
    uint32_t remote = 1;
    size_t size = 68;

    Bytes bytes() const
    {
        Bytes b(68, 0);
        put32(b, 0, code);
        put32(b, 8, model);
        b[24] = static_cast<uint8_t>(major >> 8);
        b[25] = static_cast<uint8_t>(major);
        b[26] = static_cast<uint8_t>(minor >> 8);
        b[27] = static_cast<uint8_t>(minor);
        for (size_t i = 0; i < 6; ++i)
            b[28 + i] = mac[i];
        put32(b, 36, ip);
        put32(b, 64, remote);
        b.resize(size);
        return b;
    }
};

// A gateway at `at` that answers every search request it sees with `answer`, `delay` later; the
// answer comes in on the interface the request went out of. With `onlyVia`, it is cabled to that
// interface alone and hears nothing sent out of another.
inline void answerSearches(FakeNetwork& net, Endpoint at, Bytes answer, Clock::Ms delay = Clock::Ms{10},
                           unsigned onlyVia = 0)
{
    net.onDatagram(at, [at, answer, delay, onlyVia](FakeNetwork& n, const FakeDatagram& d) {
        if (onlyVia != 0 && d.interfaceIndex != onlyVia)
            return;
        if (d.bytes == Bytes{0, 0, 0, 3, 0, 0, 0, 0})
            n.deliver(at, d.from.port, answer, delay, d.interfaceIndex);
    });
}

inline std::string hex(const Bytes& b, size_t count)
{
    static const char k[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < count && i < b.size(); ++i) {
        if (i)
            s += ' ';
        s += k[b[i] >> 4];
        s += k[b[i] & 15];
    }
    return s;
}

}  // namespace tk880::test
