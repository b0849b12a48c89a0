// Arbitrary bytes as a search answer and as a monitor datagram: neither parser may read past
// what it was given, and the texts keep their shapes.

#include "ethernet/MonitorSession.h"
#include "ethernet/SearchSession.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly the bytes given, so the sanitizer sees any read beyond them.
    const std::vector<uint8_t> bytes(data, data + size);
    if (auto e = tk880::parseSearchAnswer(bytes.data(), bytes.size())) {
        if (e->mac.size() != 17 || e->ip.empty() || e->ip.size() > 15)
            __builtin_trap();
        if (e->state != (e->remoteAllowed ? tk880::kRemoteAllowedText : tk880::kRemoteForbiddenText))
            __builtin_trap();
    }
    const tk880::MonitorSample s = tk880::parseMonitorDatagram(bytes.data(), bytes.size());
    // Three characters per byte shown, and never more bytes than arrived.
    if (s.toProfibus.size() % 3 != 0 || s.toEthernet.size() % 3 != 0 || s.toProfibus.size() / 3 > size ||
        s.toEthernet.size() / 3 > size)
        __builtin_trap();
    return 0;
}
