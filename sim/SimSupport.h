#pragma once
// What both gateways of tk880-sim share: reading numbers from the command line and stopping on
// SIGINT or SIGTERM.

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace tk880::sim {

// `text` as a whole number in `base` from `min` to `max`; `out` is left alone when it is not one.
inline bool parseNumber(const char* text, long min, long max, long& out, int base = 10)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, base);
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max)
        return false;
    out = v;
    return true;
}

inline volatile std::sig_atomic_t stopSignalled = 0;

inline void onStopSignal(int)
{
    stopSignalled = 1;
}

// From now on SIGINT and SIGTERM end the run: stopRequested() turns true.
inline void stopOnSignals()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

inline bool stopRequested()
{
    return stopSignalled != 0;
}

}  // namespace tk880::sim
