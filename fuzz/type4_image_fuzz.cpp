// Decodes arbitrary bytes as a device type 4 upload answer, then builds the image again. That image
// must survive a further upload and download unchanged: decoded and built once more, it gives the
// same bytes (the first pass may settle values the download does not carry, such as the serial
// pulse time or a unit identifier outside 1..255). Built twice: TK880_COMPACT 0 for the fixed
// layout, 1 for the compact one.

#include "ethernet/ImageDecoder.h"
#include "ethernet/ImageEncoder.h"
#include "protocol/EthernetProtocol.h"

#include "model/State.h"

#include <cstddef>
#include <cstdint>

constexpr bool kCompact = TK880_COMPACT != 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const tk880::State fresh = [] {
        tk880::State s;
        s.model.apply(tk880::ModelChoice::Kv610qt);
        s.store().reset(s.model, s.flags);
        return s;
    }();
    // One working state, copied back in place: a fresh State per input would allocate its
    // ~9,500 strings every time.
    static tk880::State state;
    static tk880::State again;
    state.model = fresh.model;
    state.flags = tk880::SharedFlags{};
    state.store() = fresh.store();

    tk880::decodeType4Image(state, data, size, kCompact);
    tk880::recomputePort0ByteCounts(state.store());

    const tk880::CONFIG& eth = state.store().ports[0];
    const int limit = kCompact ? tk880::kCompactMaxCommands : tk880::kFixedCommandSlots;
    if (state.model.deviceType != 4 || eth.commandCount < 0 || eth.commandCount > limit ||
        eth.nodeCount < 0 || eth.nodeCount > eth.commandCount ||
        state.store().ports[1].commandCount > tk880::kFixedCommandSlots)
        __builtin_trap();

    const auto layout = kCompact ? tk880::ImageLayout::Compact : tk880::ImageLayout::Fixed;
    const auto image = tk880::encodeImage(state.store(), layout);
    const size_t expected = kCompact ? tk880::kCompactImageBaseSize +
                                           tk880::kEthernetCommandSize * static_cast<size_t>(eth.commandCount)
                                     : tk880::kFixedImageSize;
    if (image.size() != expected || image.size() > tk880::kImageBufferSize)
        __builtin_trap();

    again.model = fresh.model;
    again.flags = tk880::SharedFlags{};
    again.store() = fresh.store();
    tk880::decodeType4Image(again, image.data(), image.size(), kCompact);
    tk880::recomputePort0ByteCounts(again.store());
    if (tk880::encodeImage(again.store(), layout) != image)
        __builtin_trap();
    return 0;
}
