#pragma once
// Sizes of the store's tables and the limits the editor keeps inside them.

namespace tk880 {

constexpr int kPortCount = 4;
constexpr int kMaxNodes = 128;     // node table size; adding refuses a node beyond kNodeLimit
constexpr int kMaxCommands = 128;  // command table size
constexpr int kFieldbusFieldCount = 6;

inline constexpr int kNodeLimit = 36;      // nodes per port
inline constexpr int kCommandLimit = 128;  // commands per port

// Bytes of each memory-map area a KV-610QT takes in a download; the other models take the
// fieldbus's input and output byte counts.
inline constexpr int kKv610qtMapBytes = 244;

static_assert(kNodeLimit <= kMaxNodes && kCommandLimit <= kMaxCommands);

}  // namespace tk880
