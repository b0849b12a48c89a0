#pragma once
// Configurations of every mode at four sizes for the round-trip tests: the new project, a small
// one, a typical one and the most the mode takes. Each is meant to pass `check`; the tests
// assert that it does before they send it anywhere.

#include "StateBuilders.h"

#include "model/Limits.h"

#include <cstdio>
#include <string>

namespace tk880::test {

enum class ConfigSize { New, Small, Typical, Max };

inline const char* sizeName(ConfigSize size)
{
    switch (size) {
    case ConfigSize::New: return "New";
    case ConfigSize::Small: return "Small";
    case ConfigSize::Typical: return "Typical";
    case ConfigSize::Max: return "Max";
    }
    return "";
}

inline std::string lowerHexText(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(value));
    return buffer;
}

namespace generated {

// Commands laid out one bit each, eight to a byte, alternating reads (coils into the input
// area from `inputStart`) and writes (coils from the output area at 0x4000 + `outputStart`), so
// the largest tables stay inside the smallest maps without a conflict.
inline void bitCommands(State& s, int port, int nodes, int commands, int inputStart, int outputStart,
                        const char* swap = "不交换")
{
    for (int j = 0; j < commands; ++j) {
        const int k = j / 2;
        const bool read = j % 2 == 0;
        const int byte = (read ? inputStart : 0x4000 + outputStart) + k / 8;
        putCommand(s, port, 1 + j % nodes, read ? "1" : "15", "1", lowerHexText(byte), std::to_string(k % 8),
                   swap);
        CommandEntry& c = s.store().ports[static_cast<size_t>(port)].commands[static_cast<size_t>(j)];
        c.registerStart = std::to_string(10 * j);
        c.scanMode = j % 3 == 0 ? "慢速扫描" : "快速扫描";
        c.byteCount = "1";
    }
}

// A few word commands of mixed kinds from the start of each area.
inline void wordCommands(State& s, int port, int nodes, int commands, int inputStart, int outputStart,
                         const char* const swaps[3])
{
    int in = inputStart;
    int out = outputStart;
    for (int j = 0; j < commands; ++j) {
        const bool read = j % 3 != 2;
        const int count = 1 + j % 4;
        const char* code = read ? (j % 2 ? "4" : "3") : "16";
        putCommand(s, port, 1 + j % nodes, code, std::to_string(count),
                   lowerHexText(read ? in : 0x4000 + out), "0", swaps[j % 3]);
        CommandEntry& c = s.store().ports[static_cast<size_t>(port)].commands[static_cast<size_t>(j)];
        c.registerStart = std::to_string(100 + 7 * j);
        c.byteCount = std::to_string(2 * count);
        (read ? in : out) += 2 * count;
    }
}

inline void serialMaster(CONFIG& c, int variant)
{
    c[Slot::Protocol] = "Modbus主站";
    c[Slot::MasterBaud] = variant % 2 ? "19200" : "9600";
    c[Slot::MasterDataBits] = "8";
    c[Slot::MasterParity] = variant % 2 ? "偶校验" : "无";
    c[Slot::MasterStopBits] = "1";
    c[Slot::MasterTransferMode] = "RTU";
    c[Slot::MasterResponseTimeout] = "1000";
    c[Slot::MasterPollDelay] = "100";
    c[Slot::MasterOutputMode] = "连续输出";
    c[Slot::MasterScanRatio] = "3";
}

}  // namespace generated

// A serially configured gateway (DeviceType 0..3) at `size`.
inline State serialConfig(int type, ConfigSize size)
{
    using namespace generated;
    State s = serialState(type);
    if (size == ConfigSize::New)
        return s;
    FIELDBUS& f = s.store().fieldbus;
    if (type == 0) {
        f[FieldbusField::BusAddress] = "5";
        f[FieldbusField::BusBaud] = "250K";
        f[FieldbusField::InputBytes] = "128";
        f[FieldbusField::OutputBytes] = "112";
    } else if (type == 1 || type == 3) {
        f[FieldbusField::InputBytes] = "112";
        f[FieldbusField::OutputBytes] = "112";
    }
    static const char* const swaps[3] = {"不交换", "二字节交换", "四字节交换"};
    static const char* const parts[3] = {"全字", "高字节", "低字节"};
    const int ports = type == 2 ? kPortCount : 1;
    const int nodes = size == ConfigSize::Small ? 1 : size == ConfigSize::Typical ? 3 : kNodeLimit;
    // DeviceNet gateways map their inputs from byte 2.
    const int in = type == 0 ? 2 : 0;
    for (int p = 0; p < ports; ++p) {
        serialMaster(s.store().ports[static_cast<size_t>(p)], p);
        for (int n = 0; n < nodes; ++n)
            putNode(s, p, std::to_string(1 + n + 40 * p));
        // The ports share the map: each takes its own stretch of both areas.
        switch (size) {
        case ConfigSize::Small:
            wordCommands(s, p, nodes, 2, in + 8 * p, 8 * p, type == 3 ? parts : swaps);
            break;
        case ConfigSize::Typical:
            wordCommands(s, p, nodes, 9, in + 24 * p, 24 * p, type == 3 ? parts : swaps);
            break;
        default:
            bitCommands(s, p, nodes, kCommandLimit, in + 8 * p, 8 * p, type == 3 ? parts[0] : swaps[0]);
            break;
        }
    }
    if (type == 3 && size == ConfigSize::Typical)
        s.store().ports[0][Slot::FieldbusExtraOption] = "开启";
    if (type == 2 && size != ConfigSize::Max) {
        // The other protocols on the second and third subnets.
        CONFIG& slave = s.store().ports[1];
        slave[Slot::Protocol] = "Modbus从站";
        slave[Slot::SlaveAddress] = "17";
        slave.nodeCount = 0;
        slave.commandCount = 0;
    }
    return s;
}

