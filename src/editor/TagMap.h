#pragma once
// The memory map by name: every command and node status bit with the bytes and bits it claims
// in the input area (0x0000..0x3FFF) or the output area (0x4000..0x7FFF), the Modbus address of
// each of its elements and how its value is read from the monitor's data. Claims follow the
// conflict map exactly; how registers are shown (16-bit form, an optional 32-bit type over two
// words) comes from TagSettings, a side file next to the project.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tk880 {

struct ConfigSnapshot;

// Name of the bytes of a datagram that no command or status bit claims.
inline constexpr std::string_view kUnmappedText = "未映射";

enum class TagKind : uint8_t { Bit, Byte, Word, Wide };
enum class WordForm : uint8_t { Unsigned, Signed, Hex };
enum class WideType : uint8_t { None, Int32, Uint32, Float };
enum class WordOrder : uint8_t { HighFirst, LowFirst };
// How the gateway lays a register's bytes into its memory.
enum class SwapMode : uint8_t { None, TwoByte, FourByte, HighByte, LowByte };

// Texts of the side file and the CSV header.
std::string_view wordFormName(WordForm f);
std::string_view wideTypeName(WideType t);
std::string_view wordOrderName(WordOrder o);
std::optional<WordForm> wordFormFromName(std::string_view name);
std::optional<WideType> wideTypeFromName(std::string_view name);
std::optional<WordOrder> wordOrderFromName(std::string_view name);

// How one command's registers are shown.
struct CommandDecode {
    WordForm form = WordForm::Unsigned;
    WideType wide = WideType::None;
    WordOrder order = WordOrder::HighFirst;
    bool operator==(const CommandDecode& o) const
    {
        return form == o.form && wide == o.wide && order == o.order;
    }
};

// The side file: per command (port 0..3, 1-based number in its port) its decode. Kept apart from
// the project file, whose bytes are fixed.
class TagSettings {
public:
    using Key = std::pair<int, int>;  // port, command number

    CommandDecode decode(int port, int command) const;
    void set(int port, int command, const CommandDecode& d);
    const std::map<Key, CommandDecode>& entries() const { return entries_; }

    std::string toText() const;
    // Nothing on success, else what is wrong and on which line.
    std::optional<std::string> fromText(std::string_view text);

    // "plant.chg" -> "plant.tags".
    static std::string pathFor(const std::string& projectPath);
    // A missing file is no error: every command then shows its registers as unsigned words.
    std::optional<std::string> load(const std::string& path);
    bool save(const std::string& path) const;

private:
    std::map<Key, CommandDecode> entries_;
};

struct Tag {
    bool status = false;   // a node's device-status bit
    int functionCode = 0;  // 1..16, or 20 for a status bit
    int port = 0;
    int number = 0;    // 1-based command (or node, for a status bit) number in its port
    int node = 0;      // 1-based number of the node it belongs to
    std::string name;  // "以太网 / 节点-3 / 命令2 03 读保持寄存器"
    SwapMode swap = SwapMode::None;
    std::string swapText;  // the command's ByteSwap as stored
    CommandDecode decode;
    size_t firstElement = 0;
    size_t elementCount = 0;
};

struct TagElement {
    uint32_t tag = 0;  // index into TagMap::tags()
    TagKind kind = TagKind::Bit;
    int bit = 0;                // Bit: the bit in bytes[0]
    int64_t modbusAddress = 0;  // register start + k, or the coil / input number
    // Memory addresses (0..0x7FFF) of the value's bytes, most significant first; Bit and Byte use
    // one, Word two, Wide four.
    std::array<int32_t, 4> bytes{};
    int byteCount() const;
    int32_t lowestAddress() const;
};

// The data of one monitor datagram: the input area (Ethernet to fieldbus, byte i = address i) and
// the output area (fieldbus to Ethernet, byte i = address 0x4000 + i). Only bytes that arrived.
struct AreaData {
    const uint8_t* input = nullptr;
    size_t inputSize = 0;
    const uint8_t* output = nullptr;
    size_t outputSize = 0;
    std::optional<uint8_t> byteAt(int32_t address) const;
};

class TagMap {
public:
    static constexpr int32_t kOutputBase = 0x4000;
    static constexpr int32_t kMapBytes = 0x8000;

    // Status bits of ports 0 and 1, then the commands of ports 0 and 1 in store order, as the
    // conflict check lists them. Elements outside the memory map are left out.
    void build(const ConfigSnapshot& config, const TagSettings& settings = {});

    const std::vector<Tag>& tags() const { return tags_; }
    const std::vector<TagElement>& elements() const { return elements_; }
    // Whether any element claims a bit of the byte at `address` (0..0x7FFF).
    bool claimed(int32_t address) const;
    // Addresses of the bytes that arrived in `data` and that nothing claims, input area first.
    std::vector<int32_t> unclaimed(const AreaData& data) const;

    // The element's raw bits (a bit, a byte, a word or 32 bits); nothing when a byte is missing.
    static std::optional<uint32_t> raw(const TagElement& e, const AreaData& data);
    // The value as a number in the element's type (floats as floats, signed as signed).
    std::optional<double> number(const TagElement& e, const AreaData& data) const;
    // The value as the view shows it; "--" when a byte is missing.
    std::string text(const TagElement& e, const AreaData& data) const;
    // "bit", "uint16", "int16", "hex16", "uint8" ..., "float": the element's type.
    std::string typeName(const TagElement& e) const;
    // The byte and word order of the element, as the CSV header names it.
    std::string orderName(const TagElement& e) const;

private:
    void addCommand(const ConfigSnapshot& config, const TagSettings& settings, int port, int number,
                    bool wordByteMapping);

    std::vector<Tag> tags_;
    std::vector<TagElement> elements_;
    std::vector<uint8_t> claimed_;  // per byte of the map
};

}  // namespace tk880
