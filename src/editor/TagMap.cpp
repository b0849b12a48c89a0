/*
 * Turns a configuration into named tags and the memory bytes their values come from, then reads
 * those values out of monitor data. build walks the node status bits and then the commands;
 * addCommand clips each command to the memory map, resolves byte swap and word order into absolute
 * addresses, and marks claimed_. After that raw only joins bytes in their stored order, while
 * number and text interpret the result through the decode kept in the element's tag. TagSettings
 * must be filled before build, which copies its decodes into the tags, so a later change to the
 * settings shows only after another build.
 */
#include "TagMap.h"

#include "ConflictMap.h"
#include "ItemNames.h"

#include "model/ConfigSnapshot.h"
#include "model/MapAddress.h"
#include "model/StoreTexts.h"
#include "model/TextNumber.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tk880 {

namespace {

// As the conflict map reads the store: large numbers clamped so that address * 8 + bit stays exact.
constexpr int64_t kClamp = int64_t{1} << 40;

// The clamp leaves ample room: 2^40 * 8 + 2^40 is about 2^43, far from the int64_t limit, so sums
// made from these values need no overflow checks.
int64_t decimalOf(std::string_view text)
{
    return std::clamp(leadingDecimal(text), -kClamp, kClamp);
}

int64_t hexOf(std::string_view text)
{
    return std::clamp(MapAddress::lenient(text), -kClamp, kClamp);
}

// Texts that match no known swap fall back to None. With halfWord set, anything but the high-byte
// text gives LowByte, so the caller must first check that the text is one of the two byte choices.
SwapMode swapOf(const std::string& text, bool halfWord)
{
    if (halfWord)
        return text == "高字节" ? SwapMode::HighByte : SwapMode::LowByte;
    if (text == "二字节交换" || text == "双字节交换")
        return SwapMode::TwoByte;
    if (text == "四字节交换")
        return SwapMode::FourByte;
    return SwapMode::None;
}

// Offsets (from the command's first byte) of the high and low byte of register k of n.
std::pair<int64_t, int64_t> wordBytes(SwapMode swap, int64_t k, int64_t n)
{
    switch (swap) {
    case SwapMode::TwoByte: return {2 * k + 1, 2 * k};
    case SwapMode::FourByte:
        // Each pair of registers is reversed as four bytes; a last register without a partner
        // has only its two bytes reversed.
        if ((k | 1) < n) {
            // Registers 0 and 1 of a four-byte swap: k = 0 gives base 2 and so {3, 2}, k = 1 gives
            // base 0 and so {1, 0}. For n = 3 the last register, k = 2, has no partner and gets
            // {5, 4}.
            const int64_t base = (k & ~int64_t{1}) * 2 + ((k & 1) ? 0 : 2);
            return {base + 1, base};
        }
        return {2 * k + 1, 2 * k};
    default: return {2 * k, 2 * k + 1};
    }
}

// These three tables serve both directions, so what toText writes fromText can read back. An enum
// value without an entry here would be written as an empty name, which fromText rejects.
constexpr std::pair<WordForm, std::string_view> kForms[] = {
    {WordForm::Unsigned, "unsigned"}, {WordForm::Signed, "signed"}, {WordForm::Hex, "hex"}};
constexpr std::pair<WideType, std::string_view> kWides[] = {{WideType::None, "none"},
                                                            {WideType::Int32, "int32"},
                                                            {WideType::Uint32, "uint32"},
                                                            {WideType::Float, "float"}};
constexpr std::pair<WordOrder, std::string_view> kOrders[] = {{WordOrder::HighFirst, "high-first"},
                                                              {WordOrder::LowFirst, "low-first"}};

template <typename E, size_t N> std::string_view nameOf(const std::pair<E, std::string_view> (&table)[N], E v)
{
    for (const auto& [e, name] : table)
        if (e == v)
            return name;
    return {};
}

template <typename E, size_t N>
std::optional<E> fromName(const std::pair<E, std::string_view> (&table)[N], std::string_view name)
{
    for (const auto& [e, n] : table)
        if (n == name)
            return e;
    return std::nullopt;
}

}  // namespace

