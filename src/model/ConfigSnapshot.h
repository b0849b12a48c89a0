#pragma once
// A configuration with its model state, as one value: what a worker, a fuzzer or a comparison
// takes by value. The State of a run is one of these plus what belongs to the run alone (the
// serial port settings and the change listeners), so a copy of the configuration is whole by
// construction: a field added here is copied everywhere.

#include "ConfigStore.h"
#include "ModelState.h"
#include "SharedFlags.h"

#include <cstdint>
#include <memory>

namespace tk880 {

constexpr int32_t kFormatVersion = 200;   // the version this program writes
constexpr int32_t kMinFormatVersion = 1;  // the oldest a file may carry
// The DeviceType codes of the gateways; a project file holds no other.
constexpr int32_t kMinDeviceType = 0;
constexpr int32_t kMaxDeviceType = 5;

struct ConfigSnapshot {
    ModelState model;
    SharedFlags flags;
    // Large (four ports of 128 nodes and commands): kept on the heap so a snapshot can live anywhere.
    std::unique_ptr<ConfigStore> storePtr = std::make_unique<ConfigStore>();
    // Version of the last project file read or written.
    int32_t formatVersion = kFormatVersion;

    ConfigSnapshot() = default;
    ConfigSnapshot(const ConfigSnapshot& o)
        : model(o.model),
          flags(o.flags),
          storePtr(std::make_unique<ConfigStore>(*o.storePtr)),
          formatVersion(o.formatVersion)
    {}
    // In place: the store's strings keep their buffers, so refilling a snapshot allocates little.
    ConfigSnapshot& operator=(const ConfigSnapshot& o)
    {
        model = o.model;
        flags = o.flags;
        *storePtr = *o.storePtr;
        formatVersion = o.formatVersion;
        return *this;
    }
    ~ConfigSnapshot() = default;

    ConfigStore& store() { return *storePtr; }
    const ConfigStore& store() const { return *storePtr; }
};

}  // namespace tk880
