#pragma once
// The 11-byte command record both links carry: on the serial line inside WriteCommand and the
// command packets, in the Ethernet images after a command's server address and in the serial
// command entries. One field table drives the encoding and the decoding for all of them, and
// is readable as data (names, offsets and widths) by anything that shows a frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tk880 {

struct CommandEntry;

enum class RecordValue { Decimal, Hexadecimal, ScanMode, ByteSwap };

struct RecordField {
    std::string_view name;  // the store field it comes from
    size_t offset;
    size_t width;  // bytes, big-endian
    RecordValue value;
    std::string_view meaning;
    std::string_view caption;  // the command grid's caption of the field, for the user's messages
};

constexpr size_t kCommandRecordSize = 11;

inline constexpr std::array<RecordField, 8> kCommandRecordFields{{
    {"NodeAddress", 0, 1, RecordValue::Decimal, "slave address or unit identifier", "从地址(1～255)"},
    {"FunctionCode", 1, 1, RecordValue::Decimal, "Modbus function code", "功能码"},
    {"RegisterStart", 2, 2, RecordValue::Decimal, "start register", "Modbus寄存器起始地址"},
    {"DataCount", 4, 2, RecordValue::Decimal, "data count", "数据个数"},
    {"MapAddress", 6, 2, RecordValue::Hexadecimal, "mapping start address", "内存映射起始地址(十六进制)"},
    {"MapBit", 8, 1, RecordValue::Decimal, "mapping bit offset", "内存映射位偏移量(0～7)"},
    {"ScanMode", 9, 1, RecordValue::ScanMode, "0 fast, 1 slow scan", "扫描方式"},
    {"ByteSwap", 10, 1, RecordValue::ByteSwap, "byte-swap code (on DeviceType 3 the part of the word)",
     "字节交换"},
}};

// How the choice codes are read back: the Ethernet images give every unlisted code the last
// choice; the serial upload leaves the field as it was, and names DeviceType 3's byte-swap codes
// by the part of the word.
enum class RecordDialect { Ethernet, Serial, SerialWordParts };

// A value that does not fit its field.
struct RecordRefusal {
    std::string field;  // the store field, e.g. "MapAddress"
    std::string value;  // the stored text
};

// Writes the record into out[0..10]. Nothing is written when a value does not fit its field:
// the refusal names the first such field instead of sending its low-order bits.
std::optional<RecordRefusal> encodeCommandRecord(const CommandEntry& command, uint8_t* out);

// The first field of `command` that does not fit, if any.
std::optional<RecordRefusal> commandRecordRefusal(const CommandEntry& command);

// What a download shows when it refuses a command, naming the place: `where` is the port as the
// tree names it ("子网1", "以太网", "串口"), `command` 0-based.
std::string commandRefusalText(std::string_view where, int command, const RecordRefusal& refusal);
// The same, for a value of the command's node that travels in its record: `caption` is the node
// grid's caption of the field.
std::string commandRefusalText(std::string_view where, int command, std::string_view caption,
                               const std::string& value);

// Reads in[0..10] into the command's fields.
void decodeCommandRecord(const uint8_t* in, RecordDialect dialect, CommandEntry& command);

}  // namespace tk880
