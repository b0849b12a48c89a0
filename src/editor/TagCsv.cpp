#include "TagCsv.h"

#include "model/FileIo.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tk880 {

namespace {

constexpr std::string_view kSeparator = " | ";

std::string quoted(std::string_view field)
{
    std::string clean(field);
    for (char& c : clean)
        if (c == '\n' || c == '\r')
            c = ' ';
    if (clean.find_first_of(",\"") == std::string::npos)
        return clean;
    std::string out = "\"";
    for (char c : clean) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

bool parseInteger(std::string_view text, int base, long long min, long long max, long long& out)
{
    if (text.empty())
        return false;
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, base);
    return errno == 0 && *end == '\0' && out >= min && out <= max;
}

}  // namespace

std::string TagCsv::columnTitle(const TagMap& map, const TagElement& e)
{
    char address[24];
    if (e.kind == TagKind::Bit)
        std::snprintf(address, sizeof address, "%04XH.%d", static_cast<unsigned>(e.bytes[0]), e.bit);
    else
        std::snprintf(address, sizeof address, "%04XH", static_cast<unsigned>(e.lowestAddress()));
    const Tag& t = map.tags()[e.tag];
    const std::string modbus = e.modbusAddress < 0 ? std::string("-") : std::to_string(e.modbusAddress);
    std::string title = t.name;
    for (const std::string& part : {modbus, std::string(address), map.typeName(e), map.orderName(e)})
        title += std::string(kSeparator) + part;
    return title;
}

std::string TagCsv::headerLine(const TagMap& map, const std::vector<size_t>& columns)
{
    std::string line(kTagCsvTimeTitle);
    for (size_t c : columns)
        line += "," + quoted(columnTitle(map, map.elements()[c]));
    return line;
}

std::string TagCsv::cellValue(const TagMap& map, const TagElement& e, const AreaData& data)
{
    const auto raw = TagMap::raw(e, data);
    if (!raw)
        return {};
    const std::string type = map.typeName(e);
    char out[40];
    if (type == "hex8" || type == "hex16") {
        std::snprintf(out, sizeof out, type == "hex8" ? "0x%02X" : "0x%04X", *raw);
        return out;
    }
    if (type == "float") {
        // Nine significant digits give every float back exactly.
        std::snprintf(out, sizeof out, "%.9g", *map.number(e, data));
        return out;
    }
    std::snprintf(out, sizeof out, "%.0f", *map.number(e, data));
    return out;
}

std::string TagCsv::rowLine(const TagMap& map, const std::vector<size_t>& columns, const std::string& time,
                            const AreaData& data)
{
    std::string line = quoted(time);
    for (size_t c : columns)
        line += "," + cellValue(map, map.elements()[c], data);
    return line;
}

std::optional<TagCsv::Column> TagCsv::parseTitle(std::string_view title)
{
    // The name may hold the separator itself: the four fixed parts are taken from the right.
    std::string_view parts[4];
    for (int i = 3; i >= 0; --i) {
        const size_t at = title.rfind(kSeparator);
        if (at == std::string_view::npos)
            return std::nullopt;
        parts[i] = title.substr(at + kSeparator.size());
        title = title.substr(0, at);
    }
    return Column{std::string(title), std::string(parts[0]), std::string(parts[1]), std::string(parts[2]),
                  std::string(parts[3])};
}

std::vector<std::string> TagCsv::splitLine(std::string_view line)
{
    std::vector<std::string> fields(1);
    bool inQuotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

std::optional<uint32_t> TagCsv::rawOf(std::string_view type, std::string_view value)
{
    long long n = 0;
    if (type == "bit")
        return parseInteger(value, 10, 0, 1, n) ? std::optional<uint32_t>(static_cast<uint32_t>(n))
                                                : std::nullopt;
    if (type == "hex8" || type == "hex16") {
        if (value.substr(0, 2) != "0x")
            return std::nullopt;
        const long long max = type == "hex8" ? 0xFF : 0xFFFF;
        return parseInteger(value.substr(2), 16, 0, max, n)
                   ? std::optional<uint32_t>(static_cast<uint32_t>(n))
                   : std::nullopt;
    }
    struct Range {
        std::string_view type;
        long long min;
        long long max;
        uint32_t mask;
    };
    static constexpr Range kRanges[] = {{"uint8", 0, 0xFF, 0xFF},
                                        {"int8", -128, 127, 0xFF},
                                        {"uint16", 0, 0xFFFF, 0xFFFF},
                                        {"int16", -32768, 32767, 0xFFFF},
                                        {"uint32", 0, 0xFFFFFFFFLL, 0xFFFFFFFFu},
                                        {"int32", -2147483648LL, 2147483647LL, 0xFFFFFFFFu}};
    for (const Range& r : kRanges)
        if (type == r.type)
            return parseInteger(value, 10, r.min, r.max, n)
                       ? std::optional<uint32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)) & r.mask)
                       : std::nullopt;
    if (type == "float") {
        const std::string s(value);
        char* end = nullptr;
        const float f = std::strtof(s.c_str(), &end);
        if (s.empty() || *end != '\0')
            return std::nullopt;
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
    }
    return std::nullopt;
}

bool TagCsv::open(const std::string& path, const TagMap& map, std::vector<size_t> columns, std::string& error)
{
    if (!file_.open(path, error))
        return false;
    map_ = map;
    columns_ = std::move(columns);
    return true;
}

std::optional<std::string> TagCsv::append(const std::string& time, const AreaData& data)
{
    if (!file_.isOpen())
        return std::nullopt;
    // The header goes with the first row.
    std::string text = file_.started() ? std::string() : headerLine(map_, columns_) + "\n";
    text += rowLine(map_, columns_, time, data) + "\n";
    if (!file_.write(text))
        return std::string(kTagCsvFailedText);
    return std::nullopt;
}

void TagCsv::close()
{
    file_.close();
}

}  // namespace tk880
