#include "ConflictMap.h"

#include "ItemNames.h"
#include "NodeOperations.h"

#include "model/ConfigStore.h"
#include "model/MapAddress.h"
#include "model/ModelState.h"
#include "model/State.h"
#include "model/StoreTexts.h"
#include "model/TextNumber.h"

#include <algorithm>

namespace tk880 {

namespace {

// Store texts can hold any number; keeping them in this range keeps address * 8 + bit exact.
constexpr int64_t kClamp = int64_t{1} << 40;

int64_t clamped(int64_t v)
{
    // The largest bit start is 2^40 * 8 + 2^40, and a register length is at most 2 * 2^40 bytes,
    // so the later conversions to bits stay far below the limit of int64_t.
    return std::clamp(v, -kClamp, kClamp);
}

int64_t decimalOf(std::string_view text)
{
    return clamped(leadingDecimal(text));
}

int64_t hexOf(std::string_view text)
{
    return clamped(MapAddress::lenient(text));
}

}  // namespace

// The result also decides which commands take part: build skips a command whose label is empty.
// The views refer to string literals, so items can keep them without owning the text.
std::string_view conflictItemLabel(int functionCode)
{
    switch (functionCode) {
    case 1: return "读线圈状态";
    case 2: return "读输入状态";
    case 3: return "读保持寄存器";
    case 4: return "读输入寄存器";
    case 5: return "写单个线圈";
    case 6: return "预置单个寄存器";
    case 15: return "写多个线圈";
    case 16: return "预置多个寄存器";
    case kStatusFunctionCode: return "设备状态";
    default: return {};
    }
}

ConflictMap::ConflictMap()
    : input_(std::make_unique<std::array<uint16_t, kInputBits>>()),
      write_(std::make_unique<std::array<uint16_t, kWriteBits>>())
{}

void ConflictMap::build(const ModelState& model, const ConfigStore& store)
{
    items_.clear();
    claims_.clear();
    // Counters fresh from the constructor are zero already.
    if (counted_) {
        input_->fill(0);
        write_->fill(0);
    }
    counted_ = true;

    for (int port = 0; port < 2; ++port) {
        const CONFIG& p = store.ports[static_cast<size_t>(port)];
        for (int i = 0; i < p.nodesInUse(); ++i) {
            const NodeEntry& n = p.nodes[static_cast<size_t>(i)];
            if (n.statusEnabled != text::kOn)
                continue;
            int64_t bit = decimalOf(n.statusBit) % 8;
            if (bit < 0)
                bit += 8;
            items_.push_back({kStatusFunctionCode, port, i, true, conflictItemLabel(kStatusFunctionCode),
                              statusPlace(model, store, port, i + 1), false});
            claims_.push_back({false, true, hexOf(n.statusAddress) * 8 + bit, 1});
        }
    }
    // The word/byte mapping of register reads exists on DeviceType 3 only.
    const bool wordByteMapping = model.isProfibusSerialGateway();
    for (int port = 0; port < 2; ++port) {
        const CONFIG& p = store.ports[static_cast<size_t>(port)];
        for (int j = 0; j < p.commandsInUse(); ++j) {
            const CommandEntry& c = p.commands[static_cast<size_t>(j)];
            const int64_t code64 = leadingDecimal(c.functionCode);
            const int code =
                code64 == kStatusFunctionCode ? 0 : static_cast<int>(std::clamp<int64_t>(code64, 0, 99));
            const std::string_view label = conflictItemLabel(code);
            // Codes without a row claim nothing; leaving them out keeps rows and items aligned.
            if (label.empty())
                continue;
            const int64_t address = hexOf(c.mapAddress);
            const int64_t count = std::max<int64_t>(0, decimalOf(c.dataCount));
            Claim claim;
            switch (code) {
            case 1:
            case 2:
            case 5:
            case 15: claim = {code == 5 || code == 15, true, address * 8 + decimalOf(c.mapBit), count}; break;
            case 3:
            case 4: {
                const bool halfWord = wordByteMapping && (c.byteSwap == "高字节" || c.byteSwap == "低字节");
                claim = {false, false, address, halfWord ? count : 2 * count};
                break;
            }
            default:  // 6, 16
                claim = {true, false, address, 2 * count};
                break;
            }
            items_.push_back({code, port, j, true, label, commandPlace(model, store, port, j + 1), false});
            claims_.push_back(claim);
        }
    }
    // Each claim marks where its run starts and ends; sorted, the marks split the counters into
    // stretches of one count each, and only the claimed stretches are filled, so a claim costs
    // the same whatever its length and unclaimed counters are not visited at all.
    std::vector<std::pair<int64_t, int>> inputMarks;
    std::vector<std::pair<int64_t, int>> writeMarks;
    for (size_t i = 0; i < claims_.size(); ++i) {
        const Claim& claim = claims_[i];
        auto [first, last] = bitsOf(claim);
        const int64_t size = claim.write ? kWriteBits : kInputBits;
        items_[i].outsideMap = last > first && (first < 0 || last > size);
        first = std::max<int64_t>(first, 0);
        last = std::min<int64_t>(last, size);
        if (first >= last)
            continue;
        std::vector<std::pair<int64_t, int>>& marks = claim.write ? writeMarks : inputMarks;
        marks.emplace_back(first, +1);
        marks.emplace_back(last, -1);
    }
    const auto fill = [](uint16_t* counters, std::vector<std::pair<int64_t, int>>& marks) {
        std::sort(marks.begin(), marks.end());
        int running = 0;
        for (size_t m = 0; m + 1 < marks.size(); ++m) {
            running += marks[m].second;
            if (running > 0 && marks[m + 1].first > marks[m].first)
                std::fill(counters + marks[m].first, counters + marks[m + 1].first,
                          static_cast<uint16_t>(running));
        }
    };
    fill(input_->data(), inputMarks);
    fill(write_->data(), writeMarks);
}

// The range is half-open, and byte claims are scaled by 8 so that callers can treat both kinds
// alike. Callers must clip it before using it as an index.
std::pair<int64_t, int64_t> ConflictMap::bitsOf(const Claim& claim)
{
    const int64_t first = claim.bits ? claim.start : claim.start * 8;
    return {first, first + (claim.bits ? claim.length : claim.length * 8)};
}

size_t ConflictMap::outsideMapCount() const
{
    return static_cast<size_t>(
        std::count_if(items_.begin(), items_.end(), [](const ConflictItem& i) { return i.outsideMap; }));
}

std::vector<size_t> ConflictMap::claimants(bool outputGrid, int offset) const
{
    std::vector<size_t> found;
    if (offset < 0 || offset >= kAreaBytes)
        return found;
    // Both grids use offsets from 0, while claims hold map addresses, so an output offset is moved
    // up by 0x4000 first. Input offsets stay below that, which keeps writes lying wholly in the
    // output area out of the input grid.
    const int64_t address = outputGrid ? kOutputBase + offset : offset;
    for (size_t i = 0; i < claims_.size(); ++i) {
        const Claim& claim = claims_[i];
        // The output grid shows only writes; the input grid the reads and the local exchanges.
        if (!items_[i].included || (outputGrid && !claim.write))
            continue;
        const auto [first, last] = bitsOf(claim);
        if (first < (address + 1) * 8 && last > address * 8)
            found.push_back(i);
    }
    return found;
}

// Adding and removing clip the claim in the same way, so a delta of -1 undoes exactly what +1 did.
// The clipping also keeps the index inside the array.
void ConflictMap::count(const Claim& claim, int delta)
{
    uint16_t* counters = claim.write ? write_->data() : input_->data();
    const int64_t size = claim.write ? kWriteBits : kInputBits;
    auto [first, last] = bitsOf(claim);
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, size);
    for (int64_t i = first; i < last; ++i)
        counters[i] = static_cast<uint16_t>(counters[i] + delta);
}

