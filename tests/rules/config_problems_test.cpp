/*
 * Builds small configurations in memory, runs findConfigProblems on them and compares the list it
 * returns. Most tests go through summary, which flattens each problem to a single line, so a
 * comparison fixes the kind, the place and the order together. The larger table starts from
 * cleanKv610qt and breaks one thing at a time; the other tests build the state a rule needs on a
 * particular model or serial DeviceType. Message texts and place names are compared separately,
 * since summary leaves them out.
 */
#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "editor/RowTables.h"
#include "model/CommandRecord.h"
#include "model/ConfigStore.h"
#include "model/FieldText.h"
#include "rules/ConfigProblems.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tk880 {
namespace {

using namespace test;

// "kind port/node/command field" of each problem, to compare lists in one line.
std::vector<std::string> summary(const State& s)
{
    // Port numbers count from 0, node and command numbers from 1. A 0 for node or command means
    // the problem belongs to the level above, so "0/1/0" is the first node of port 0 itself and
    // "0/0/0" is a setting of that port. Fieldbus problems carry port -1.
    std::vector<std::string> out;
    // No firmware is passed here, so image-layout problems of every layout of the model would show
    // up in the list too.
    for (const ConfigProblem& p : findConfigProblems(s))
        out.push_back(p.kind + " " + std::to_string(p.port) + "/" + std::to_string(p.node) + "/" +
                      std::to_string(p.command) + " " + p.field);
    return out;
}

// A KV-610QT project the editor and a download take as it is.
State cleanKv610qt()
{
    // The items lie edge to edge, which is why small changes in the tests below cause conflicts.
    // The node's status bit sits in byte 0. Ten registers from 2 fill bytes 2 to 21, and the seven
    // coils follow at 16H, which is byte 22. The write of four registers fills 4000H to 4007H in
    // the other area.
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1", "10.0.0.2", true, "0", "0");
    putCommand(s, 0, 1, "3", "10", "2");
    putCommand(s, 0, 1, "1", "7", "16", "0");
    putCommand(s, 0, 1, "16", "4", "4000");
    return s;
}

// Guards the base of the other tests: if a fresh or clean state had a finding of its own, it would
// turn up in their expected lists as well.
TEST(ConfigProblems, ACleanProjectHasNone)
{
    EXPECT_TRUE(summary(cleanKv610qt()).empty());
    for (const ModelChoice m : {ModelChoice::Kv610qt, ModelChoice::Kvs600qt, ModelChoice::Kvs600en})
        EXPECT_TRUE(summary(freshState(m)).empty());
    // DeviceType 0 gets a bus address before it is compared; the other three types are taken just
    // as serialState makes them.
    for (int type = 0; type <= 3; ++type) {
        State s = serialState(type);
        if (type == 0)
            s.store().fieldbus[FieldbusField::BusAddress] = "3";
        EXPECT_TRUE(summary(s).empty()) << "DeviceType " << type;
    }
}

// One broken value at a time: the problem it gives, on which item and field.
TEST(ConfigProblems, EachBrokenValueIsNamedWithItsPlace)
{
    // breakIt is a plain function pointer, so the lambdas in the table cannot capture anything and
    // must reach all they change through the State argument.
    struct Case {
        const char* what;
        void (*breakIt)(State&);
        std::vector<std::string> expected;
    };
    // One broken value can give several findings, listed in the order findConfigProblems returns
    // them. For example, 123 registers take 246 bytes; from address 2 they end at 248, past the
    // 244 byte area, and they run over command 2 at byte 22. That gives the count itself, the
    // download range, and a conflict on each of the two commands.
    const Case cases[] = {
        {"unset node address",
         [](State& s) { s.store().ports[0].nodes[0].address = "-1"; },
         {"empty-node-address 0/1/0 Address"}},
        {"node address 0",
         [](State& s) { s.store().ports[0].nodes[0].address = "0"; },
         {"out-of-range 0/1/0 Address"}},
        {"no server IP",
         [](State& s) { s.store().ports[0].nodes[0].serverIp.clear(); },
         {"empty-server-ip 0/1/0 ServerIp"}},
        {"server IP 1.2.3",
         [](State& s) { s.store().ports[0].nodes[0].serverIp = "1.2.3"; },
         {"out-of-range 0/1/0 ServerIp"}},
        {"status bit 8",
         [](State& s) { s.store().ports[0].nodes[0].statusBit = "8"; },
         {"out-of-range 0/1/0 StatusBit"}},
        // The conflict check reads a missing or broken address as 0, over the status bit there.
        {"no mapping address",
         [](State& s) { s.store().ports[0].commands[1].mapAddress.clear(); },
         {"empty-map-address 0/1/2 MapAddress", "conflict 0/1/0 StatusAddress", "conflict 0/1/2 MapAddress"}},
        {"mapping 0x1a",
         [](State& s) { s.store().ports[0].commands[1].mapAddress = "0x1a"; },
         {"out-of-range 0/1/2 MapAddress", "conflict 0/1/0 StatusAddress", "conflict 0/1/2 MapAddress"}},
        {"read mapped at 200",
         [](State& s) { s.store().ports[0].commands[1].mapAddress = "200"; },
         {"outside-window 0/1/2 MapAddress", "download-range 0/1/2 MapAddress"}},
        // 8 coils take 2 bytes in a download: from f3 they end at 245.
        {"coils ending at 245",
         [](State& s) {
             // f3 is 243 and the area holds 244 bytes. Seven coils would count as 1 byte and still
             // fit, so the eighth coil is what tips it over. Only the download-range finding is
             // expected, because the conflict check's own window does not object here.
             s.store().ports[0].commands[1].mapAddress = "f3";
             s.store().ports[0].commands[1].dataCount = "8";
         },
         {"download-range 0/1/2 MapAddress"}},
        {"123 registers",
         [](State& s) { s.store().ports[0].commands[0].dataCount = "123"; },
         {"out-of-range 0/1/1 DataCount", "download-range 0/1/1 MapAddress", "conflict 0/1/1 MapAddress",
          "conflict 0/1/2 MapAddress"}},
        {"register start 0040001",
         [](State& s) { s.store().ports[0].commands[0].registerStart = "0040001"; },
         {"out-of-range 0/1/1 RegisterStart"}},
        {"mapping bit 9",
         [](State& s) { s.store().ports[0].commands[1].mapBit = "9"; },
         {"out-of-range 0/1/2 MapBit"}},
        // The conflict check reads "03" as a register read, which 4000 puts past the input area.
        {"function code 03",
         [](State& s) { s.store().ports[0].commands[2].functionCode = "03"; },
         {"out-of-range 0/1/3 FunctionCode", "outside-map 0/1/3 MapAddress"}},
        {"response timeout 100",
         [](State& s) { s.store().ports[0][Slot::TcpMasterResponseTimeout] = "100"; },
         {"out-of-range 0/0/0 TcpMasterResponseTimeout"}},
        {"IP 1.2.3.4.5",
         [](State& s) { s.store().ports[0][Slot::TcpMasterIp] = "1.2.3.4.5"; },
         {"out-of-range 0/0/0 TcpMasterIp"}},
        // Not typed while the address comes from DHCP, so not refused either.
        {"IP of a DHCP port",
         [](State& s) {
             s.store().ports[0][Slot::TcpMasterIpMode] = "DHCP";
             s.store().ports[0][Slot::TcpMasterIp] = "x";
         },
         {}},
        {"status past the input area",
         [](State& s) { s.store().ports[0].nodes[0].statusAddress = "4000"; },
         {"out-of-range 0/1/0 StatusAddress", "outside-map 0/1/0 StatusAddress"}},
        {"empty register start",
         [](State& s) { s.store().ports[0].commands[0].registerStart.clear(); },
         {"unset-value 0/1/1 RegisterStart"}},
        {"empty data count",
         [](State& s) { s.store().ports[0].commands[0].dataCount.clear(); },
         {"unset-value 0/1/1 DataCount"}},
        {"response timeout 0",
         [](State& s) { s.store().ports[0][Slot::TcpMasterResponseTimeout] = "0"; },
         {"out-of-range 0/0/0 TcpMasterResponseTimeout"}},
        {"scan ratio 0",
         [](State& s) { s.store().ports[0][Slot::TcpMasterScanRatio] = "0"; },
         {"out-of-range 0/0/0 TcpMasterScanRatio"}},
        // The image would carry 255.255.255.255 as the server.
        {"command without a server",
         [](State& s) { s.store().ports[0].commands[2].nodeIp.clear(); },
         {"out-of-range 0/1/3 NodeIp"}},
        {"command to server 0",
         [](State& s) { s.store().ports[0].commands[2].nodeIp = "0"; },
         {"out-of-range 0/1/3 NodeIp"}},
        {"coil read over the status bit",
         [](State& s) { s.store().ports[0].commands[1].mapAddress = "0"; },
         {"conflict 0/1/0 StatusAddress", "conflict 0/1/2 MapAddress"}},
    };
    // Each case starts from a new clean state, so the damage of one case cannot leak into the
    // next.
    for (const Case& c : cases) {
        State s = cleanKv610qt();
        c.breakIt(s);
        EXPECT_EQ(summary(s), c.expected) << c.what;
        // The user reads the grid's captions, never the store's field names.
        for (const ConfigProblem& p : findConfigProblems(s))
            EXPECT_EQ(p.message.find(p.field), std::string::npos) << c.what << ": " << p.message;
    }
}

TEST(ConfigProblems, NodesTheGridWouldTakeForTheSameOne)
{
    // On the Ethernet port a node is identified by address and server IP together, so nodes 1 and
    // 3 clash while node 2, with the same address on another server, does not. On the serial port
    // the address alone decides.
    State s = freshState(ModelChoice::Kvs600qt);
    putNode(s, 0, "1", "10.0.0.2");
    putNode(s, 0, "1", "10.0.0.3");  // another server: a different node
    putNode(s, 0, "1", "10.0.0.2");
    putNode(s, 1, "5");
    putNode(s, 1, "5");
    EXPECT_EQ(summary(s),
              (std::vector<std::string>{"duplicate-node 0/1/0 Address+ServerIp",
                                        "duplicate-node 0/3/0 Address+ServerIp",
                                        "duplicate-node 1/1/0 Address", "duplicate-node 1/2/0 Address"}));
    // Both nodes of a pair are reported, and each message points to the other one. Index 3 is the
    // second serial node, so its text names node 1.
    EXPECT_EQ(findConfigProblems(s)[3].message, "与节点1（节点-5）的节点地址重复");
}

TEST(ConfigProblems, AConflictNamesTheOtherClaimants)
{
    // Command 3 of the clean project writes 4000H to 4007H, and the added command 4 writes 4006H
    // to 4007H. The first shared address, 4006H, is the one the message gives.
    State s = cleanKv610qt();
    putCommand(s, 0, 1, "6", "1", "4006");  // over the last register of command 3
    const std::vector<ConfigProblem> problems = findConfigProblems(s);
    // Stops the test here if the count differs, since the lines below index into the list.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].command, 3);
    EXPECT_EQ(problems[0].message, "内存4006H同时被占用：以太网 / 节点-10.0.0.2-1 / 命令4 06 "
                                   "预置单个寄存器 映射地址4006H");
    // The same overlap is reported a second time from the side of command 4, with value holding
    // the mapping address as it is stored in the command.
    EXPECT_EQ(problems[1].command, 4);
    EXPECT_EQ(problems[1].node, 1);
    EXPECT_EQ(problems[1].value, "4006");
}

TEST(ConfigProblems, SerialPortsSubnetsAndTheEtherNetIpPort)
{
    // Port 1 is the serial port of this model. The finding on the port's own setting comes before
    // those on its nodes.
    State qt = freshState(ModelChoice::Kvs600qt);
    qt.store().ports[1][Slot::MasterScanRatio] = "0";
    qt.store().ports[1][Slot::MasterPulseTime] = "9999";  // not typed while the output mode is not pulse
    putNode(qt, 1, "-1");
    EXPECT_EQ(summary(qt), (std::vector<std::string>{"out-of-range 1/0/0 MasterScanRatio",
                                                     "empty-node-address 1/1/0 Address"}));

    // Port 0 of this model is checked through its own two size fields. "4" is a proper number and
    // is still refused, so the rule is narrower than a test for digits.
    State en = freshState(ModelChoice::Kvs600en);
    en.store().ports[0][Slot::EipInput102] = "4";
    en.store().ports[0][Slot::EipOutput121] = "2x";
    EXPECT_EQ(summary(en), (std::vector<std::string>{"out-of-range 0/0/0 EipInput102",
                                                     "out-of-range 0/0/0 EipOutput121"}));

    // Index 3 is the fourth subnet. The same text "-1" is judged by field: in the timeout it is
    // out of range, while in a command's data count or mapping address it means the value was not
    // set.
    State sub = serialState(2);
    sub.store().ports[3][Slot::Protocol] = "Modbus主站";
    sub.store().ports[3][Slot::MasterResponseTimeout] = "-1";
    putNode(sub, 3, "4");
    putCommand(sub, 3, 1, "3", "-1", "-1");
    EXPECT_EQ(summary(sub),
              (std::vector<std::string>{"out-of-range 3/0/0 MasterResponseTimeout",
                                        "unset-value 3/1/1 DataCount", "unset-value 3/1/1 MapAddress"}));

    // With 32 and 16 only the input size is refused on this type, so the two sizes are judged
    // separately. The problem has no port, hence the -1.
    State pb = serialState(1);
    pb.store().fieldbus[FieldbusField::InputBytes] = "32";
    pb.store().fieldbus[FieldbusField::OutputBytes] = "16";
    EXPECT_EQ(summary(pb), (std::vector<std::string>{"fieldbus -1/0/0 InputBytes"}));
}

TEST(ConfigProblems, TheImageLayoutOfTheFirmwareOrEveryLayoutWithoutOne)
{
    // The project has three commands already, so the loop adds 46 and ends at 49, one more than
    // the fixed image takes per port. ReadOnlyStart gets a letter as well. Each fault matters to
    // just one of the two layouts, which lets the test tell them apart.
    State kv = cleanKv610qt();
    for (int k = 3; k < 49; ++k)
        putCommand(kv, 0, 1, "3", "1", "0");
    kv.store().ports[0][Slot::ReadOnlyStart] = "12a";
    // The added commands all sit at address 0 and therefore conflict with one another. Keeping
    // only the image-layout kind removes that noise from the comparison.
    const auto layoutProblems = [&](const std::string& firmware) {
        std::vector<std::string> out;
        for (const ConfigProblem& p : findConfigProblems(kv, firmware))
            if (p.kind == "image-layout")
                out.push_back(p.field + ": " + p.message);
        return out;
    };
    // The download's own messages, named by the item and, without a firmware, by the layout.
    const std::string tooMany =
        "Commands: 该网关每个端口最多支持48条命令，以太网端口现有49条命令，请删减后重新下载!";
    const std::string digits =
        "ReadOnlyStart: 只读寄存器首地址（数据方向DP到以太网）: 请填写正确的地址!必须全为数字";
    // Firmware 1.3 reports only the command count and 2.0 only the digits. With an empty firmware
    // both layouts are tried, and each message gets a suffix saying which firmware it applies to.
    EXPECT_EQ(layoutProblems("1.3"), std::vector<std::string>{tooMany});
    EXPECT_EQ(layoutProblems("2.0"), std::vector<std::string>{digits});
    EXPECT_EQ(layoutProblems(""),
              (std::vector<std::string>{tooMany + "（固件1.x）", digits + "（固件2.0及以上）"}));

    // The KVS-600QT has only the fixed image, for both its ports.
    State qt = freshState(ModelChoice::Kvs600qt);
    // These 49 commands are laid side by side, two bytes each from 0 to 60H, so nothing overlaps
    // and the count is the only problem left.
    putNode(qt, 1, "3");
    for (int k = 0; k < 49; ++k)
        putCommand(qt, 1, 1, "3", "1", hexText(static_cast<uint64_t>(2 * k)));
    const std::vector<ConfigProblem> problems = findConfigProblems(qt);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].port, 1);
    // The problem is about the port as a whole, so its place is just the port's caption, without
    // node or command.
    EXPECT_EQ(problemPlace(qt, problems[0]), "串口");
}

