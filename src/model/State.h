#pragma once
// The process-wide state of one run: the configuration with its model state and shared flags
// (a ConfigSnapshot), the serial link's settings and the change listeners. The application owns
// one; every piece of logic gets it by reference, and a test makes its own.

#include "ConfigSnapshot.h"
#include "LinkSettings.h"
#include "StateChanges.h"

namespace tk880 {

struct State : ConfigSnapshot {
    // The serial link's port and line settings.
    LinkSettings serialLink;
    // Every change goes through markModified / markUnmodified / notifyChanged, which tell these.
    StateChanges changes;

    State() = default;
    // One per run: a worker takes a ConfigSnapshot, never the listeners.
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    State(State&&) = default;
    State& operator=(State&&) = default;
    ~State() = default;

    // The configuration as a value, and the configuration replaced whole by one.
    const ConfigSnapshot& snapshot() const { return *this; }
    void restore(const ConfigSnapshot& config) { ConfigSnapshot::operator=(config); }
};

}  // namespace tk880
