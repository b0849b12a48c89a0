#pragma once
// The memory map as the conflict check sees it: per bit, how many items claim it, and the colour
// of every byte and bit that follows. Read commands and status bits count in the input counters
// (0x0000..0x3FFF); write commands in the write counters (0x0000..0x7FFF), where a write below
// 0x4000 takes its data from the input area (local data exchange). Claims outside the counters are
// dropped, whatever the addresses in the store say.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tk880 {

struct State;
struct ModelState;
class ConfigStore;

inline constexpr std::string_view kConflictCaption = "冲突检测";
inline constexpr int kStatusFunctionCode = 20;  // function code of a device-status item

enum class MapColour : uint8_t { Default, Green, Blue, Red, Yellow };

struct ConflictItem {
    int functionCode = 0;  // 1..16, or kStatusFunctionCode
    int port = 0;
    int slot = 0;  // node slot (status item) or command slot
    bool included = true;
    std::string_view label;   // name of the function code
    std::string place;        // port, node and command (or status) as the check list names them
    bool outsideMap = false;  // part of its claim lies past the memory map and is not counted
};

// Check-list text of an item's function code; empty for codes that get no row.
std::string_view conflictItemLabel(int functionCode);

// Range of area offsets (0..0x3FFF) whose cells must be repainted, [first, last).
struct OffsetRange {
    int first = 0;
    int last = 0;
};

class ConflictMap {
public:
    static constexpr int kAreaBytes = 0x4000;  // bytes in each of the input and output areas
    static constexpr int kOutputBase = 0x4000;

    ConflictMap();

    // Builds the item list from the store (status items of ports 0 and 1, then the commands of
    // port 0 and port 1, in store order; commands without a listed function code get no item),
    // clears the counters and counts every item.
    void build(const ModelState& model, const ConfigStore& store);

    const std::vector<ConflictItem>& items() const { return items_; }
    // Items whose claim runs past the memory map.
    size_t outsideMapCount() const;

    // The included items that claim any bit of the cell: for the input grid the reads, status bits
    // and local-exchange writes at address `offset`, for the output grid the writes at 0x4000 +
    // `offset`. In item order.
    std::vector<size_t> claimants(bool outputGrid, int offset) const;

    // Includes or excludes an item; returns the offsets whose cells changed colour candidates.
    std::vector<OffsetRange> setIncluded(size_t item, bool included);

    // Colour of the input-grid cell of offset a (address a) and of the output-grid cell of offset
    // a (address 0x4000 + a), from the counters.
    MapColour inputByte(int offset) const;
    MapColour outputByte(int offset) const;
    // Colour of one bit (0..7) of those cells, as the bit pop-up shows it.
    MapColour inputBit(int offset, int bit) const;
    MapColour outputBit(int offset, int bit) const;

    // Raw counters, for tests and the CLI.
    int inputCount(int address, int bit) const;
    int writeCount(int address, int bit) const;

private:
    struct Claim {
        bool write = false;  // counts in the write counters
        bool bits = false;   // a run of bits, else a run of whole bytes
        int64_t start = 0;   // first bit (bits) or first byte (bytes)
        int64_t length = 0;  // bits or bytes
    };

    void count(const Claim& claim, int delta);
    // First and past-the-last bit index of a claim, unclipped.
    static std::pair<int64_t, int64_t> bitsOf(const Claim& claim);
    std::vector<OffsetRange> offsetsOf(const Claim& claim) const;

    static constexpr int kInputBits = 8 * kAreaBytes;
    static constexpr int kWriteBits = 16 * kAreaBytes;

    // Indexed by address * 8 + bit; heap-held since they are large.
    std::unique_ptr<std::array<uint16_t, kInputBits>> input_;
    std::unique_ptr<std::array<uint16_t, kWriteBits>> write_;
    std::vector<ConflictItem> items_;
    std::vector<Claim> claims_;  // one per item
    bool counted_ = false;       // the counters may hold counts of an earlier build
};

// One opening of the conflict check: it clears ConflictPresent when made, sets ConflictChecked,
// counts the items and paints every cell; any red cell it paints, then or after a toggle, sets
// ConflictPresent. Unchecking an item never clears it.
class ConflictCheck {
public:
    explicit ConflictCheck(State& state);

    const ConflictMap& map() const { return map_; }
    const std::vector<ConflictItem>& items() const { return map_.items(); }

    // Painted colours of the grid cells, offset 0..0x3FFF.
    MapColour inputCell(int offset) const { return inputCells_[static_cast<size_t>(offset)]; }
    MapColour outputCell(int offset) const { return outputCells_[static_cast<size_t>(offset)]; }

    // Toggles item `row` of the check list and repaints the cells it covers; returns them.
    std::vector<OffsetRange> setIncluded(size_t row, bool included);

private:
    void paint(int offset);

    State& state_;
    ConflictMap map_;
    std::vector<MapColour> inputCells_;
    std::vector<MapColour> outputCells_;
};

}  // namespace tk880
