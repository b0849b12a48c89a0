#pragma once
// The choice fields of the Ethernet images of both device types.

#include "ChoiceField.h"
#include "StoreTexts.h"

namespace tk880 {

namespace choice_detail {
constexpr std::array<ChoiceEntry, 3> kIpMode{{{0, text::kStaticIp}, {1, text::kBootp}, {2, text::kDhcp}}};
constexpr std::array<ChoiceEntry, 2> kOnIsOne{{{1, text::kOn}, {0, text::kOff}}};
constexpr std::array<ChoiceEntry, 2> kOffIsZero{{{0, text::kOff}, {1, text::kOn}}};
constexpr std::array<ChoiceEntry, 3> kOutputMode{{{1, "连续输出"}, {2, "禁止输出"}, {3, "逢变输出"}}};
constexpr std::array<ChoiceEntry, 4> kTcpNetStatus{{{0, "两端网络相互监视"},
                                                    {1, "Profibus端监视Modbus TCP网络状态"},
                                                    {2, "Modbus TCP端监视Profibus网络状态"},
                                                    {3, "无指示"}}};
constexpr std::array<ChoiceEntry, 2> kReadFunctionCode{
    {{0, text::kReadFunctionCodeDefault}, {1, "03 读取DP到以太网数据，04 回读写入数据"}}};
constexpr std::array<ChoiceEntry, 2> kScanMode{{{0, text::kFastScan}, {1, "慢速扫描"}}};
constexpr std::array<ChoiceEntry, 3> kByteSwap{{{0, text::kNoSwap}, {1, "二字节交换"}, {2, "四字节交换"}}};
// DeviceType 3 names the same byte-swap codes by the part of the word it maps.
constexpr std::array<ChoiceEntry, 3> kWordParts{{{0, text::kWholeWord}, {1, "高字节"}, {2, "低字节"}}};
constexpr std::array<ChoiceEntry, 2> kInterface{{{0, text::kRs485}, {1, text::kRs232}}};
constexpr std::array<ChoiceEntry, 5> kParity{
    {{0, "无"}, {1, "奇校验"}, {2, "偶校验"}, {3, "标记"}, {4, "空格"}}};
constexpr std::array<ChoiceEntry, 1> kSerialProtocol{{{1, text::kModbusMaster}}};

constexpr std::array<ChoiceEntry, 3> kEipIpMode{{{0, text::kStaticIp}, {1, text::kDhcp}, {2, text::kBootp}}};
constexpr std::array<ChoiceEntry, 4> kEipNetStatus{{{0, "两端网络相互监视"},
                                                    {1, "Profibus端监视EtherNet/IP网络状态"},
                                                    {2, "EtherNet/IP端监视Profibus网络状态"},
                                                    {3, "无指示"}}};
// Number 1 is worded differently from the same number in kByteSwap, so the two tables cannot stand
// in for each other.
constexpr std::array<ChoiceEntry, 3> kEipByteSwap{{{0, text::kNoSwap}, {1, "双字节交换"}, {2, "四字节交换"}}};
}  // namespace choice_detail

// Device type 4. The static mode has no "anything else" number; unknown text is sent as 0.
constexpr ChoiceField kIpModeChoice{choice_detail::kIpMode, 0, std::nullopt};
constexpr ChoiceField kCheckUnitIdChoice{choice_detail::kOnIsOne, 0, text::kOff};
constexpr ChoiceField kDoubleErrorClearChoice{choice_detail::kOnIsOne, 0, text::kOff};
// The two fallbacks differ: an unlisted text is sent as 0, which is off, while an unlisted number
// reads as on.
constexpr ChoiceField kStatusEnabledChoice{choice_detail::kOffIsZero, 0, text::kOn};
// The index is a row, not a number: [2] picks the text of number 3, so both fallbacks name the
// same row.
constexpr ChoiceField kOutputModeChoice{choice_detail::kOutputMode, 3, choice_detail::kOutputMode[2].text};
constexpr ChoiceField kTcpNetStatusChoice{choice_detail::kTcpNetStatus, 3, std::nullopt};
constexpr ChoiceField kReadFunctionCodeChoice{choice_detail::kReadFunctionCode, 1,
                                              choice_detail::kReadFunctionCode[1].text};
constexpr ChoiceField kScanModeChoice{choice_detail::kScanMode, 1, choice_detail::kScanMode[1].text};
constexpr ChoiceField kByteSwapChoice{choice_detail::kByteSwap, 2, choice_detail::kByteSwap[2].text};
constexpr ChoiceField kInterfaceChoice{choice_detail::kInterface, 1, choice_detail::kInterface[1].text};
constexpr ChoiceField kParityChoice{choice_detail::kParity, 4, choice_detail::kParity[4].text};
// The fallback 0 is not a row of the table, so an unlisted text stays distinct from the listed
// protocol, 1.
constexpr ChoiceField kSerialProtocolChoice{choice_detail::kSerialProtocol, 0, std::nullopt};

// Device type 5: DHCP and BOOTP swap their numbers.
constexpr ChoiceField kEipIpModeChoice{choice_detail::kEipIpMode, 2, choice_detail::kEipIpMode[2].text};
constexpr ChoiceField kEipNetStatusChoice{choice_detail::kEipNetStatus, 3,
                                          choice_detail::kEipNetStatus[3].text};
constexpr ChoiceField kEipByteSwapChoice{choice_detail::kEipByteSwap, 2, choice_detail::kEipByteSwap[2].text};

}  // namespace tk880
