#include "ValueChecks.h"

#include "model/ModelState.h"
#include "model/Prompter.h"
#include "model/StoreTexts.h"
#include "model/TextNumber.h"

#include <cctype>
#include <cstdio>

namespace tk880 {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::string decimalText(int64_t value)
{
    return std::to_string(value);
}

bool looseInRange(std::string_view text, int64_t low, int64_t high)
{
    const int64_t v = leadingDecimal(text);
    return v >= low && v <= high;
}

bool isCanonicalNumber(std::string_view text)
{
    // Printing the number again exposes any other spelling: "007" reads as 7 and prints as "7", so
    // it fails, while "-5" passes. Bounds are left to the caller.
    return !text.empty() && decimalText(leadingDecimal(text)) == text;
}

bool namedRangeCheck(std::string_view text, std::string_view caption, int64_t low, int64_t high,
                     Prompter& prompter)
{
    if (text.empty())
        return false;
    // The digit test precedes the range test, so "-5" is reported as an illegal character and not
    // as out of range.
    for (char c : text) {
        if (!isDigit(c)) {
            prompter.inform("\"" + std::string(caption) + "\"含有非法字符");
            return false;
        }
    }
    const int64_t v = leadingDecimal(text);  // saturates, so a long digit string is just too big
    if (v < low || v > high) {
        prompter.inform("\"" + std::string(caption) + "\"数据越界,范围" + decimalText(low) + "～" +
                        decimalText(high));
        return false;
    }
    return true;
}

bool isIpv4Address(std::string_view text)
{
    int part = 0;
    size_t start = 0;
    // Each round takes one part and ends at the last dot-free piece. "1.2.3" leaves with part at 3
    // and fails the final count.
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string_view piece =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (piece.empty() || (part < 3 && piece.size() > 3))
            return false;
        for (char c : piece)
            if (!isDigit(c))
                return false;
        if (leadingDecimal(piece) > 255)
            return false;
        ++part;
        if (dot == std::string_view::npos)
            break;
        if (part == 4)
            return false;  // a fifth part
        // After a trailing dot start equals the text's size, which substr accepts; the next piece
        // is empty and is refused.
        start = dot + 1;
    }
    return part == 4;
}

std::optional<HexAddress> parseHexAddress(std::string_view text)
{
    return MapAddress::parse(text);
}

std::optional<HexAddress> parseTypedHexAddress(std::string_view text)
{
    return MapAddress::parseTyped(text);
}

std::optional<int64_t> plcToProtocolAddress(std::string_view functionCode, int64_t v)
{
    // Both ends of each range are exclusive. With code "3", 40001 gives 0 and 49999 gives 9998,
    // while 40000 and 50000 give nothing and the typed value stands.
    if (isOneOf(functionCode, {"5", "15"}) && v > 0 && v < 10000)
        return v - 1;
    if (functionCode == "2" && v > 10000 && v < 20000)
        return v - 10001;
    if (functionCode == "4" && v > 30000 && v < 40000)
        return v - 30001;
    if (isOneOf(functionCode, {"3", "6", "16"}) && v > 40000 && v < 50000)
        return v - 40001;
    return std::nullopt;
}

std::optional<int64_t> dataCountLimit(const ModelState& model, std::string_view functionCode)
{
    const int type = model.deviceType;
    if (isOneOf(functionCode, {"1", "2", "15"})) {
        if (type == 2)
            return 2000;
        if (type == 0 || type == 1 || type == 3 || type == 4)
            return 400;
        return std::nullopt;
    }
    if (isOneOf(functionCode, {"3", "4", "16"})) {
        switch (type) {
        case 0: return 36;
        case 1:
        case 3: return 56;
        case 2: return 127;
        case 4: return model.modelFlag == 1 ? 122 : 112;
        default: return std::nullopt;
        }
    }
    // Codes such as "5" and "6" end here. An empty result means no upper limit, so commitDataCount
    // refuses single writes by a test of its own.
    return std::nullopt;
}

namespace {

struct MapWindow {
    // Applies to read commands alone; writes start at 0. For deviceType 0, address 0x0001 is
    // therefore refused for a read and accepted for a write.
    int64_t readLow = 0;
    int64_t inputHigh = 0;
    int64_t outputHigh = 0;
};

std::optional<MapWindow> mapWindow(const ModelState& model)
{
    switch (model.deviceType) {
    case 0: return MapWindow{0x0002, 0x009F, 0x406F};
    case 1:
    case 3: return MapWindow{0x0000, 0x006F, 0x406F};
    case 2: return MapWindow{0x0000, 0x0BFF, 0x4BFF};
    case 4: return MapWindow{0x0000, 0x01FF, 0x41FF};
    default: return std::nullopt;
    }
}

bool isReadCommand(std::string_view functionCode)
{
    return isOneOf(functionCode, {"1", "2", "3", "4"});
}

std::string hex4(int64_t v)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string out(4, '0');
    // Fills from the right, one hex digit per round, so only the low 16 bits appear.
    for (int i = 3; i >= 0; --i, v >>= 4)
        out[static_cast<size_t>(i)] = kDigits[v & 0xF];
    return out + "H";
}

}  // namespace

std::optional<bool> mapAddressInWindow(const ModelState& model, std::string_view functionCode, int64_t v)
{
    const std::optional<MapWindow> w = mapWindow(model);
    if (!w)
        return std::nullopt;
    if (isReadCommand(functionCode))
        return v >= w->readLow && v <= w->inputHigh;
    return (v >= 0 && v <= w->inputHigh) || (v >= 0x4000 && v <= w->outputHigh);
}

std::string rangeRule(int64_t low, int64_t high)
{
    return "范围 " + decimalText(low) + "～" + decimalText(high);
}

std::string hexWindowRule(std::initializer_list<std::pair<int64_t, int64_t>> windows)
{
    std::string out = "十六进制地址";
    bool first = true;
    for (const auto& [low, high] : windows) {
        out += first ? " " : " 或 ";
        out += hex4(low) + "～" + hex4(high);
        first = false;
    }
    return out;
}

std::string mapWindowRule(const ModelState& model, std::string_view functionCode)
{
    const std::optional<MapWindow> w = mapWindow(model);
    if (!w)
        return {};
    if (isReadCommand(functionCode))
        return hexWindowRule({{w->readLow, w->inputHigh}});
    // These bounds must mirror the test in mapAddressInWindow, or the status bar would name a
    // window that the check does not apply.
    return hexWindowRule({{0, w->inputHigh}, {0x4000, w->outputHigh}});
}

int64_t statusAddressLimit(const ModelState& model, int port)
{
    return port == 0 && model.isKv610qt() ? 0xF3 : 0x6F;
}

}  // namespace tk880