std::string_view wordFormName(WordForm f)
{
    return nameOf(kForms, f);
}
std::string_view wideTypeName(WideType t)
{
    return nameOf(kWides, t);
}
std::string_view wordOrderName(WordOrder o)
{
    return nameOf(kOrders, o);
}
std::optional<WordForm> wordFormFromName(std::string_view n)
{
    return fromName(kForms, n);
}
std::optional<WideType> wideTypeFromName(std::string_view n)
{
    return fromName(kWides, n);
}
std::optional<WordOrder> wordOrderFromName(std::string_view n)
{
    return fromName(kOrders, n);
}

// A command without an entry gets the default decode, so callers cannot tell "never set" from "set
// to the default".
CommandDecode TagSettings::decode(int port, int command) const
{
    const auto it = entries_.find({port, command});
    return it == entries_.end() ? CommandDecode{} : it->second;
}

// Setting the default removes the entry, which keeps the side file down to commands that differ.
// fromText does not filter this way: a line that spells out the defaults stays as an entry.
void TagSettings::set(int port, int command, const CommandDecode& d)
{
    if (d == CommandDecode{})
        entries_.erase({port, command});
    else
        entries_[{port, command}] = d;
}

// The map's key order makes the lines come out sorted by port and then command, so equal settings
// give equal text. The leading # line is skipped again by fromText.
std::string TagSettings::toText() const
{
    std::string out = "# TK-880 tags: how the monitor shows each command's registers\n";
    for (const auto& [key, d] : entries_) {
        out += "port=" + std::to_string(key.first) + " command=" + std::to_string(key.second) +
               " form=" + std::string(wordFormName(d.form)) + " type=" + std::string(wideTypeName(d.wide)) +
               " order=" + std::string(wordOrderName(d.order)) + "\n";
    }
    return out;
}

std::optional<std::string> TagSettings::fromText(std::string_view text)
{
    // Lines are gathered in a local map and moved into entries_ only once the whole text has been
    // accepted; an error on any line leaves the current settings untouched.
    std::map<Key, CommandDecode> read;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // load opens the file in binary mode, so a CRLF line still ends in '\r' here and would
        // otherwise fail to count as blank.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = "第" + std::to_string(lineNumber) + "行：";
        std::istringstream words(line);
        std::string word;
        // Both start outside their accepted ranges, which lets the check after the loop detect a
        // line that never named them.
        long port = -1;
        long command = 0;
        CommandDecode d;
        while (words >> word) {
            const size_t eq = word.find('=');
            if (eq == std::string::npos)
                return where + "应为 名称=值，实际为“" + word + "”";
            const std::string key = word.substr(0, eq);
            const std::string value = word.substr(eq + 1);
            // The whole value must be a number: "12x" stops early and fails. The empty check is
            // needed because strtol on an empty text also ends at the terminator. An overflowing
            // number comes back as the limit of long and fails the range test.
            auto number = [&](long min, long max, long& out) {
                char* end = nullptr;
                out = std::strtol(value.c_str(), &end, 10);
                return !value.empty() && *end == '\0' && out >= min && out <= max;
            };
            bool ok = true;
            if (key == "port") {
                ok = number(0, 3, port);
            } else if (key == "command") {
                ok = number(1, 128, command);
            } else if (key == "form") {
                auto v = wordFormFromName(value);
                ok = v.has_value();
                d.form = v.value_or(d.form);
            } else if (key == "type") {
                auto v = wideTypeFromName(value);
                ok = v.has_value();
                d.wide = v.value_or(d.wide);
            } else if (key == "order") {
                auto v = wordOrderFromName(value);
                ok = v.has_value();
                d.order = v.value_or(d.order);
            } else {
                return where + "未知的名称“" + key + "”";
            }
            if (!ok)
                return where + "“" + value + "”不是 " + key + " 的取值";
        }
        if (port < 0 || command < 1)
            return where + "需要 port 和 command";
        // Each line starts from a fresh decode and replaces an earlier one for the same command
        // instead of merging with it. "port=0 command=2 form=hex" followed by "port=0 command=2
        // type=float" ends as unsigned and float.
        read[{static_cast<int>(port), static_cast<int>(command)}] = d;
    }
    entries_ = std::move(read);
    return std::nullopt;
}

std::string TagSettings::pathFor(const std::string& projectPath)
{
    // A dot counts as the start of an extension only after the last slash. "a.b/plant" therefore
    // becomes "a.b/plant.tags" and not "a.tags".
    const size_t dot = projectPath.rfind('.');
    const size_t slash = projectPath.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return projectPath.substr(0, dot) + ".tags";
    return projectPath + ".tags";
}

