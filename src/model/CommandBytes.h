#pragma once
// How many memory-map bytes a Modbus command occupies, from its FunctionCode and DataCount text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tk880 {

enum class CommandDirection { None, Input, Output };

// Input for the read codes 1, 2, 3, 4; Output for the write codes 5, 6, 15, 16; None otherwise.
CommandDirection commandDirection(std::string_view functionCode);

// Bytes the command occupies when its data starts at bit `mapBit` of its first byte: the bits
// (DataCount + MapBit for 1, 2, 15; 16 x DataCount for 3, 4, 6, 16; MapBit + 1 for 5) rounded up
// to whole bytes. 0 for any other function code and for a count that gives no bits.
int64_t commandByteCount(std::string_view functionCode, std::string_view dataCount, std::string_view mapBit);

// ByteCount that follows the command's FunctionCode, DataCount and MapBit by the rule above, as
// the editor stores it whenever one of them changes. Nothing for a command without a data count
// (none, or not positive) and for a function code outside the rule: its ByteCount stays as it is.
std::optional<int64_t> followingByteCount(std::string_view functionCode, std::string_view dataCount,
                                          std::string_view mapBit);

// The count the downloads store before their range check. Bit commands take DataCount / 8 + 1
// (8 coils give 2), which the gateways' tools have always used. No value for other function
// codes: their ByteCount is left as it is.
std::optional<int64_t> downloadByteCount(std::string_view functionCode, std::string_view dataCount);

}  // namespace tk880
