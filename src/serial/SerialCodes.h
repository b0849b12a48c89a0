#pragma once
// The value tables of the serial frames: which store text travels as which code. Encoding a
// text that is in no table gives 0; decoding a code that is in no table leaves the field as it
// was.

#include "model/FieldbusSizes.h"
#include "model/StoreTexts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tk880::serial {

using tk880::CodeText;

template <size_t N> constexpr uint8_t codeOf(const std::array<CodeText, N>& table, std::string_view text)
{
    for (const CodeText& e : table)
        if (e.text == text)
            return e.code;
    return 0;
}

template <size_t N>
constexpr std::optional<std::string_view> textOf(const std::array<CodeText, N>& table, uint8_t code)
{
    for (const CodeText& e : table)
        if (e.code == code)
            return e.text;
    return std::nullopt;
}

// Fieldbus side.
constexpr std::array<CodeText, 4> kDeviceNetBauds{{{0, "125K"}, {1, "250K"}, {2, "500K"}, {3, "自动侦听"}}};
using tk880::kDeviceNetInputSizes;
using tk880::kDeviceNetOutputSizes;
using tk880::kProfibusSizes;
// An upload reads every Profibus size code above the table as the largest size.
constexpr std::string_view kProfibusLargestSize = kProfibusSizes[3].text;

// Modbus parameter block.
constexpr std::array<CodeText, 4> kProtocols{
    {{0, text::kModbusMaster}, {1, text::kModbusSlave}, {2, text::kCustomProtocol}, {3, text::kGeneralMode}}};
constexpr uint8_t kProtocolMaster = 0;
constexpr uint8_t kProtocolSlave = 1;
constexpr uint8_t kProtocolCustom = 2;
constexpr uint8_t kProtocolGeneral = 3;

// Baud codes by the number; there is no code for 4800. Code 9 is read back for the master only.
constexpr std::array<uint32_t, 10> kBaudRates{300,   600,   1200,  2400,   9600,
                                              19200, 38400, 57600, 115200, 230400};
constexpr uint8_t kLastMasterBaudCode = 9;
constexpr uint8_t kLastBaudCode = 8;

constexpr std::array<CodeText, 2> kDataBits{{{0, "8"}, {1, "7"}}};
constexpr std::array<CodeText, 5> kParities{
    {{0, "无"}, {1, "奇校验"}, {2, "偶校验"}, {3, "标记"}, {4, "空格"}}};
constexpr std::array<CodeText, 2> kStopBits{{{0, "1"}, {1, "2"}}};
constexpr std::array<CodeText, 2> kTransferModes{{{0, text::kRtu}, {1, text::kAscii}}};
constexpr std::array<CodeText, 4> kOutputModes{
    {{1, "连续输出"}, {2, "禁止输出"}, {3, "逢变输出"}, {4, text::kPulseOutput}}};
constexpr uint8_t kOutputModePulse = 4;
constexpr std::array<CodeText, 2> kFrameEnds{{{0, text::kFrameByTimeout}, {1, "字符个数"}}};
constexpr std::array<CodeText, 2> kOnOff{{{0, text::kOff}, {1, text::kOn}}};
constexpr std::array<CodeText, 2> kInterfaces{{{0, text::kRs485}, {1, text::kRs232}}};

}  // namespace tk880::serial