// A file that cannot be opened clears the settings, so those of a previously loaded project do not
// carry over. A file with a bad line keeps the earlier settings and returns the error with the
// path in front.
std::optional<std::string> TagSettings::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        entries_.clear();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (auto error = fromText(text.str()))
        return path + ": " + *error;
    return std::nullopt;
}

bool TagSettings::save(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << toText();
    // Flushing first pushes buffered bytes out, so a failed write is already in the stream state
    // when the result is taken.
    out.flush();
    return static_cast<bool>(out);
}

int TagElement::byteCount() const
{
    switch (kind) {
    case TagKind::Word: return 2;
    case TagKind::Wide: return 4;
    default: return 1;
    }
}

// Only the bytes in use are compared. The unused places of the array hold 0 and would otherwise
// win for every bit, byte or word.
int32_t TagElement::lowestAddress() const
{
    return *std::min_element(bytes.begin(), bytes.begin() + byteCount());
}

std::optional<uint8_t> AreaData::byteAt(int32_t address) const
{
    // The two areas are separate buffers: address 0x4002 reads output[2]. The size test comes
    // before the read, so an area of size 0 is never dereferenced.
    if (address >= 0 && address < TagMap::kOutputBase) {
        const auto i = static_cast<size_t>(address);
        return i < inputSize ? std::optional<uint8_t>(input[i]) : std::nullopt;
    }
    if (address >= TagMap::kOutputBase && address < TagMap::kMapBytes) {
        const auto i = static_cast<size_t>(address - TagMap::kOutputBase);
        return i < outputSize ? std::optional<uint8_t>(output[i]) : std::nullopt;
    }
    return std::nullopt;
}

// Must run before claimed or unclaimed, which index claimed_ without checking its size. Each run
// renumbers tags and elements, so indexes kept from an earlier build, such as the rows of a
// TagWatch, no longer apply.
void TagMap::build(const ConfigSnapshot& config, const TagSettings& settings)
{
    tags_.clear();
    elements_.clear();
    claimed_.assign(kMapBytes, 0);
    const ModelState& model = config.model;
    const ConfigStore& store = config.store();

    for (int port = 0; port < 2; ++port) {
        const CONFIG& p = store.ports[static_cast<size_t>(port)];
        for (int i = 0; i < p.nodesInUse(); ++i) {
            const NodeEntry& n = p.nodes[static_cast<size_t>(i)];
            if (n.statusEnabled != text::kOn)
                continue;
            // The remainder keeps the sign of the dividend in C++, so a stored -3 gives -3 and is
            // moved up to bit 5; a stored 9 gives bit 1.
            int64_t bit = decimalOf(n.statusBit) % 8;
            if (bit < 0)
                bit += 8;
            const int64_t address = hexOf(n.statusAddress);
            Tag tag;
            tag.status = true;
            tag.functionCode = kStatusFunctionCode;
            tag.port = port;
            tag.number = i + 1;
            tag.node = i + 1;
            tag.name = portName(model, port) + " / " + nodeName(p, i + 1) + " / 设备状态";
            tag.firstElement = elements_.size();
            // Status bits count in the input area only.
            if (address >= 0 && address < kOutputBase) {
                TagElement e;
                // The tag is pushed after its elements, so the current size is the index it will
                // get. One push must follow for each tag begun.
                e.tag = static_cast<uint32_t>(tags_.size());
                e.kind = TagKind::Bit;
                e.bit = static_cast<int>(bit);
                // A status bit has no Modbus address; TagWatch shows a negative one as "-".
                e.modbusAddress = -1;
                e.bytes[0] = static_cast<int32_t>(address);
                claimed_[static_cast<size_t>(address)] = 1;
                elements_.push_back(e);
            }
            // The tag is kept even when its address lies outside the input area, then with an
            // element count of 0.
            tag.elementCount = elements_.size() - tag.firstElement;
            tags_.push_back(std::move(tag));
        }
    }
    // The word/byte mapping of register reads exists on DeviceType 3 only.
    const bool wordByteMapping = model.isProfibusSerialGateway();
    for (int port = 0; port < 2; ++port) {
        const CONFIG& p = store.ports[static_cast<size_t>(port)];
        for (int j = 0; j < p.commandsInUse(); ++j)
            addCommand(config, settings, port, j + 1, wordByteMapping);
    }
}

