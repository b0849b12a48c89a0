#pragma once
// Value texts of the store that more than one place compares, stores or sends. Every subsystem
// includes these; none spells them again.

#include <array>
#include <initializer_list>
#include <string_view>

namespace tk880 {

namespace text {

inline constexpr std::string_view kOn = "开启";
inline constexpr std::string_view kOff = "关闭";

inline constexpr std::string_view kModbusMaster = "Modbus主站";
inline constexpr std::string_view kModbusSlave = "Modbus从站";
inline constexpr std::string_view kCustomProtocol = "自定义协议";
inline constexpr std::string_view kGeneralMode = "通用模式";
// The four protocols a serial port's frames know; any other text is sent as the Modbus master.
inline constexpr std::array<std::string_view, 4> kSerialProtocols = {kModbusMaster, kModbusSlave,
                                                                     kCustomProtocol, kGeneralMode};
inline constexpr std::string_view kTcpMaster = "Modbus TCP主站";
inline constexpr std::string_view kTcpSlave = "Modbus TCP从站";
inline constexpr std::string_view kEipSlave = "EtherNet/IP从站";

inline constexpr std::string_view kStaticIp = "静态配置";
inline constexpr std::string_view kBootp = "BOOTP";
inline constexpr std::string_view kDhcp = "DHCP";

inline constexpr std::string_view kPulseOutput = "脉冲输出";

inline constexpr std::string_view kNoSwap = "不交换";
inline constexpr std::string_view kWholeWord = "全字";  // DeviceType 3's word mapping
inline constexpr std::string_view kFastScan = "快速扫描";
inline constexpr std::string_view kFrameByTimeout = "字符超时";

inline constexpr std::string_view kRs485 = "RS485";
inline constexpr std::string_view kRs232 = "RS232";

inline constexpr std::string_view kRtu = "RTU";
inline constexpr std::string_view kAscii = "ASCII";
inline constexpr std::string_view kCrc = "CRC";
inline constexpr std::string_view kLrc = "LRC";

inline constexpr std::string_view kProfibus = "Profibus";
inline constexpr std::string_view kDeviceNet = "DeviceNet";

// What the grid and the workbook show for the Profibus data lengths, which the gateway takes from
// its master.
inline constexpr std::string_view kSetByProfibusMaster = "通过Profibus主站的组态软件设置";

inline constexpr std::string_view kReadFunctionCodeDefault = "04 读取DP到以太网数据，03 回读写入数据";

// The address of a node or command that has none.
inline constexpr std::string_view kUnsetAddress = "-1";
// Any other number that is not set.
inline constexpr std::string_view kUnsetNumber = "-1";

}  // namespace text

// Exact, case-sensitive comparison of a store text with a list of texts.
inline bool isOneOf(std::string_view s, std::initializer_list<std::string_view> choices)
{
    for (std::string_view c : choices)
        if (s == c)
            return true;
    return false;
}

}  // namespace tk880