std::vector<OffsetRange> ConflictMap::offsetsOf(const Claim& claim) const
{
    const int64_t size = claim.write ? 2 * kAreaBytes : kAreaBytes;
    int64_t first = claim.bits ? claim.start : claim.start * 8;
    int64_t last = first + (claim.bits ? claim.length : claim.length * 8);
    // Whole bytes touched by the bits, inside the counters.
    first = std::max<int64_t>(first, 0) / 8;
    // The end is rounded up so that a partly covered last byte counts: bits 10 to 19 give bytes 1
    // to 3, end excluded.
    last = std::min<int64_t>((last + 7) / 8, size);
    std::vector<OffsetRange> ranges;
    if (first >= last)
        return ranges;
    const auto add = [&](int64_t a, int64_t b) {
        if (a < b)
            ranges.push_back({static_cast<int>(a), static_cast<int>(b)});
    };
    // A write can span both areas, and its output part is folded back to offsets from 0. Bytes
    // 0x3FFE to 0x4002 give the ranges 0x3FFE to 0x4000 and 0 to 2; an empty half is dropped by
    // add.
    add(first, std::min<int64_t>(last, kAreaBytes));
    add(std::max<int64_t>(first, kAreaBytes) - kAreaBytes, last - kAreaBytes);
    return ranges;
}