// Adds one tag and its elements in one of three layouts: single bits, one byte per register, or
// two bytes per register with optional 32-bit pairs. Every layout limits its loop to the map
// first, so a stored count up to the clamp does not drive the running time.
void TagMap::addCommand(const ConfigSnapshot& config, const TagSettings& settings, int port, int number,
                        bool wordByteMapping)
{
    const CONFIG& p = config.store().ports[static_cast<size_t>(port)];
    const CommandEntry& c = p.commands[static_cast<size_t>(number - 1)];
    // A command whose stored code equals the status marker is turned into 0, so it never carries
    // the status bits' code. The clamp makes the narrowing to int harmless: 300 becomes 99.
    const int64_t code64 = leadingDecimal(c.functionCode);
    const int code = code64 == kStatusFunctionCode ? 0 : static_cast<int>(std::clamp<int64_t>(code64, 0, 99));
    // Leaves before anything is pushed, so a code without a label produces neither a tag nor
    // claimed bytes.
    if (conflictItemLabel(code).empty())
        return;
    const bool write = code == 5 || code == 6 || code == 15 || code == 16;
    const bool bits = code == 1 || code == 2 || code == 5 || code == 15;
    const bool halfWord =
        (code == 3 || code == 4) && wordByteMapping && (c.byteSwap == "高字节" || c.byteSwap == "低字节");
    // Reads claim the input area, writes the whole map (a write below 0x4000 is a local exchange).
    const int64_t limit = write ? kMapBytes : kOutputBase;
    const int64_t address = hexOf(c.mapAddress);
    // A negative count becomes 0, which yields a tag without elements.
    const int64_t count = std::max<int64_t>(0, decimalOf(c.dataCount));
    const int64_t start = decimalOf(c.registerStart);

    Tag tag;
    tag.functionCode = code;
    tag.port = port;
    tag.number = number;
    tag.node = c.nodeNumber;
    tag.name =
        portName(config.model, port) + " / " + nodeName(p, c.nodeNumber) + " / " + commandLabel(c, number);
    tag.swapText = bits ? std::string() : (c.byteSwap.empty() ? std::string(text::kNoSwap) : c.byteSwap);
    tag.swap = bits ? SwapMode::None : swapOf(c.byteSwap, halfWord);
    // Stored settings are ignored for bit commands. Half-word commands keep their form but lose
    // the 32-bit type below, because each of their registers supplies a single byte.
    tag.decode = bits ? CommandDecode{} : settings.decode(port, number);
    if (halfWord)
        tag.decode.wide = WideType::None;
    tag.firstElement = elements_.size();
    const auto tagIndex = static_cast<uint32_t>(tags_.size());
    const auto inside = [&](int64_t a) { return a >= 0 && a < limit; };

    if (bits) {
        // Absolute bit number in the map, so a bit offset may run over into following bytes.
        // Address 1 with bit 6 gives 14: k = 0 is byte 1 bit 6, and k = 2 is 16, which is byte 2
        // bit 0.
        const int64_t first = address * 8 + decimalOf(c.mapBit);
        // Only the bits inside the map: a huge count costs no more than the map has.
        const int64_t kFrom = std::max<int64_t>(0, -first);
        const int64_t kTo = std::min<int64_t>(count, limit * 8 - first);
        for (int64_t k = kFrom; k < kTo; ++k) {
            TagElement e;
            e.tag = tagIndex;
            e.kind = TagKind::Bit;
            e.bit = static_cast<int>((first + k) % 8);
            // Counted from the command's own start, so elements keep their true Modbus address
            // even when leading ones were cut off.
            e.modbusAddress = start + k;
            e.bytes[0] = static_cast<int32_t>((first + k) / 8);
            claimed_[static_cast<size_t>(e.bytes[0])] = 1;
            elements_.push_back(e);
        }
    } else if (halfWord) {
        const int64_t kFrom = std::max<int64_t>(0, -address);
        // One byte per register: a read at 0x3FFE with count 5 has 0x4000 - 0x3FFE = 2 bytes left
        // and yields two elements.
        const int64_t kTo = std::min<int64_t>(count, limit - address);
        for (int64_t k = kFrom; k < kTo; ++k) {
            TagElement e;
            e.tag = tagIndex;
            e.kind = TagKind::Byte;
            e.modbusAddress = start + k;
            e.bytes[0] = static_cast<int32_t>(address + k);
            claimed_[static_cast<size_t>(e.bytes[0])] = 1;
            elements_.push_back(e);
        }
    } else {
        // Registers whose both bytes lie inside the map; a register cut by the map's end is left
        // out, its byte still marked as claimed as the conflict map counts it.
        const int64_t kFrom = std::max<int64_t>(0, (-address + 1) / 2);
        // Rounds up, so a register cut in half is still visited and then dropped by the inside
        // checks. An unswapped read at 0x3FFD has 3 bytes left, giving (3 + 1) / 2 = 2 registers,
        // and the second would need 0x4000.
        const int64_t kTo = std::min<int64_t>(count, (limit - address + 1) / 2);
        // Claims go by the plain byte range, whatever the swap, since swapping only moves bytes
        // within the command's own span.
        for (int64_t b = std::max<int64_t>(0, -address); b < std::min<int64_t>(2 * count, limit - address);
             ++b)
            claimed_[static_cast<size_t>(address + b)] = 1;
        const bool wide = tag.decode.wide != WideType::None;
        for (int64_t k = kFrom; k < kTo; ++k) {
            const auto [hi, lo] = wordBytes(tag.swap, k, count);
            if (!inside(address + hi) || !inside(address + lo))
                continue;
            TagElement e;
            e.tag = tagIndex;
            e.modbusAddress = start + k;
            // Pairs start only at the parity of the first visited register, so one that cannot be
            // formed does not shift those after it. Five registers from 0 give pairs (0,1) and
            // (2,3), and register 4 remains a single word.
            if (wide && k + 1 < count && k % 2 == kFrom % 2) {
                const auto [hi2, lo2] = wordBytes(tag.swap, k + 1, count);
                if (inside(address + hi2) && inside(address + lo2)) {
                    const bool highFirst = tag.decode.order == WordOrder::HighFirst;
                    e.kind = TagKind::Wide;
                    // Lists the four bytes most significant first, as raw expects. Unswapped
                    // memory 00 01 00 02 is read in order 0,1,2,3 as 0x00010002 = 65538 with the
                    // high word first, and in order 2,3,0,1 as 0x00020001 = 131073 with the low
                    // word first.
                    const int64_t order[4] = {highFirst ? hi : hi2, highFirst ? lo : lo2,
                                              highFirst ? hi2 : hi, highFirst ? lo2 : lo};
                    for (size_t i = 0; i < 4; ++i)
                        e.bytes[i] = static_cast<int32_t>(address + order[i]);
                    elements_.push_back(e);
                    // The second register now belongs to this element; together with the loop's
                    // own step this moves on to the next pair.
                    ++k;
                    continue;
                }
            }
            // Reached by commands without a 32-bit type, by a last register without a partner and
            // by a pair that does not fit in the map.
            e.kind = TagKind::Word;
            e.bytes[0] = static_cast<int32_t>(address + hi);
            e.bytes[1] = static_cast<int32_t>(address + lo);
            elements_.push_back(e);
        }
    }
    tag.elementCount = elements_.size() - tag.firstElement;
    tags_.push_back(std::move(tag));
}