TEST(ConfigProblems, MessagesNameCaptionsAndAddressesAsTheGridShowsThem)
{
    // Three faults on the fourth subnet: a timeout of -1 on the port, an unset data count, and an
    // emptied register start on the command.
    State sub = serialState(2);
    sub.store().ports[3][Slot::Protocol] = "Modbus主站";
    sub.store().ports[3][Slot::MasterResponseTimeout] = "-1";
    putNode(sub, 3, "4");
    putCommand(sub, 3, 1, "3", "-1", "2a");
    sub.store().ports[3].commands[0].registerStart.clear();
    std::vector<std::string> lines;
    for (const ConfigProblem& p : findConfigProblems(sub))
        lines.push_back(problemPlace(sub, p) + ": " + p.message);
    ASSERT_EQ(lines.size(), 3u);
    // Only the beginning is compared, because rfind with position 0 matches nowhere but at the
    // start. The rest of the timeout message stays open.
    EXPECT_EQ(lines[0].rfind("子网4: 响应等待时间", 0), 0u) << lines[0];
    // The place is a path of captions: subnet, node, then the command with its number, function
    // code and mapping address in the form the user typed it, here 2a followed by H.
    EXPECT_EQ(lines[1], "子网4 / 节点-4 / 命令1 03 读保持寄存器 映射地址2aH: 数据个数未填");
    EXPECT_EQ(lines[2], "子网4 / 节点-4 / 命令1 03 读保持寄存器 映射地址2aH: Modbus寄存器起始地址未填");

    // 160 and 112 bytes make 272, above the 240 this type takes in a download. The excess is
    // charged to the output size alone, so there is one problem and not two.
    State dn = serialState(0);
    dn.store().fieldbus[FieldbusField::BusAddress] = "3";
    dn.store().fieldbus[FieldbusField::InputBytes] = "160";
    dn.store().fieldbus[FieldbusField::OutputBytes] = "112";
    const std::vector<ConfigProblem> fieldbus = findConfigProblems(dn);
    ASSERT_EQ(fieldbus.size(), 1u);
    EXPECT_EQ(problemPlace(dn, fieldbus[0]), "现场总线");
    EXPECT_EQ(fieldbus[0].field, "OutputBytes");
}

