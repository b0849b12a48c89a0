/*
 * Adds and deletes nodes and commands in a port's tables, which stay packed: entries in use fill
 * the first slots, and number n sits in slot n - 1. Adding takes the next slot. Deleting closes
 * the gap and returns a map from old to new numbers, with 0 for removed entries, so that a caller
 * can renumber what it holds. Commands refer to their node by number, so deleteNode has to rewrite
 * them too. Refused calls leave the store unchanged; successful ones mark the state as modified.
 */
#include "NodeOperations.h"

#include "model/CommandBytes.h"
#include "model/ConfigStore.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/StoreTexts.h"

#include <algorithm>
#include <string>

namespace tk880 {

namespace {

bool validPort(int port)
{
    return port >= 0 && port < kPortCount;
}

}  // namespace

std::optional<int> addNode(State& state, int port, Prompter& prompter)
{
    if (!validPort(port))
        return std::nullopt;
    CONFIG& p = state.store().ports[static_cast<size_t>(port)];
    // A full port is reported to the user, while an invalid port is refused silently.
    if (p.nodeCount >= kNodeLimit) {
        prompter.inform(std::string(kTooManyNodes));
        return std::nullopt;
    }
    p.nodeCount = p.nodesInUse() + 1;
    // A reused slot would otherwise carry the status mapping and server IP of a deleted node.
    p.nodes[static_cast<size_t>(p.nodeCount - 1)] = defaultNodeEntry();
    markModified(state);
    return p.nodeCount;
}

std::optional<int> addCommand(State& state, int port, int nodeNumber, std::string_view functionCode,
                              Prompter& prompter)
{
    if (!validPort(port))
        return std::nullopt;
    CONFIG& p = state.store().ports[static_cast<size_t>(port)];
    // A command needs an existing node, since its address and server IP are copied from there.
    if (nodeNumber < 1 || nodeNumber > p.nodesInUse())
        return std::nullopt;
    if (p.commandCount >= kCommandLimit) {
        prompter.inform(std::string(kTooManyCommands));
        return std::nullopt;
    }
    p.commandCount = p.commandsInUse() + 1;
    const NodeEntry& node = p.nodes[static_cast<size_t>(nodeNumber - 1)];
    CommandEntry& c = p.commands[static_cast<size_t>(p.commandCount - 1)];
    c.nodeNumber = nodeNumber;
    // Deleting leaves old contents in the slots past the count, so a reused slot has to be emptied
    // field by field.
    c.registerStart.clear();
    c.dataCount.clear();
    c.mapAddress.clear();
    c.mapBit.clear();
    c.byteCount.clear();
    // The command keeps its own copy of the node's address and server IP; pasteNode finds a node's
    // commands by these copies, not by nodeNumber.
    c.nodeAddress = node.address;
    c.nodeIp = node.serverIp;
    c.byteSwap = std::string(state.model.isProfibusSerialGateway() ? text::kWholeWord : text::kNoSwap);
    c.scanMode = std::string(text::kFastScan);
    c.functionCode = std::string(functionCode);
    // dataCount and the cleared mapBit go into followingByteCount, so both must be set before the
    // call. If it returns nothing, byteCount stays empty.
    if (functionCode == "5" || functionCode == "6") {
        c.dataCount = "1";
        // The single writes have their count from the start, so their byte count too.
        if (auto bytes = followingByteCount(c.functionCode, c.dataCount, c.mapBit))
            c.byteCount = std::to_string(*bytes);
    }
    // CheckType stays as the slot holds it.
    markModified(state);
    return p.commandCount;
}

Renumbering deleteNode(State& state, int port, int nodeNumber)
{
    Renumbering r;
    if (!validPort(port))
        return r;
    CONFIG& p = state.store().ports[static_cast<size_t>(port)];
    const int nodes = p.nodesInUse();
    const int commands = p.commandsInUse();
    // On refusal both maps stay empty and done is not set here, so check done before indexing
    // them.
    if (nodeNumber < 1 || nodeNumber > nodes)
        return r;

    // Index is the old number minus 1: deleting node 2 of 4 gives 1, 0, 2, 3.
    r.newNodeNumber.resize(static_cast<size_t>(nodes));
    for (int n = 1; n <= nodes; ++n)
        r.newNodeNumber[static_cast<size_t>(n - 1)] = n < nodeNumber ? n : n == nodeNumber ? 0 : n - 1;

    // Keep the other commands in order; slots past the new count keep what they held.
    r.newCommandNumber.assign(static_cast<size_t>(commands), 0);
    int kept = 0;
    // Compacts in place: kept never runs ahead of j, so no unread command is overwritten. With
    // commands on nodes 1, 2, 3 and node 2 deleted, the map becomes 1, 0, 2 and the last command
    // moves to slot 1 with nodeNumber 2.
    for (int j = 0; j < commands; ++j) {
        CommandEntry c = p.commands[static_cast<size_t>(j)];
        if (c.nodeNumber == nodeNumber)
            continue;
        if (c.nodeNumber > nodeNumber)
            --c.nodeNumber;
        p.commands[static_cast<size_t>(kept)] = std::move(c);
        r.newCommandNumber[static_cast<size_t>(j)] = ++kept;
    }
    p.commandCount = kept;

    // nodeNumber is also the slot of the following node, so the shift starts there and does
    // nothing when the last node is deleted. The vacated slot keeps its contents until addNode
    // resets it.
    for (int i = nodeNumber; i < nodes; ++i)
        p.nodes[static_cast<size_t>(i - 1)] = p.nodes[static_cast<size_t>(i)];
    p.nodeCount = nodes - 1;
    markModified(state);
    r.done = true;
    return r;
}

Renumbering deleteCommand(State& state, int port, int commandNumber)
{
    Renumbering r;
    if (!validPort(port))
        return r;
    CONFIG& p = state.store().ports[static_cast<size_t>(port)];
    const int commands = p.commandsInUse();
    if (commandNumber < 1 || commandNumber > commands)
        return r;
    // Deleting command 1 of 3 gives 0, 1, 2.
    r.newCommandNumber.resize(static_cast<size_t>(commands));
    for (int n = 1; n <= commands; ++n)
        r.newCommandNumber[static_cast<size_t>(n - 1)] = n < commandNumber    ? n
                                                         : n == commandNumber ? 0
                                                                              : n - 1;
    // Nodes do not move here, but the identity map is still filled so that callers can treat both
    // kinds of deletion alike.
    const int nodes = p.nodesInUse();
    r.newNodeNumber.resize(static_cast<size_t>(nodes));
    for (int n = 1; n <= nodes; ++n)
        r.newNodeNumber[static_cast<size_t>(n - 1)] = n;

    // Moves each later command down one slot, keeping the order. The slot past the new count keeps
    // its old contents, including the check type that addCommand leaves in place on reuse.
    for (int i = commandNumber; i < commands; ++i)
        p.commands[static_cast<size_t>(i - 1)] = p.commands[static_cast<size_t>(i)];
    p.commandCount = commands - 1;
    markModified(state);
    r.done = true;
    return r;
}

}  // namespace tk880