bool TagMap::claimed(int32_t address) const
{
    return address >= 0 && address < kMapBytes && claimed_[static_cast<size_t>(address)] != 0;
}

std::vector<int32_t> TagMap::unclaimed(const AreaData& data) const
{
    std::vector<int32_t> out;
    // Sizes are capped to the extent of each area, so a longer datagram cannot index past claimed_
    // or run from the input into the output area.
    const size_t in = std::min<size_t>(data.inputSize, kOutputBase);
    const size_t outSize = std::min<size_t>(data.outputSize, kMapBytes - kOutputBase);
    for (size_t i = 0; i < in; ++i)
        if (!claimed_[i])
            out.push_back(static_cast<int32_t>(i));
    for (size_t i = 0; i < outSize; ++i)
        if (!claimed_[kOutputBase + i])
            out.push_back(static_cast<int32_t>(kOutputBase + i));
    return out;
}

// Needs no knowledge of swaps, because addCommand already ordered the addresses: bytes 0x12 and
// 0x34 give 0x1234. A single missing byte voids the whole value, so no partial number is ever
// returned.
std::optional<uint32_t> TagMap::raw(const TagElement& e, const AreaData& data)
{
    uint32_t v = 0;
    for (int i = 0; i < e.byteCount(); ++i) {
        const auto b = data.byteAt(e.bytes[static_cast<size_t>(i)]);
        if (!b)
            return std::nullopt;
        v = (v << 8) | *b;
    }
    if (e.kind == TagKind::Bit)
        v = (v >> e.bit) & 1u;
    return v;
}

