#pragma once
// Shared helpers of the Ethernet image tests: a scripted prompter and a few store builders.

#include "model/ChoiceFields.h"
#include "ethernet/EthernetProtocol.h"

#include "model/ConfigStore.h"
#include "model/ModelState.h"
#include "model/Prompter.h"
#include "model/State.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tk880::test {

// Records every text shown and answers questions from a script. A question without a scripted
// answer fails the test.
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        enum Kind { Inform, YesNo, OkCancel } kind;
        std::string text;
    };

    explicit ScriptedPrompter(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}

    void inform(const std::string& text, const std::string&, PromptIcon) override
    {
        shown.push_back({Shown::Inform, text});
    }
    bool askYesNo(const std::string& text, const std::string&, PromptIcon) override
    {
        shown.push_back({Shown::YesNo, text});
        return next(text);
    }
    bool askOkCancel(const std::string& text, const std::string&, PromptIcon) override
    {
        shown.push_back({Shown::OkCancel, text});
        return next(text);
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Shown& s : shown)
            out.push_back(s.text);
        return out;
    }

    std::vector<Shown> shown;

private:
    bool next(const std::string& text)
    {
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const bool answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::deque<bool> answers_;
};

// A run that picked `choice` at start-up, with the store reset to its defaults. The conflict check
// counts as done so the KV-610QT question stays out of tests that are not about it.
inline std::unique_ptr<State> makeState(ModelChoice choice)
{
    auto state = std::make_unique<State>();
    chooseModel(state->model, state->flags, choice);
    state->store().reset(state->model, state->flags);
    state->flags.conflictChecked = true;
    return state;
}

inline NodeEntry& addNode(CONFIG& port, const std::string& address, const std::string& serverIp = {})
{
    NodeEntry& node = port.nodes[static_cast<size_t>(port.nodeCount++)];
    node.address = address;
    node.serverIp = serverIp;
    return node;
}

inline CommandEntry& addCommand(CONFIG& port, int nodeNumber, const std::string& functionCode,
                                const std::string& dataCount, const std::string& mapAddress)
{
    CommandEntry& command = port.commands[static_cast<size_t>(port.commandCount++)];
    const NodeEntry& node = port.nodes[static_cast<size_t>(nodeNumber - 1)];
    command.nodeNumber = nodeNumber;
    command.nodeAddress = node.address;
    command.nodeIp = node.serverIp.empty() ? "0" : node.serverIp;
    command.functionCode = functionCode;
    command.dataCount = dataCount;
    command.mapAddress = mapAddress;
    return command;
}

inline uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 |
           b.at(at + 3);
}

inline uint16_t be16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1));
}

inline void putBe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline void putBe16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b.at(at) = static_cast<uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<uint8_t>(v);
}

}  // namespace tk880::test
