#pragma once
// Shared by the tests of the node operations, the layout and the conflict check: a prompter that
// answers from a script and records every text, and builders for small configurations.

#include "model/ConfigStore.h"
#include "model/ModelState.h"
#include "model/Prompter.h"
#include "model/State.h"

#include <deque>
#include <string>
#include <vector>

namespace tk880::opstest {

class ScriptPrompter : public Prompter {
public:
    std::vector<std::string> shown;  // every text, in order
    std::deque<bool> answers;        // for askYesNo / askOkCancel; No when empty

    void inform(const std::string& text, const std::string&, PromptIcon) override { shown.push_back(text); }
    bool askYesNo(const std::string& text, const std::string&, PromptIcon) override { return answer(text); }
    bool askOkCancel(const std::string& text, const std::string&, PromptIcon) override { return answer(text); }

private:
    bool answer(const std::string& text)
    {
        shown.push_back(text);
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

// A fresh run with the model chosen and the store reset, as after start-up.
inline State freshState(ModelChoice choice)
{
    State s;
    chooseModel(s.model, s.flags, choice);
    s.store().reset(s.model, s.flags);
    return s;
}

inline State serialState(int deviceType)
{
    State s;
    s.model.deviceType = deviceType;
    s.store().reset(s.model, s.flags);
    return s;
}

// Appends a node to a port directly in the store; returns its number.
inline int putNode(State& s, int port, std::string address, std::string serverIp = {},
                   bool status = false, std::string statusAddress = {}, std::string statusBit = {})
{
    CONFIG& p = s.store().ports[static_cast<size_t>(port)];
    NodeEntry& n = p.nodes[static_cast<size_t>(p.nodeCount++)];
    n = defaultNodeEntry();
    n.address = std::move(address);
    n.serverIp = std::move(serverIp);
    n.name = n.address == "-1" ? "新节点"
             : port == 0 && !n.serverIp.empty() ? "节点-" + n.serverIp + "-" + n.address
                                                : "节点-" + n.address;
    n.statusEnabled = status ? "开启" : "关闭";
    n.statusAddress = std::move(statusAddress);
    n.statusBit = std::move(statusBit);
    return p.nodeCount;
}

// Appends a command to a port directly in the store; returns its number.
inline int putCommand(State& s, int port, int node, std::string code, std::string dataCount,
                      std::string mapAddress = "0", std::string mapBit = "0", std::string byteSwap = "不交换")
{
    CONFIG& p = s.store().ports[static_cast<size_t>(port)];
    CommandEntry& c = p.commands[static_cast<size_t>(p.commandCount++)];
    c = defaultCommandEntry();
    c.nodeNumber = node;
    c.nodeAddress = p.nodes[static_cast<size_t>(node - 1)].address;
    c.nodeIp = p.nodes[static_cast<size_t>(node - 1)].serverIp;
    c.functionCode = std::move(code);
    c.dataCount = std::move(dataCount);
    c.mapAddress = std::move(mapAddress);
    c.mapBit = std::move(mapBit);
    c.byteSwap = std::move(byteSwap);
    return p.commandCount;
}

}  // namespace tk880::opstest
