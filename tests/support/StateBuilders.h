#pragma once
// Builders of small configurations for the tests: a run in a given mode with the store reset as
// start-up leaves it, and nodes and commands put straight into the store.

#include "model/ConfigStore.h"
#include "model/ModelState.h"
#include "model/State.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace tk880::test {

// A run with the model chosen and the store reset, as after start-up.
inline State freshState(ModelChoice choice)
{
    State s;
    chooseModel(s.model, s.flags, choice);
    s.store().reset(s.model, s.flags);
    return s;
}

// A run of a serial device type (0..3) with the store reset.
inline State serialState(int deviceType)
{
    State s;
    s.model.deviceType = deviceType;
    s.store().reset(s.model, s.flags);
    return s;
}

// The modes of the editor tests: the serial device types, or a model applied to the model state.
enum class Mode { Type0, Type1, Type2, Type3, Kv610qt, Kvs600qt, Kvs600en };

inline State makeState(Mode mode)
{
    State state;
    switch (mode) {
    case Mode::Type0: state.model.deviceType = 0; break;
    case Mode::Type1: state.model.deviceType = 1; break;
    case Mode::Type2: state.model.deviceType = 2; break;
    case Mode::Type3: state.model.deviceType = 3; break;
    case Mode::Kv610qt: state.model.apply(ModelChoice::Kv610qt); break;
    case Mode::Kvs600qt: state.model.apply(ModelChoice::Kvs600qt); break;
    case Mode::Kvs600en: state.model.apply(ModelChoice::Kvs600en); break;
    }
    state.store().reset(state.model, state.flags);
    return state;
}

// A fresh run of `choice` ready for a download: the conflict check counts as done, so the
// KV-610QT question stays out of tests that are not about it.
inline std::unique_ptr<State> downloadState(ModelChoice choice)
{
    auto state = std::make_unique<State>(freshState(choice));
    state->flags.conflictChecked = true;
    return state;
}

// Appends a node with only its name and address set; returns its 1-based number.
inline int addNode(State& state, int port, const std::string& name, const std::string& address = "-1")
{
    CONFIG& c = state.store().ports[static_cast<size_t>(port)];
    NodeEntry& node = c.nodes[static_cast<size_t>(c.nodeCount)];
    node.name = name;
    node.address = address;
    return ++c.nodeCount;
}

// Appends a command of `node` with only its function code set; returns its 1-based number.
inline int addCommand(State& state, int port, int node, const std::string& functionCode)
{
    CONFIG& c = state.store().ports[static_cast<size_t>(port)];
    CommandEntry& command = c.commands[static_cast<size_t>(c.commandCount)];
    command.functionCode = functionCode;
    command.nodeNumber = node;
    return ++c.commandCount;
}

// Appends a node on `port` with its address and server address; returns the entry.
inline NodeEntry& addNode(CONFIG& port, const std::string& address, const std::string& serverIp = {})
{
    NodeEntry& node = port.nodes[static_cast<size_t>(port.nodeCount++)];
    node.address = address;
    node.serverIp = serverIp;
    return node;
}

// Appends a command of node `nodeNumber` on `port`, copying the node's addresses; returns the entry.
inline CommandEntry& addCommand(CONFIG& port, int nodeNumber, const std::string& functionCode,
                                const std::string& dataCount, const std::string& mapAddress)
{
    CommandEntry& command = port.commands[static_cast<size_t>(port.commandCount++)];
    const NodeEntry& node = port.nodes[static_cast<size_t>(nodeNumber - 1)];
    command.nodeNumber = nodeNumber;
    command.nodeAddress = node.address;
    command.nodeIp = node.serverIp.empty() ? "0" : node.serverIp;
    command.functionCode = functionCode;
    command.registerStart = "0";
    command.dataCount = dataCount;
    command.mapAddress = mapAddress;
    return command;
}

// Appends a default node with the name the program gives it and its status fields; returns its
// number.
inline int putNode(State& s, int port, std::string address, std::string serverIp = {}, bool status = false,
                   std::string statusAddress = {}, std::string statusBit = {})
{
    CONFIG& p = s.store().ports[static_cast<size_t>(port)];
    NodeEntry& n = p.nodes[static_cast<size_t>(p.nodeCount++)];
    n = defaultNodeEntry();
    n.address = std::move(address);
    n.serverIp = std::move(serverIp);
    n.name = n.address == "-1"                  ? "新节点"
             : port == 0 && !n.serverIp.empty() ? "节点-" + n.serverIp + "-" + n.address
                                                : "节点-" + n.address;
    n.statusEnabled = status ? "开启" : "关闭";
    n.statusAddress = std::move(statusAddress);
    n.statusBit = std::move(statusBit);
    return p.nodeCount;
}

// Appends a default command of `node` with its data fields; returns its number.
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
    c.registerStart = "0";  // a command the grid would let download names its register
    c.dataCount = std::move(dataCount);
    c.mapAddress = std::move(mapAddress);
    c.mapBit = std::move(mapBit);
    c.byteSwap = std::move(byteSwap);
    return p.commandCount;
}

}  // namespace tk880::test
