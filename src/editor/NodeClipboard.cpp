/*
 * Copying stores only a key and a port, and the node is looked up when it is pasted, so the paste
 * takes the settings and commands the source has at that moment. pasteNode first adds a default
 * node through addNode, then fills in the status settings, then appends the matching commands. The
 * new node stays even if the source is not found, so callers have to look at the node and the
 * command list separately.
 */
#include "NodeClipboard.h"

#include "NodeOperations.h"

#include "model/ConfigStore.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/TextNumber.h"
#include "model/Utf8.h"

namespace tk880 {

namespace {

// The label without its first five bytes as the gateway's code page counts them (one for ASCII,
// two for a Chinese character): "节点-" for every node label the program makes.
std::string keyOfLabel(std::string_view label)
{
    if (label.substr(0, kNodeLabelPrefix.size()) == kNodeLabelPrefix)
        return std::string(label.substr(kNodeLabelPrefix.size()));
    // For other labels whole characters are skipped until five code page bytes are reached: in
    // "设备12" the two Chinese characters count 4 and "1" makes 5, leaving "2". A label used up
    // before that gives an empty key.
    size_t pos = 0;
    int gbkBytes = 0;
    while (pos < label.size() && gbkBytes < 5) {
        const unsigned char lead = static_cast<unsigned char>(label[pos]);
        gbkBytes += lead < 0x80 ? 1 : 2;
        pos += utf8SequenceLength(lead);
    }
    return pos < label.size() ? std::string(label.substr(pos)) : std::string();
}

}  // namespace

void NodeClipboard::copy(std::string_view label, int itemPort, bool isNode)
{
    port = itemPort;
    key = isNode ? keyOfLabel(label) : "-1";
    // An item that is not a node gets the key "-1", the same as an empty clipboard, and a port of
    // -1 rules the copy out as well.
    valid = leadingDecimal(key) >= 0 && port >= 0;
}

bool canCopyNode(std::string_view label)
{
    return label.substr(0, std::string_view("节").size()) == "节";
}

bool canPasteNode(const NodeClipboard& clipboard, bool selectedIsNode)
{
    return clipboard.valid && selectedIsNode;
}

std::string nodeKey(int port, std::string_view address, std::string_view serverIp)
{
    if (port == 0 && !serverIp.empty())
        return std::string(serverIp) + "-" + std::string(address);
    return std::string(address);
}

PasteResult pasteNode(State& state, const NodeClipboard& clipboard, int targetPort, Prompter& prompter)
{
    PasteResult result;
    result.node = addNode(state, targetPort, prompter);
    // addNode has already refused a bad targetPort or a full port, so past this check targetPort
    // can be used as an index.
    if (!result.node || !clipboard.valid || clipboard.port < 0 || clipboard.port >= kPortCount)
        return result;

    CONFIG& source = state.store().ports[static_cast<size_t>(clipboard.port)];
    CONFIG& target = state.store().ports[static_cast<size_t>(targetPort)];
    // Counted after addNode, so within one port the new node is included: 3 nodes before the paste
    // give 4 here, and only the first 3 are searched.
    const int sourceNodes = source.nodesInUse();
    // A node the paste itself just added cannot be the source.
    const int searched = &source == &target ? sourceNodes - 1 : sourceNodes;
    const NodeEntry* from = nullptr;
    // The search stops at the first match, so of several nodes with the same key the one in the
    // lowest slot is taken.
    for (int i = 0; i < searched && !from; ++i) {
        const NodeEntry& n = source.nodes[static_cast<size_t>(i)];
        if (nodeKey(clipboard.port, n.address, n.serverIp) == clipboard.key)
            from = &n;
    }
    if (!from)
        return result;

    NodeEntry& to = target.nodes[static_cast<size_t>(*result.node - 1)];
    to.statusEnabled = from->statusEnabled;
    to.statusAddress = from->statusAddress;
    to.statusBit = from->statusBit;
    if (clipboard.port != 0)
        to.serverIp = from->serverIp;

    const NodeEntry sourceNode = *from;  // the target table may be the source table
    // On port 0 nodes behind different servers can share an address, so a command must match the
    // server IP too. Without a server IP the address alone decides.
    const bool matchIp = clipboard.port == 0 && !sourceNode.serverIp.empty();
    // Fixed before the loop, so that commands appended to the same port are not visited as sources
    // in turn.
    const int sourceCommands = source.commandsInUse();
    for (int j = 0; j < sourceCommands; ++j) {
        const CommandEntry c = source.commands[static_cast<size_t>(j)];
        if (c.nodeAddress != sourceNode.address || (matchIp && c.nodeIp != sourceNode.serverIp))
            continue;
        if (target.commandCount >= kCommandLimit) {
            prompter.inform(std::string(kTooManyCommands));
            break;
        }
        target.commandCount = target.commandsInUse() + 1;
        CommandEntry& n = target.commands[static_cast<size_t>(target.commandCount - 1)];
        n.functionCode = c.functionCode;
        n.registerStart = c.registerStart;
        n.dataCount = c.dataCount;
        n.mapAddress = c.mapAddress;
        n.mapBit = c.mapBit;
        n.byteCount = c.byteCount;
        n.byteSwap = c.byteSwap;
        n.scanMode = c.scanMode;
        n.checkType = c.checkType;
        // Number and address come from the new node, not from the source, which ties the copy to
        // the node it was pasted under.
        n.nodeNumber = *result.node;
        n.nodeAddress = to.address;
        // Filled when the new node's server IP is committed.
        n.nodeIp.clear();
        result.commands.push_back(target.commandCount);
    }
    return result;
}

}  // namespace tk880