// The command limit of port 0 with the image the firmware gets.
inline int ethernetCommandLimit(ModelChoice model, const std::string& firmware)
{
    return model == ModelChoice::Kv610qt && firmware >= "2" ? kCommandLimit : 48;
}

// An Ethernet gateway of `model`, to be sent with `firmware`, at `size`.
inline State ethernetConfig(ModelChoice model, const std::string& firmware, ConfigSize size)
{
    using namespace generated;
    State s = freshState(model);
    if (size == ConfigSize::New || model == ModelChoice::Kvs600en) {
        if (model == ModelChoice::Kvs600en && size != ConfigSize::New) {
            CONFIG& c = s.store().ports[0];
            c[Slot::EipIpMode] = "静态配置";
            c[Slot::EipIp] = "192.168.1.20";
            const bool max = size == ConfigSize::Max;
            c[Slot::EipInput102] = max ? "248" : "32";
            c[Slot::EipOutput101] = max ? "244" : "16";
            if (size == ConfigSize::Typical || max) {
                c[Slot::EipInput112] = max ? "248" : "8";
                c[Slot::EipOutput111] = max ? "244" : "8";
                c[Slot::EipNetStatus] = "无指示";
                c[Slot::EipByteSwap] = "双字节交换";
            }
        }
        return s;
    }
    if (model == ModelChoice::Kv610qt && size == ConfigSize::Typical) {
        // The KV-610QT as a Modbus TCP slave, with the settings its firmware's image carries.
        CONFIG& c = s.store().ports[0];
        c[Slot::Protocol] = "Modbus TCP从站";
        c[Slot::TcpSlaveIp] = "192.168.1.50";
        c[Slot::TcpSlaveCheckUnitId] = "开启";
        c[Slot::TcpSlaveUnitId] = "17";
        c[Slot::TcpSlaveNetStatus] = "Profibus端监视Modbus TCP网络状态";
        c[Slot::TcpSlaveOutputMode] = "连续输出";
        if (firmware >= "2") {
            c[Slot::ReadFunctionCode] = "03 读取DP到以太网数据，04 回读写入数据";
            c[Slot::ReadOnlyStart] = "1000";
            c[Slot::ReadWriteStart] = "2000";
        } else {
            c[Slot::TcpSlaveScanRatio] = "5";
        }
        return s;
    }
    static const char* const swaps[3] = {"不交换", "二字节交换", "四字节交换"};
    const int nodes = size == ConfigSize::Small ? 1 : size == ConfigSize::Typical ? 3 : kNodeLimit;
    for (int n = 0; n < nodes; ++n)
        putNode(s, 0, std::to_string(1 + n % 8), "192.168.0." + std::to_string(20 + n / 8));
    const int limit = ethernetCommandLimit(model, firmware);
    switch (size) {
    case ConfigSize::Small: wordCommands(s, 0, nodes, 2, 0, 0, swaps); break;
    case ConfigSize::Typical: {
        wordCommands(s, 0, nodes, 9, 0, 0, swaps);
        // One node reports its state into the input area, past the commands' data.
        NodeEntry& node = s.store().ports[0].nodes[0];
        node.statusEnabled = "开启";
        node.statusAddress = "60";
        node.statusBit = "3";
        break;
    }
    default: bitCommands(s, 0, nodes, limit, 0, 0); break;
    }
    if (model == ModelChoice::Kvs600qt) {
        const int serialNodes = size == ConfigSize::Max ? kNodeLimit : 2;
        for (int n = 0; n < serialNodes; ++n)
            putNode(s, 1, std::to_string(1 + n));
        if (size == ConfigSize::Max)
            bitCommands(s, 1, serialNodes, 48, 16, 16);
        else
            wordCommands(s, 1, serialNodes, size == ConfigSize::Small ? 2 : 6, 100, 100, swaps);
    }
    return s;
}

}  // namespace tk880::test
