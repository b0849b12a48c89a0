#pragma once
// Node and command slots of a port that are in use. A count from a damaged file or image is kept
// inside the tables, so nothing reads or writes past them.

#include "model/ConfigStore.h"

#include <algorithm>

namespace tk880 {

static_assert(kMaxNodes == kMaxCommands);

inline int slotsInUse(int32_t count)
{
    return std::clamp<int32_t>(count, 0, kMaxCommands);
}

}  // namespace tk880
