#pragma once
// Shared pieces of the serial tests: byte strings written as hex, a progress that records its
// calls, and stores for each serially configured DeviceType.

#include "support/ScriptedPrompter.h"

#include "model/State.h"

#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace tk880::test {

// A sequence's message without the line that tells what came back.
inline std::string stepMessage(const std::string& message)
{
    return message.substr(0, message.find('\n'));
}

// "01 00 01" -> {0x01, 0x00, 0x01}.
inline std::vector<uint8_t> hex(const std::string& text)
{
    std::istringstream in(text);
    std::vector<uint8_t> bytes;
    unsigned v = 0;
    while (in >> std::hex >> v)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

inline std::string hexText(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (uint8_t x : bytes) {
        std::snprintf(b, sizeof b, "%02x ", x);
        s += b;
    }
    if (!s.empty())
        s.pop_back();
    return s;
}

// A state in DeviceType `type` with the store reset to that mode's defaults.
inline void resetTo(State& state, int type)
{
    state.model = ModelState{};
    state.model.deviceType = type;
    state.store().reset(state.model, state.flags);
    state.store().fieldbus[FieldbusField::BusType] = type == 0 ? "DeviceNet" : "Profibus";
}

// A complete Modbus master on `port` with every field the frames carry set.
inline void makeMaster(CONFIG& c)
{
    c[Slot::Protocol] = "Modbus主站";
    c[Slot::MasterBaud] = "9600";
    c[Slot::MasterDataBits] = "8";
    c[Slot::MasterParity] = "偶校验";
    c[Slot::MasterStopBits] = "1";
    c[Slot::MasterTransferMode] = "RTU";
    c[Slot::MasterResponseTimeout] = "1000";
    c[Slot::MasterPollDelay] = "100";
    c[Slot::MasterOutputMode] = "连续输出";
    c[Slot::MasterPulseTime] = "-1";
    c[Slot::MasterScanRatio] = "3";
    c[Slot::GeneralInterface] = "RS485";
}

// Appends a node and one command of it.
inline void addCommand(CONFIG& c, const std::string& node, const std::string& function,
                       const std::string& start, const std::string& count, const std::string& map,
                       const std::string& bit = "0")
{
    bool known = false;
    for (int i = 0; i < c.nodeCount; ++i)
        known = known || c.nodes[static_cast<size_t>(i)].address == node;
    if (!known) {
        NodeEntry& n = c.nodes[static_cast<size_t>(c.nodeCount++)];
        n.address = node;
        n.name = "节点-" + node;
        // No status bit, so the nodes claim no memory of their own.
        n.statusEnabled = "关闭";
    }
    CommandEntry& e = c.commands[static_cast<size_t>(c.commandCount++)];
    e.nodeAddress = node;
    e.functionCode = function;
    e.registerStart = start;
    e.dataCount = count;
    e.mapAddress = map;
    e.mapBit = bit;
    e.scanMode = "快速扫描";
    e.byteSwap = "不交换";
}

}  // namespace tk880::test

#include "serial/SerialProgress.h"

namespace tk880::test {

// Records every progress call as one line of text.
class RecordingProgress : public serial::SerialProgress {
public:
    void setStatus(const std::string& a, const std::string& b) override
    {
        events.push_back("status " + a + "|" + b);
    }
    void hideMarks() override { events.push_back("hide marks"); }
    void nameSteps(const std::vector<std::string>& texts, bool subnets) override
    {
        std::string line = subnets ? "subnets" : "steps";
        for (const std::string& t : texts)
            line += " " + t;
        events.push_back(line);
    }
    void markDone(int index) override { events.push_back("done " + std::to_string(index)); }
    void hideLines(bool subnets) override { events.push_back(subnets ? "hide subnets" : "hide steps"); }

    std::vector<std::string> events;
};

}  // namespace tk880::test

namespace tk880::test {

// One configuration of each serially configured DeviceType that sends every kind of frame.
inline void deviceType0(State& s)
{
    resetTo(s, 0);
    FIELDBUS& f = s.store().fieldbus;
    f[FieldbusField::BusAddress] = "5";
    f[FieldbusField::BusBaud] = "250K";
    f[FieldbusField::InputBytes] = "64";
    f[FieldbusField::OutputBytes] = "112";
    CONFIG& c = s.store().ports[0];
    makeMaster(c);
    addCommand(c, "5", "3", "100", "10", "1a", "0");
    addCommand(c, "7", "16", "300", "2", "4000", "3");
    c.commands[1].scanMode = "慢速扫描";
    c.commands[1].byteSwap = "二字节交换";
}

inline void makeSlave(CONFIG& c)
{
    c[Slot::Protocol] = "Modbus从站";
    c[Slot::SlaveBaud] = "19200";
    c[Slot::SlaveDataBits] = "7";
    c[Slot::SlaveParity] = "奇校验";
    c[Slot::SlaveStopBits] = "2";
    c[Slot::SlaveAddress] = "17";
    c[Slot::SlaveTransferMode] = "ASCII";
    // A slave keeps its table, but none of it is sent.
    addCommand(c, "9", "3", "0", "1", "0");
}

inline void deviceType1(State& s)
{
    resetTo(s, 1);
    s.store().fieldbus[FieldbusField::InputBytes] = "48";
    s.store().fieldbus[FieldbusField::OutputBytes] = "48";
    makeSlave(s.store().ports[0]);
}

inline void deviceType3(State& s)
{
    resetTo(s, 3);
    s.store().fieldbus[FieldbusField::InputBytes] = "112";
    s.store().fieldbus[FieldbusField::OutputBytes] = "112";
    CONFIG& c = s.store().ports[0];
    c[Slot::FieldbusExtraOption] = "开启";
    c[Slot::Protocol] = "通用模式";
    c[Slot::GeneralBaud] = "115200";
    c[Slot::GeneralDataBits] = "8";
    c[Slot::GeneralParity] = "无";
    c[Slot::GeneralStopBits] = "1";
    c[Slot::GeneralFrameEnd] = "字符个数";
    c[Slot::GeneralFrameTimeout] = "500";
    c[Slot::GeneralFrameLength] = "20";
    c[Slot::GeneralOption1] = "开启";
    c[Slot::GeneralOption1Value] = "258";
    c[Slot::GeneralOption2] = "关闭";
    c[Slot::GeneralInterface] = "RS232";
}

inline void deviceType2(State& s)
{
    resetTo(s, 2);
    ConfigStore& store = s.store();
    makeMaster(store.ports[0]);
    addCommand(store.ports[0], "5", "3", "100", "10", "1a", "0");
    makeSlave(store.ports[1]);
    CONFIG& custom = store.ports[2];
    custom[Slot::Protocol] = "自定义协议";
    custom[Slot::CustomBaud] = "38400";
    custom[Slot::CustomDataBits] = "8";
    custom[Slot::CustomParity] = "标记";
    custom[Slot::CustomStopBits] = "1";
    makeMaster(store.ports[3]);  // a master with no commands still clears its table
}

}  // namespace tk880::test
