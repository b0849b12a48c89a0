#pragma once
// The checks a typed grid value passes before it is stored, and the conversions that go with
// them. All take the text exactly as typed.

#include "model/MapAddress.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Slot.h"

namespace tk880 {

class Prompter;
struct ModelState;

// Loose number: the leading integer of the text (no digits reads as 0) lies within the bounds.
// The text itself is stored as typed.
bool looseInRange(std::string_view text, int64_t low, int64_t high);

// The text is exactly the decimal form the program prints for its value (no blanks, no plus
// sign, no leading zeros); an empty text fails.
bool isCanonicalNumber(std::string_view text);

// Non-empty, digits only, value within the bounds. The two failures that carry a message show it
// with the row caption; an empty text fails silently.
bool namedRangeCheck(std::string_view text, std::string_view caption, int64_t low, int64_t high,
                     Prompter& prompter);

// Four dot-separated decimal parts, each at most 255; the first three have 1 to 3 characters.
// Leading zeros are allowed.
bool isIpv4Address(std::string_view text);

// A hexadecimal mapping address as typed in the grid: the lower-case form without leading zeros,
// optionally followed by "h" (so a cell text "1aH" taken over unchanged passes). Returns the
// canonical lower-case form and its value, or nothing.
using HexAddress = MapAddress;
std::optional<HexAddress> parseHexAddress(std::string_view text);
// The same for a typed address, which may also start with "0x" as programmers write it ("0x1A"
// is 1a); stored texts stay without it.
std::optional<HexAddress> parseTypedHexAddress(std::string_view text);

// Register start typed as a PLC address: the protocol address it converts to for this function
// code, or nothing when the value is not in the function code's PLC range.
std::optional<int64_t> plcToProtocolAddress(std::string_view functionCode, int64_t value);

// Highest DataCount a command with this function code may have in this mode; nothing where no
// limit applies.
std::optional<int64_t> dataCountLimit(const ModelState& model, std::string_view functionCode);

// Whether a command's mapping address lies in the memory-map window of the mode: read commands
// (function codes 1..4) in the input area, write commands in either area. Nothing for a mode
// without commands or windows (DeviceType 5 and unknown types).
std::optional<bool> mapAddressInWindow(const ModelState& model, std::string_view functionCode,
                                       int64_t address);

// Highest device-status mapping address of a node of `port`: 0xF3 on port 0 of the KV-610QT, 0x6F
// everywhere else.
int64_t statusAddressLimit(const ModelState& model, int port);

// The rules a refused value broke, as the status bar names them.
std::string rangeRule(int64_t low, int64_t high);  // "范围 1～255"
// "十六进制地址 0000H～01FFH 或 4000H～41FFH"
std::string hexWindowRule(std::initializer_list<std::pair<int64_t, int64_t>> windows);
// The mapping window of a command of this function code in this mode; empty where there is none.
std::string mapWindowRule(const ModelState& model, std::string_view functionCode);
inline constexpr std::string_view kIpv4Rule = "IP地址：四段0～255的数字，以点分隔";

// Decimal text of a value.
std::string decimalText(int64_t value);

}  // namespace tk880
