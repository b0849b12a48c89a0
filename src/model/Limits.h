#pragma once
// Sizes of the store's tables and the limits the editor keeps inside them.

namespace tk880 {

constexpr int kPortCount = 4;
constexpr int kMaxNodes = 128;     // node table size; adding refuses a node beyond kNodeLimit
constexpr int kMaxCommands = 128;  // command table size
constexpr int kFieldbusFieldCount = 6;

inline constexpr int kNodeLimit = 36;      // nodes per port
inline constexpr int kCommandLimit = 128;  // commands per port

static_assert(kNodeLimit <= kMaxNodes && kCommandLimit <= kMaxCommands);

}  // namespace tk880