// The record's refusals name a field by the command grid's caption.
TEST(ConfigProblems, RecordFieldCaptionsAreTheGridsCaptions)
{
    // The two tables are joined by field name: for each record field the grid row with the same
    // name is looked up, then the captions are compared. A caption changed in only one table fails
    // here.
    for (const RecordField& f : kCommandRecordFields) {
        const auto row = std::find_if(commandTable().begin(), commandTable().end(), [&](const CommandRow& r) {
            return CommandEntry::fieldName(static_cast<int>(r.field)) == f.name;
        });
        // Must stay an ASSERT: a record field without a grid row gives the end iterator, and the
        // next line dereferences it.
        ASSERT_NE(row, commandTable().end()) << f.name;
        EXPECT_EQ(f.caption, row->caption) << f.name;
    }
}

// A value the command's record on the link cannot hold is named with the download's own refusal.
TEST(ConfigProblems, AValueTheCommandRecordCannotCarry)
{
    // A register read with bit -1 on the serial port brings up only the record finding, so the
    // limit of the record is what catches this value and no other check repeats it.
    State qt = freshState(ModelChoice::Kvs600qt);
    putNode(qt, 1, "3");
    putCommand(qt, 1, 1, "3", "1", "0", "-1");  // the serial port's record has no unset bit
    const std::vector<ConfigProblem> problems = findConfigProblems(qt);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, "record");
    EXPECT_EQ(problems[0].field, "MapBit");
    EXPECT_EQ(problems[0].message,
              "串口命令1的内存映射位偏移量(0～7)“-1”超出配置报文能携带的范围，未下载配置");
}

