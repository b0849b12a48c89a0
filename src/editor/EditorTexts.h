/*
 * Gives each setting text a single spelling as a compile-time string view. Matching is by exact
 * bytes, as when selectionEnables compares a stored protocol with kTcpMaster, so changing one
 * character here stops values stored with the old text from matching.
 */
#pragma once
// Value texts that the cell rules and the commits both compare or store.

#include <string_view>

namespace tk880::text {

inline constexpr std::string_view kOn = "开启";
inline constexpr std::string_view kOff = "关闭";

inline constexpr std::string_view kModbusMaster = "Modbus主站";
inline constexpr std::string_view kModbusSlave = "Modbus从站";
inline constexpr std::string_view kCustomProtocol = "自定义协议";
inline constexpr std::string_view kGeneralMode = "通用模式";
// Expected under the Ethernet root; selectionEnables compares the other roots with kModbusMaster.
inline constexpr std::string_view kTcpMaster = "Modbus TCP主站";
inline constexpr std::string_view kTcpSlave = "Modbus TCP从站";
inline constexpr std::string_view kEipSlave = "EtherNet/IP从站";

inline constexpr std::string_view kStaticIp = "静态配置";
inline constexpr std::string_view kBootp = "BOOTP";
inline constexpr std::string_view kDhcp = "DHCP";

inline constexpr std::string_view kPulseOutput = "脉冲输出";
inline constexpr std::string_view kFrameByTimeout = "字符超时";

inline constexpr std::string_view kRs485 = "RS485";
inline constexpr std::string_view kRs232 = "RS232";

}  // namespace tk880::text
