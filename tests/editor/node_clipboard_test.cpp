/*
 * Covers copying a node and pasting it, with its commands, into the same or another port. A copy
 * stores only a key taken from the node's label and the port, not the data; pasting searches that
 * port for the key and copies what it finds then, so changes made in between matter. The pasted
 * node goes to the end of the target port with address -1 and the new-node label, and its commands
 * are tied to its new number. Refusals and limits are reported through the prompter.
 */
#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "editor/NodeClipboard.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace test;

// Node numbers are one-based, hence the subtraction. The result refers to the name inside the
// store, so use it before that node is changed.
const std::string& label(const State& s, int port, int node)
{
    return s.store().ports[static_cast<size_t>(port)].nodes[static_cast<size_t>(node - 1)].name;
}

TEST(NodeClipboard, StartsEmptyAndCopiesByLabelKey)
{
    NodeClipboard clip;
    // Port -1 and key -1 are the empty state, which reset() also has to bring back.
    EXPECT_EQ(clip.key, "-1");
    EXPECT_EQ(clip.port, -1);
    EXPECT_FALSE(clip.valid);

    struct Case {
        const char* label;
        int port;
        bool isNode;
        const char* key;
        bool valid;
    };
    const Case cases[] = {
        {"节点-192.168.0.20-1", 0, true, "192.168.0.20-1", true},
        {"节点-3", 1, true, "3", true},
        {"节点-3", -1, true, "3", false},   // no port
        {"以太网", 0, false, "-1", false},  // not a node
        {"读保持寄存器", 0, false, "-1", false},
        {"节点-", 0, true, "", true},  // five bytes or fewer: empty key, number 0
    };
    // All cases share one clipboard, so each copy must overwrite what the previous one left; an
    // invalid copy after a valid one may not stay valid. The port is stored even when the copy is
    // refused.
    for (const Case& c : cases) {
        clip.copy(c.label, c.port, c.isNode);
        EXPECT_EQ(clip.key, c.key) << c.label;
        EXPECT_EQ(clip.valid, c.valid) << c.label;
        EXPECT_EQ(clip.port, c.port);
    }
    clip.reset();
    EXPECT_FALSE(clip.valid);
    EXPECT_EQ(clip.key, "-1");
}

TEST(NodeClipboard, EnableRules)
{
    // Only labels with the node prefix can be copied. A new node has no address in its label yet,
    // and so no key to find it by.
    EXPECT_TRUE(canCopyNode("节点-3"));
    EXPECT_TRUE(canCopyNode("节点-192.168.0.20-1"));
    EXPECT_FALSE(canCopyNode("新节点"));
    EXPECT_FALSE(canCopyNode("以太网"));
    EXPECT_FALSE(canCopyNode(""));
    NodeClipboard clip;
    EXPECT_FALSE(canPasteNode(clip, true));
    clip.copy("节点-3", 1, true);
    // Pasting needs both a valid copy and a true second argument; the checks around this one each
    // take one of them away.
    EXPECT_TRUE(canPasteNode(clip, true));
    EXPECT_FALSE(canPasteNode(clip, false));
}