// A serial gateway's fieldbus sizes travel as codes: a size without a code is refused, as is any
// size but its fixed map on the four-subnet gateway, which takes no fieldbus parameters.
TEST(ConfigProblems, SerialFieldbusSizesOnlyThoseTheLinkCarries)
{
    // Each entry holds the DeviceType, the input size, the output size and the expected findings.
    // For type 0 the sum counts: 160 and 64 make 224 and pass, 160 and 112 make 272 and do not.
    const std::tuple<int, const char*, const char*, std::vector<std::string>> cases[] = {
        {0, "160", "64", {}},
        // Carried, but more than the 240 bytes the download takes on this type.
        {0, "160", "112", {"fieldbus -1/0/0 OutputBytes"}},
        {0, "160", "128", {"fieldbus -1/0/0 OutputBytes"}},
        {1, "64", "64", {"fieldbus -1/0/0 InputBytes", "fieldbus -1/0/0 OutputBytes"}},
        {3, "48", "48", {}},
        {2, "224", "224", {}},
        {2, "64", "64", {"fieldbus -1/0/0 InputBytes", "fieldbus -1/0/0 OutputBytes"}},
    };
    for (const auto& [type, in, out, expected] : cases) {
        State s = serialState(type);
        s.store().fieldbus[FieldbusField::InputBytes] = in;
        s.store().fieldbus[FieldbusField::OutputBytes] = out;
        EXPECT_EQ(summary(s), expected) << type << " " << in << "/" << out;
    }
}

// The serial parameter block carries the poll delay and the pulse time in units of 10 ms: a
// finer value would come back rounded down.
TEST(ConfigProblems, SerialTimesOnlyInTheLinksTenMillisecondUnits)
{
    // 105 ms would travel as 10 units and come back as 100, and 255 ms would come back as 250.
    // Multiples of ten survive the round trip, so they are accepted.
    const std::tuple<const char*, const char*, std::vector<std::string>> cases[] = {
        {"100", "250", {}},
        {"105", "250", {"out-of-range 0/0/0 MasterPollDelay"}},
        {"100", "255", {"out-of-range 0/0/0 MasterPulseTime"}},
    };
    for (const auto& [pollDelay, pulseTime, expected] : cases) {
        State s = serialState(0);
        CONFIG& c = s.store().ports[0];
        c[Slot::Protocol] = "Modbus主站";
        // Pulse output has to be chosen, because the pulse time is not judged in another output
        // mode.
        c[Slot::MasterOutputMode] = "脉冲输出";
        c[Slot::MasterPollDelay] = pollDelay;
        c[Slot::MasterPulseTime] = pulseTime;
        EXPECT_EQ(summary(s), expected) << pollDelay << " " << pulseTime;
    }
}

}  // namespace
}  // namespace tk880
