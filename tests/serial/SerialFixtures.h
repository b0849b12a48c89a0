#pragma once
// Shared pieces of the serial tests: byte strings written as hex, a prompter that records what
// it shows and answers from a script, and stores for each serially configured DeviceType.

#include "model/Prompter.h"
#include "model/State.h"

#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace tk880::test {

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

class RecordingPrompter : public Prompter {
public:
    void inform(const std::string& text, const std::string&, PromptIcon) override { shown.push_back(text); }
    bool askYesNo(const std::string& text, const std::string&, PromptIcon) override
    {
        shown.push_back(text);
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    bool askOkCancel(const std::string& text, const std::string& c, PromptIcon i) override
    {
        return askYesNo(text, c, i);
    }

    std::vector<std::string> shown;
    std::deque<bool> answers;
};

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
    void setStatus(const std::string& a, const std::string& b) override { events.push_back("status " + a + "|" + b); }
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
