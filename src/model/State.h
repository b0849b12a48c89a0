#pragma once
// The process-wide state of one run: model, shared flags, the store and the project-file format
// version. The application owns one; every piece of logic gets it by reference, and a test makes
// its own.

#include "ConfigStore.h"
#include "LinkSettings.h"
#include "ModelState.h"
#include "SharedFlags.h"
#include "StateChanges.h"

#include <cstdint>
#include <memory>

namespace tk880 {

constexpr int32_t kFormatVersion = 200;  // the version this program writes
constexpr int32_t kMinFormatVersion = 1;  // the oldest a file may carry
// The DeviceType codes of the gateways; a project file holds no other.
constexpr int32_t kMinDeviceType = 0;
constexpr int32_t kMaxDeviceType = 5;

struct State {
    ModelState model;
    SharedFlags flags;
    // Large (four ports of 128 nodes and commands): kept on the heap so a State can live anywhere.
    std::unique_ptr<ConfigStore> storePtr = std::make_unique<ConfigStore>();
    // The serial link's port and line settings.
    LinkSettings serialLink;
    // Version of the last project file read or written.
    int32_t formatVersion = kFormatVersion;
    // Every change goes through markModified / markUnmodified / notifyChanged, which tell these.
    StateChanges changes;

    ConfigStore& store() { return *storePtr; }
    const ConfigStore& store() const { return *storePtr; }
};

}  // namespace tk880