// The narrowing casts restore the sign, so byte 0xFF becomes -1 and word 0xFFFE becomes -2. Hex
// affects only the text and counts as unsigned here. A double holds every 32-bit integer exactly.
std::optional<double> TagMap::number(const TagElement& e, const AreaData& data) const
{
    const auto r = raw(e, data);
    if (!r)
        return std::nullopt;
    const CommandDecode& d = tags_[e.tag].decode;
    switch (e.kind) {
    case TagKind::Bit: return *r;
    case TagKind::Byte: return d.form == WordForm::Signed ? static_cast<double>(static_cast<int8_t>(*r)) : *r;
    case TagKind::Word:
        return d.form == WordForm::Signed ? static_cast<double>(static_cast<int16_t>(*r)) : *r;
    case TagKind::Wide:
        switch (d.wide) {
        case WideType::Int32: return static_cast<double>(static_cast<int32_t>(*r));
        case WideType::Float: {
            float f = 0;
            const uint32_t bitsOfFloat = *r;
            // Copies the bit pattern instead of converting the integer: 0x41200000 becomes 10.0.
            std::memcpy(&f, &bitsOfFloat, sizeof f);
            return static_cast<double>(f);
        }
        default: return *r;
        }
    }
    return std::nullopt;
}

// TagWatch detects changes by comparing this text, so altering the format or its precision also
// alters what counts as a change.
std::string TagMap::text(const TagElement& e, const AreaData& data) const
{
    const auto r = raw(e, data);
    if (!r)
        return "--";
    const CommandDecode& d = tags_[e.tag].decode;
    char out[32];
    switch (e.kind) {
    case TagKind::Bit: return *r ? "1" : "0";
    case TagKind::Byte:
    case TagKind::Word:
        if (d.form == WordForm::Hex) {
            std::snprintf(out, sizeof out, e.kind == TagKind::Byte ? "0x%02X" : "0x%04X", *r);
            return out;
        }
        if (d.form == WordForm::Signed)
            return std::to_string(e.kind == TagKind::Byte ? static_cast<int>(static_cast<int8_t>(*r))
                                                          : static_cast<int>(static_cast<int16_t>(*r)));
        return std::to_string(*r);
    case TagKind::Wide:
        if (d.wide == WideType::Float) {
            // number cannot be empty here, since raw has just succeeded on the same bytes. Seven
            // significant digits mean that floats differing only beyond them give the same text.
            std::snprintf(out, sizeof out, "%.7g", *number(e, data));
            return out;
        }
        if (d.wide == WideType::Int32)
            return std::to_string(static_cast<int32_t>(*r));
        return std::to_string(*r);
    }
    return {};
}

// A 32-bit element is named by its wide type alone; the form applies just to bytes and words.
std::string TagMap::typeName(const TagElement& e) const
{
    const CommandDecode& d = tags_[e.tag].decode;
    switch (e.kind) {
    case TagKind::Bit: return "bit";
    case TagKind::Byte:
    case TagKind::Word: {
        const std::string width = e.kind == TagKind::Byte ? "8" : "16";
        return (d.form == WordForm::Signed ? "int" : d.form == WordForm::Hex ? "hex" : "uint") + width;
    }
    case TagKind::Wide: return std::string(wideTypeName(d.wide));
    }
    return {};
}

// The word order is added only for 32-bit elements, the ones it has an effect on.
std::string TagMap::orderName(const TagElement& e) const
{
    const Tag& t = tags_[e.tag];
    switch (e.kind) {
    case TagKind::Bit: return "-";
    case TagKind::Wide: return t.swapText + "/" + std::string(wordOrderName(t.decode.order));
    default: return t.swapText;
    }
}

}  // namespace tk880