std::vector<OffsetRange> ConflictMap::setIncluded(size_t item, bool included)
{
    // Ignoring a request that changes nothing matters, since counting a claim twice or removing it
    // twice would leave the counters wrong.
    if (item >= items_.size() || items_[item].included == included)
        return {};
    items_[item].included = included;
    count(claims_[item], included ? +1 : -1);
    return offsetsOf(claims_[item]);
}

int ConflictMap::inputCount(int address, int bit) const
{
    if (address < 0 || address >= kAreaBytes || bit < 0 || bit > 7)
        return 0;
    return (*input_)[static_cast<size_t>(address * 8 + bit)];
}

int ConflictMap::writeCount(int address, int bit) const
{
    if (address < 0 || address >= 2 * kAreaBytes || bit < 0 || bit > 7)
        return 0;
    return (*write_)[static_cast<size_t>(address * 8 + bit)];
}

// Reads and writes are tested separately, so one read and one write on the same bit give yellow,
// not red. Red needs two claims in the same counter.
MapColour ConflictMap::inputBit(int offset, int bit) const
{
    const int in = inputCount(offset, bit);
    const int wr = writeCount(offset, bit);
    if (in >= 2 || wr >= 2)
        return MapColour::Red;
    if (wr == 1)
        return MapColour::Yellow;
    if (in == 1)
        return MapColour::Green;
    return MapColour::Default;
}

MapColour ConflictMap::outputBit(int offset, int bit) const
{
    const int wr = writeCount(kOutputBase + offset, bit);
    if (wr >= 2)
        return MapColour::Red;
    if (wr == 1)
        return MapColour::Blue;
    return MapColour::Default;
}

// Red on one bit decides the whole byte; otherwise yellow wins over green. Two reads on different
// bits of the byte do not collide, so it stays green.
MapColour ConflictMap::inputByte(int offset) const
{
    if (offset < 0 || offset >= kAreaBytes)
        return MapColour::Default;
    const uint16_t* in = input_->data() + offset * 8;
    const uint16_t* wr = write_->data() + offset * 8;
    bool yellow = false;
    bool green = false;
    for (int b = 0; b < 8; ++b) {
        if (in[b] >= 2 || wr[b] >= 2)
            return MapColour::Red;
        yellow = yellow || wr[b] == 1;
        green = green || in[b] == 1;
    }
    return yellow ? MapColour::Yellow : green ? MapColour::Green : MapColour::Default;
}

MapColour ConflictMap::outputByte(int offset) const
{
    if (offset < 0 || offset >= kAreaBytes)
        return MapColour::Default;
    const uint16_t* wr = write_->data() + (kOutputBase + offset) * 8;
    bool blue = false;
    for (int b = 0; b < 8; ++b) {
        if (wr[b] >= 2)
            return MapColour::Red;
        blue = blue || wr[b] == 1;
    }
    return blue ? MapColour::Blue : MapColour::Default;
}

ConflictCheck::ConflictCheck(State& state)
    : state_(state),
      inputCells_(ConflictMap::kAreaBytes, MapColour::Default),
      outputCells_(ConflictMap::kAreaBytes, MapColour::Default)
{
    // Must come before the painting loop, because paint can raise this flag but does not lower it.
    state_.flags.conflictPresent = false;
    state_.flags.conflictChecked = true;
    map_.build(state_.model, state_.store());
    for (int a = 0; a < ConflictMap::kAreaBytes; ++a)
        paint(a);
}

// Both grids are refreshed for the offset because the ranges returned by a toggle do not say which
// area they came from.
void ConflictCheck::paint(int offset)
{
    const MapColour in = map_.inputByte(offset);
    const MapColour out = map_.outputByte(offset);
    inputCells_[static_cast<size_t>(offset)] = in;
    outputCells_[static_cast<size_t>(offset)] = out;
    if (in == MapColour::Red || out == MapColour::Red)
        state_.flags.conflictPresent = true;
}

std::vector<OffsetRange> ConflictCheck::setIncluded(size_t row, bool included)
{
    // The counters are updated first so that paint sees the new state. An unchanged or unknown row
    // yields no ranges, and nothing is repainted.
    std::vector<OffsetRange> ranges = map_.setIncluded(row, included);
    for (const OffsetRange& r : ranges)
        for (int a = r.first; a < r.last; ++a)
            paint(a);
    return ranges;
}

}  // namespace tk880
