// Reads arbitrary bytes as a capture file (tk880-cli log), and decodes every frame it yields as
// the log prints it: the reader never reads past what it was given, a frame's bytes lie inside
// the file, and the decoder takes whatever bytes a frame holds.

#include "link/FrameDecoder.h"
#include "link/Pcapng.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tk880::link::CaptureRead r = tk880::link::readPcapng(data, size);
    for (const tk880::link::CapturedFrame& f : r.frames) {
        if (f.entry.bytes.size() > size)
            __builtin_trap();
        const auto d = tk880::link::decodeFrame(f.entry.link, f.entry.direction, f.entry.bytes.data(),
                                                f.entry.bytes.size());
        (void)tk880::link::judgeBytes(f.entry.link, f.entry.bytes.data(), f.entry.bytes.size());
        if (d.summary().empty() && f.entry.direction != tk880::link::Direction::Event)
            __builtin_trap();
    }
    return 0;
}