TEST(NodeClipboard, PastesAnEthernetNodeWithItsCommands)
{
    State s = freshState(ModelChoice::Kv610qt);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    putNode(s, 0, "5", "192.168.0.9");
    // Deliberately not the first node, so a paste that mixed up number and index would copy the
    // wrong one.
    const int src = putNode(s, 0, "1", "192.168.0.20", true, "1a", "6");
    putCommand(s, 0, 1, "3", "99");
    putCommand(s, 0, src, "3", "10", "20", "0");
    putCommand(s, 0, src, "15", "12", "4003", "2");
    // Values set by hand in fields that putCommand was not given, so the comparison below can tell
    // a copied field from a default one.
    s.store().ports[0].commands[1].registerStart = "100";
    s.store().ports[0].commands[1].checkType = "CRC";
    s.store().ports[0].commands[1].byteCount = "20";
    s.store().ports[0].commands[2].scanMode = "慢速扫描";
    // A command of another node with the same address but another server IP is not copied.
    putNode(s, 0, "1", "192.168.0.30");
    putCommand(s, 0, 3, "4", "7");

    NodeClipboard clip;
    clip.copy(label(s, 0, src), 0, true);
    ASSERT_TRUE(clip.valid);
    // Cleared after the setup, so the flag seen at the end comes from the paste.
    s.flags.modified = false;
    const PasteResult r = pasteNode(s, clip, 0, prompter);

    const CONFIG& p = s.store().ports[0];
    ASSERT_EQ(r.node, 4);
    // Four commands exist already, so the copies of commands 2 and 3 become 5 and 6.
    EXPECT_EQ(r.commands, (std::vector<int>{5, 6}));
    const NodeEntry& n = p.nodes[3];
    // Name, address and server IP start afresh, while the three status settings come from the
    // source.
    EXPECT_EQ(n.name, "新节点");
    EXPECT_EQ(n.address, "-1");
    EXPECT_EQ(n.serverIp, "");
    EXPECT_EQ(n.statusEnabled, "开启");
    EXPECT_EQ(n.statusAddress, "1a");
    EXPECT_EQ(n.statusBit, "6");
    ASSERT_EQ(p.commandCount, 6);
    for (int j = 4; j < 6; ++j) {
        const CommandEntry& c = p.commands[static_cast<size_t>(j)];
        // Index 4 is compared with 1 and index 5 with 2, the two commands of the source node.
        const CommandEntry& from = p.commands[static_cast<size_t>(j - 3)];
        EXPECT_EQ(c.nodeNumber, 4);
        EXPECT_EQ(c.nodeAddress, "-1");
        EXPECT_EQ(c.nodeIp, "");
        EXPECT_EQ(c.functionCode, from.functionCode);
        EXPECT_EQ(c.registerStart, from.registerStart);
        EXPECT_EQ(c.dataCount, from.dataCount);
        EXPECT_EQ(c.mapAddress, from.mapAddress);
        EXPECT_EQ(c.mapBit, from.mapBit);
        EXPECT_EQ(c.byteCount, from.byteCount);
        EXPECT_EQ(c.byteSwap, from.byteSwap);
        EXPECT_EQ(c.scanMode, from.scanMode);
        EXPECT_EQ(c.checkType, from.checkType);
    }
    EXPECT_TRUE(s.flags.modified);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(NodeClipboard, PastesASerialNodeWithItsServerIpText)
{
    State s = freshState(ModelChoice::Kvs600qt);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    // An IP text on a serial node is unusual but must survive the paste, in contrast to the
    // Ethernet case, where the copy's server IP is emptied.
    putNode(s, 1, "3", "1.2.3.4", true, "2", "1");
    putCommand(s, 1, 1, "1", "8", "5", "3");
    putNode(s, 1, "4");

    NodeClipboard clip;
    clip.copy(label(s, 1, 1), 1, true);
    // The label of a serial node shows the address alone, so the IP is not part of the key.
    EXPECT_EQ(clip.key, "3");
    const PasteResult r = pasteNode(s, clip, 1, prompter);
    ASSERT_EQ(r.node, 3);
    const CONFIG& p = s.store().ports[1];
    EXPECT_EQ(p.nodes[2].serverIp, "1.2.3.4");
    EXPECT_EQ(p.nodes[2].statusAddress, "2");
    ASSERT_EQ(p.commandCount, 2);
    EXPECT_EQ(p.commands[1].nodeNumber, 3);
    EXPECT_EQ(p.commands[1].mapBit, "3");
}

TEST(NodeClipboard, PastesAPortZeroSerialNodeWithoutServerIp)
{
    // A serial subnet's nodes carry no server IP; their key is the address alone.
    State s = serialState(0);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    putNode(s, 0, "3", "", true, "0", "2");
    putCommand(s, 0, 1, "3", "4");
    NodeClipboard clip;
    clip.copy(label(s, 0, 1), 0, true);
    const PasteResult r = pasteNode(s, clip, 0, prompter);
    ASSERT_EQ(r.node, 2);
    // The source's single command was number 1, so its copy is number 2 on the same port.
    EXPECT_EQ(r.commands, std::vector<int>{2});
    EXPECT_EQ(s.store().ports[0].nodes[1].statusBit, "2");
}

TEST(NodeClipboard, PasteIntoAnotherPortTakesTheCopiedCommands)
{
    State s = freshState(ModelChoice::Kvs600qt);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    putNode(s, 0, "1", "192.168.0.20");
    putCommand(s, 0, 1, "16", "3");
    putNode(s, 1, "8");
    NodeClipboard clip;
    clip.copy(label(s, 0, 1), 0, true);
    // The node and its commands are read from the copied port, 0, and written to port 1. There the
    // command is the first one, and port 0 keeps its own.
    const PasteResult r = pasteNode(s, clip, 1, prompter);
    ASSERT_EQ(r.node, 2);
    ASSERT_EQ(s.store().ports[1].commandCount, 1);
    EXPECT_EQ(s.store().ports[1].commands[0].functionCode, "16");
    EXPECT_EQ(s.store().ports[1].commands[0].nodeNumber, 2);
    EXPECT_EQ(s.store().ports[0].commandCount, 1);
}

TEST(NodeClipboard, StopsAtTheCommandLimit)
{
    State s = freshState(ModelChoice::Kv610qt);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    const int src = putNode(s, 0, "1", "192.168.0.20");
    for (int i = 0; i < 10; ++i)
        putCommand(s, 0, src, "3", std::to_string(i + 1));
    // Filling up under another node brings the port to 125 commands while the source still has
    // ten, which leaves room for three.
    const int other = putNode(s, 0, "2", "192.168.0.20");
    while (s.store().ports[0].commandCount < 125)
        putCommand(s, 0, other, "4", "1");

    NodeClipboard clip;
    clip.copy(label(s, 0, src), 0, true);
    const PasteResult r = pasteNode(s, clip, 0, prompter);
    ASSERT_EQ(r.node, 3);
    // The paste is not undone at the limit: the node and the first three commands stay, the rest
    // are dropped, and the prompter shows the message once.
    EXPECT_EQ(r.commands, (std::vector<int>{126, 127, 128}));
    EXPECT_EQ(s.store().ports[0].commandCount, 128);
    // The last free slot holds the third source command, so the copies are made in source order.
    EXPECT_EQ(s.store().ports[0].commands[127].dataCount, "3");
    EXPECT_EQ(prompter.shown, std::vector<std::string>{"命令数超限!"});
}

TEST(NodeClipboard, ARenamedSourceGivesAnEmptyNode)
{
    State s = freshState(ModelChoice::Kv610qt);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    putNode(s, 0, "1", "192.168.0.20", true, "3", "3");
    putCommand(s, 0, 1, "3", "2");
    NodeClipboard clip;
    clip.copy(label(s, 0, 1), 0, true);
    // IP and label change together, as the key copied before then matches neither of them.
    s.store().ports[0].nodes[0].serverIp = "192.168.0.21";
    s.store().ports[0].nodes[0].name = "节点-192.168.0.21-1";

    const PasteResult r = pasteNode(s, clip, 0, prompter);
    ASSERT_EQ(r.node, 2);
    // The clipboard is still valid, so a node is added, but with no source found it keeps the
    // defaults, including its status settings.
    EXPECT_TRUE(r.commands.empty());
    EXPECT_EQ(s.store().ports[0].nodes[1], defaultNodeEntry());
    EXPECT_EQ(s.store().ports[0].commandCount, 1);
}

TEST(NodeClipboard, AFullPortRefusesThePaste)
{
    State s = freshState(ModelChoice::Kv610qt);
    ScriptedPrompter prompter{Unscripted::AnswerNo};
    putNode(s, 0, "1", "192.168.0.20");
    for (int i = 2; i <= kNodeLimit; ++i)
        putNode(s, 0, std::to_string(i), "192.168.0.20");
    NodeClipboard clip;
    clip.copy(label(s, 0, 1), 0, true);
    // A copy of the whole store, so the comparison covers commands and the other port as well as
    // the nodes.
    const ConfigStore before = s.store();
    const PasteResult r = pasteNode(s, clip, 0, prompter);
    EXPECT_EQ(r.node, std::nullopt);
    EXPECT_TRUE(s.store() == before);
    EXPECT_EQ(prompter.shown, std::vector<std::string>{"节点数超限!"});
}

}  // namespace
}  // namespace tk880
