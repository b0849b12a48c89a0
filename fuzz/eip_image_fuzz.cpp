// Decodes arbitrary bytes as an EtherNet/IP upload answer, then builds the image again, which
// decoded and built once more gives the same bytes (the first pass may settle what the download
// does not carry: the addresses of a gateway that takes them from a server).

#include "StateReuse.h"

#include "ethernet/ImageDecoder.h"
#include "ethernet/ImageEncoder.h"
#include "protocol/EthernetProtocol.h"

#include "model/State.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const tk880::State fresh = [] {
        tk880::State s;
        s.model.apply(tk880::ModelChoice::Kvs600en);
        s.store().reset(s.model, s.flags);
        return s;
    }();
    // One working state, copied back in place: a fresh State per input would allocate its
    // ~9,500 strings every time.
    static tk880::State state;
    static tk880::State again;
    tk880::fuzz::assign(state, fresh);

    tk880::decodeType5Image(state.store(), data, size);
    // The EtherNet/IP answer carries no nodes, commands or fieldbus settings.
    if (!(state.store().fieldbus == fresh.store().fieldbus) || state.store().ports[0].commandCount != 0 ||
        !(state.store().ports[1] == fresh.store().ports[1]))
        __builtin_trap();

    const auto image = tk880::encodeImage(state.store(), tk880::ImageLayout::EtherNetIp);
    if (image.size() != tk880::kEtherNetIpImageSize)
        __builtin_trap();
    tk880::fuzz::assign(again, fresh);
    tk880::decodeType5Image(again.store(), image.data(), image.size());
    if (tk880::encodeImage(again.store(), tk880::ImageLayout::EtherNetIp) != image)
        __builtin_trap();
    return 0;
}
