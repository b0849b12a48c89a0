/*
 * Checks that comparing two configurations names each real difference once, in the words of the
 * project tree, and stays silent about mere spelling. The basic pattern is to build two equal
 * states, change one, and match the printed lines exactly, including their order. Comparison with
 * a gateway adds a step: forgetUncarried first strips from a state what the given link does not
 * transport, which imitates a download followed by an upload. The parameterised tests apply this
 * to every listed model and use the stripped stores to decide whether a change must be reported or
 * only marked as held in the project file.
 */
#include "compare/ConfigCompare.h"

#include "editor/ItemNames.h"
#include "editor/TreeLabels.h"
#include "model/ProjectFile.h"
#include "model/Slot.h"
#include "model/StoreTexts.h"
#include "model/UploadLimits.h"

#include "support/StateBuilders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace tk880 {
namespace {

using test::putCommand;
using test::putNode;

// A KV-610QT Modbus TCP master with two servers and three commands.
std::unique_ptr<State> ethernetBase()
{
    auto s = std::make_unique<State>(test::freshState(ModelChoice::Kv610qt));
    putNode(*s, 0, "3", "192.168.0.20");
    putNode(*s, 0, "5", "192.168.0.21");
    // Ten registers take 20 bytes, which is 14H, so the second command starts right behind the
    // first. Commands 1 and 2 belong to the first server, command 3 to the second; the expected
    // texts below rely on this numbering.
    putCommand(*s, 0, 1, "3", "10", "0");
    putCommand(*s, 0, 1, "3", "4", "14");
    putCommand(*s, 0, 2, "16", "2", "4000");
    return s;
}

// A DeviceType 0 subnet with one node and two commands.
std::unique_ptr<State> serialBase()
{
    auto s = std::make_unique<State>(test::serialState(0));
    // Serial nodes are given no IP address, so their labels end in the node address alone, as in
    // 节点-7.
    putNode(*s, 0, "7");
    putCommand(*s, 0, 1, "1", "8", "0");
    putCommand(*s, 0, 1, "5", "1", "4000");
    return s;
}

using Strings = std::vector<std::string>;

// Goes through a snapshot, so the result is independent: changing the copy leaves the source as it
// was.
State copyOf(const State& s)
{
    State c;
    c.restore(s.snapshot());
    return c;
}

std::vector<std::string> lines(const std::vector<Difference>& diffs)
{
    std::vector<std::string> out;
    for (const Difference& d : diffs)
        out.push_back(d.line());
    return out;
}

// `base` is called twice per case and must give equal states each time. `change` touches only the
// second one, so the expected lines read from the unchanged to the changed state.
struct PairCase {
    const char* name;
    std::function<std::unique_ptr<State>()> base;
    std::function<void(State&)> change;
    std::vector<std::string> expected;
};

// Ports count from 0 but commands from 1, as in the labels: number 2 is entry 1. Number 0 would
// wrap round to a huge index.
CommandEntry& command(State& s, int port, int number)
{
    return s.store().ports[static_cast<size_t>(port)].commands[static_cast<size_t>(number - 1)];
}

// Nodes count from 1 too, which matches the nodeNumber stored in their commands.
NodeEntry& node(State& s, int port, int number)
{
    return s.store().ports[static_cast<size_t>(port)].nodes[static_cast<size_t>(number - 1)];
}

class PairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairTest, NamesEachDifference)
{
    const PairCase& c = GetParam();
    const std::unique_ptr<State> a = c.base();
    const std::unique_ptr<State> b = c.base();
    c.change(*b);
    // Whole lists are compared, so an extra, missing or reordered line fails as well as a wrong
    // text.
    EXPECT_EQ(lines(compareConfigurations(*a, *b)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, PairTest,
    ::testing::Values(
        PairCase{"Equal", ethernetBase, [](State&) {}, {}},
        PairCase{
            "MappingAddress",
            ethernetBase,
            [](State& s) { command(s, 0, 2).mapAddress = "20"; },
            {"以太网 / 节点-192.168.0.20-3 / 命令2 03 读保持寄存器: 内存映射起始地址(十六进制) 14H → 20H"}},
        PairCase{"OtherSpellingsAreEqual",
                 ethernetBase,
                 [](State& s) {
                     // The mapping address is compared by its hexadecimal value, so 0014 equals
                     // 14; the count below is compared as a number in the same way.
                     command(s, 0, 2).mapAddress = "0014";
                     command(s, 0, 1).dataCount = "010";
                     command(s, 0, 2).registerStart = "0";  // an empty start is sent as 0
                     node(s, 0, 1).serverIp = "192.168.000.020";
                     // Commands hold their own copy of the server's IP address. Both commands of
                     // this server are respelled along with it, so the whole set is written in the
                     // other form.
                     command(s, 0, 1).nodeIp = command(s, 0, 2).nodeIp = "192.168.000.020";
                     node(s, 0, 2).address = "05";
                     command(s, 0, 3).nodeAddress = "05";
                 },
                 {}},
        PairCase{"NodesMatchedByAddressNotPosition",
                 ethernetBase,
                 [](State& s) {
                     CONFIG& c = s.store().ports[0];
                     std::swap(c.nodes[0], c.nodes[1]);
                     // Swapping the nodes changes their numbers, so each command has to follow its
                     // server: 3 - n turns 1 into 2 and 2 into 1. Without this the commands would
                     // really change servers and differences would be due.
                     for (int j = 0; j < c.commandCount; ++j)
                         c.commands[static_cast<size_t>(j)].nodeNumber =
                             3 - c.commands[static_cast<size_t>(j)].nodeNumber;
                 },
                 {}},
        PairCase{"RenumberedCommandsAreMoved",
                 ethernetBase,
                 [](State& s) {
                     CONFIG& c = s.store().ports[0];
                     // Brings the third command to the front, giving the order 3, 1, 2. The end at
                     // begin() + 3 keeps the rotation within the three commands in use. Each entry
                     // takes its node number along, so only the positions differ, and the moves
                     // are listed by the old numbers.
                     std::rotate(c.commands.begin(), c.commands.begin() + 2, c.commands.begin() + 3);
                 },
                 {"以太网 / 节点-192.168.0.20-3 / 命令1 03 读保持寄存器: 移动 命令1 → 命令2",
                  "以太网 / 节点-192.168.0.20-3 / 命令2 03 读保持寄存器: 移动 命令2 → 命令3",
                  "以太网 / 节点-192.168.0.21-5 / 命令3 16 预置多个寄存器: 移动 命令3 → 命令1"}},
        PairCase{"AddedAndRemoved",
                 ethernetBase,
                 [](State& s) {
                     // Lowering the count is enough to drop the last command. The next two calls
                     // then fill places 3 and 4, so the added command for the first server is
                     // number 4. The one for the new server gets no line of its own; it is counted
                     // in that server's line.
                     s.store().ports[0].commandCount = 2;  // the second server's command goes
                     putNode(s, 0, "9", "192.168.0.22");
                     putCommand(s, 0, 3, "4", "2", "30");
                     putCommand(s, 0, 1, "1", "8", "40");
                 },
                 {"以太网 / 节点-192.168.0.20-3 / 命令4 01 读线圈状态: 新增 映射地址 40H",
                  "以太网 / 节点-192.168.0.21-5 / 命令3 16 预置多个寄存器: 删除 映射地址 4000H",
                  "以太网 / 节点-192.168.0.22-9: 新增 （1条命令）"}},
        PairCase{"CommandFields",
                 ethernetBase,
                 [](State& s) {
                     // Both expected lines keep the label 03 读保持寄存器 although the code is now 4: a
                     // place is named after the first state, so all changes to one command stand
                     // under one label.
                     command(s, 0, 1).functionCode = "4";
                     command(s, 0, 1).registerStart = "100";
                 },
                 {"以太网 / 节点-192.168.0.20-3 / 命令1 03 读保持寄存器: 功能码 3 → 4",
                  "以太网 / 节点-192.168.0.20-3 / 命令1 03 读保持寄存器: Modbus寄存器起始地址 0 → 100"}},
        PairCase{"PortSetting",
                 ethernetBase,
                 [](State& s) { s.store().ports[0][Slot::TcpMasterIp] = "192.168.1.10"; },
                 {"以太网: IP地址 192.168.0.10 → 192.168.1.10"}},
        PairCase{"OnlyInTheProjectFile",
                 ethernetBase,
                 [](State& s) {
                     // The place in the expected line still shows the old name; the new one
                     // appears only as the value after the arrow.
                     node(s, 0, 1).name = "泵站";
                     node(s, 0, 2).statusAddress = "30";  // its status is off: sent as 0
                 },
                 {"以太网 / 节点-192.168.0.20-3: 名称 节点-192.168.0.20-3 → 泵站（仅在项目文件中）",
                  "以太网 / 节点-192.168.0.21-5: 内存映射地址(十六进制) （空） → 30H（仅在项目文件中）"}},
        PairCase{"SerialStatusIsNotCarried",
                 serialBase,
                 [](State& s) {
                     // On this serial subnet the node status stays in the project file, so its
                     // line carries the remark. The bit offset changed next is transported and is
                     // reported without it.
                     node(s, 0, 1).statusEnabled = std::string(text::kOn);
                     command(s, 0, 2).mapBit = "3";
                 },
                 {"子网 / 节点-7: 设备状态 关闭 → 开启（仅在项目文件中）",
                  "子网 / 节点-7 / 命令2 05 写单个线圈: 内存映射位偏移量(0～7) 0 → 3"}},
        PairCase{"ModelFirst",
                 ethernetBase,
                 [](State& s) { s.model.apply(ModelChoice::Kvs600qt); },
                 {"型号: KV-610QT → KVS-600QT", "串口: 新增"}}),
    [](const ::testing::TestParamInfo<PairCase>& p) { return std::string(p.param.name); });

// Every project of the corpus that loads (each version and model) is equal to itself, loaded twice.
TEST(CompareCorpus, EveryLoadableFileEqualsItself)
{
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TK880_PROJECT_CORPUS)) {
        State a;
        State b;
        std::string error;
        // Files the loader refuses are skipped, as the corpus may hold some. Once the first load
        // has worked, a failure of the second is an error.
        if (!loadProjectFile(a, entry.path().string(), error))
            continue;
        ASSERT_TRUE(loadProjectFile(b, entry.path().string(), error)) << entry.path();
        EXPECT_EQ(lines(compareConfigurations(a, b)), std::vector<std::string>{}) << entry.path();
        ++loaded;
    }
    // Keeps the test from passing on nothing: if the folder were empty or the loader refused
    // nearly all files, no comparison above would fail.
    EXPECT_GE(loaded, 20);
}

// What an upload over the link gives back is what the gateway holds: no difference, although the
// node names and a byte count are gone; a difference is named as the project's tree names it.
TEST(CompareWithGateway, UploadOfTheSameConfigurationIsEqual)
{
    const std::unique_ptr<State> project = ethernetBase();
    node(*project, 0, 1).name = "泵站";
    // This differs from what the other state holds, but the link does not carry it, so it must not
    // count as a difference.
    command(*project, 0, 1).byteCount = "99";
    const std::unique_ptr<State> uploaded = ethernetBase();
    // Stripping the second state makes it look like a real upload; the project keeps its own name
    // and byte count and is compared as it is.
    forgetUncarried(*uploaded, LinkKind::EthernetFixed);
    EXPECT_TRUE(compareWithGateway(*project, *uploaded, LinkKind::EthernetFixed).empty());

    // A carried value now differs. The line must use the project's name 泵站, which the uploaded
    // state no longer has.
    command(*uploaded, 0, 2).mapAddress = "20";
    EXPECT_EQ(lines(compareWithGateway(*project, *uploaded, LinkKind::EthernetFixed)),
              std::vector<std::string>{
                  "以太网 / 泵站 / 命令2 03 读保持寄存器: 内存映射起始地址(十六进制) 14H → 20H"});
}

// Every fieldbus value and port setting a link of the model carries is reported, under the name its
// grid or the program gives it, whether or not a grid row shows its text; what no link carries is
// either not reported or marked as held in the project file only. The shared list of what each
// link leaves out (itself checked against the round trips) is the oracle.
class CarriedTest : public ::testing::TestWithParam<test::Mode> {
protected:
    // `b` differs from `a` in one value, `before` → `after` at `place`.
    static void expectReported(const State& a, const State& b, const std::string& place,
                               const std::string& before, const std::string& after, const std::string& what)
    {
        bool carried = false;
        for (LinkKind link : linksOf(a.model)) {
            // Fresh copies for each link, because stripping changes the state and the next link
            // may leave out other things.
            State fa = copyOf(a);
            State gateway = copyOf(b);  // what an upload gives back after a download of `b`
            forgetUncarried(fa, link);
            forgetUncarried(gateway, link);
            // If the stores are equal once stripped, the changed value does not travel over this
            // link, so nothing is asked of the comparison with the gateway. One link that does
            // carry it is enough to make the value count as carried.
            if (fa.store() == gateway.store())
                continue;
            carried = true;
            EXPECT_FALSE(compareWithGateway(a, gateway, link).empty()) << what;
        }
        const std::vector<Difference> diffs = compareConfigurations(a, b);
        int reported = 0;
        for (const Difference& d : diffs) {
            // The remark has to agree with the oracle in both directions, for every line found:
            // present when no link transports the value, absent when at least one does.
            EXPECT_EQ(d.projectOnly, !carried) << what << ": " << d.line();
            if (!d.projectOnly && d.place == place && !d.field.empty() && d.before == before &&
                d.after == after)
                ++reported;
        }
        if (carried) {
            // Exactly one line must match in place, old value and new value; a second one would
            // mean the same change is reported twice. A value no link carries may go unreported,
            // so it is not counted.
            EXPECT_EQ(reported, 1) << what << ": " << ::testing::PrintToString(lines(diffs));
        }
    }

    // The result differs from the input whatever that is, even when it already holds 77, so each
    // change made with it is a real one.
    static std::string other(const std::string& text) { return text == "77" ? "78" : "77"; }
};

TEST_P(CarriedTest, EveryCarriedFieldIsReported)
{
    const State base = test::makeState(GetParam());
    EXPECT_TRUE(compareConfigurations(base, base).empty());
    for (int i = 0; i < kFieldbusFieldCount; ++i) {
        State b = copyOf(base);
        std::string& text = b.store().fieldbus[static_cast<FieldbusField>(i)];
        // `text` refers into the changed state, so the old value has to be copied before the next
        // line overwrites it.
        const std::string before = text;
        text = other(text);
        expectReported(base, b, std::string(kRootFieldbus), before, text, std::string(fieldbusFieldName(i)));
    }
    for (int port = 0; port < kPortCount; ++port) {
        // Every protocol the port can hold, each with each of its settings changed.
        std::vector<std::string_view> protocols = {text::kModbusMaster, text::kModbusSlave,
                                                   text::kCustomProtocol, text::kGeneralMode};
        // An Ethernet port takes other protocols than a serial one, so the list is replaced, not
        // extended; which ones depends on whether the model is a Modbus TCP gateway.
        if (portName(base.model, port) == kRootEthernet)
            protocols = base.model.isModbusTcpGateway()
                            ? std::vector<std::string_view>{text::kTcpMaster, text::kTcpSlave}
                            : std::vector<std::string_view>{text::kEipSlave};
        for (std::string_view protocol : protocols) {
            State a = copyOf(base);
            // The protocol is set in the first state and the second is copied from it, so the two
            // share it and differ in a single setting.
            a.store().ports[static_cast<size_t>(port)][Slot::Protocol] = std::string(protocol);
            for (int slot = 0; slot < kSlotCount; ++slot) {
                // The protocol is what the outer loop varies; here it would be overwritten with
                // 77, which is none of the protocols in the list.
                if (static_cast<Slot>(slot) == Slot::Protocol)
                    continue;
                State b = copyOf(a);
                std::string& text =
                    b.store().ports[static_cast<size_t>(port)].slots[static_cast<size_t>(slot)];
                // An unset setting is stored as -1 or as empty text, and the comparison shows both
                // as （空）, so the expected old value is translated the same way.
                const std::string before = text == "-1" || text.empty() ? "（空）" : text;
                text = other(text);
                expectReported(a, b, portName(a.model, port), before, text,
                               "port " + std::to_string(port) + " " + std::string(protocol) + " " +
                                   std::string(slotName(slot)));
            }
        }
    }
}

std::string modeName(const ::testing::TestParamInfo<test::Mode>& info)
{
    static const std::vector<std::string> names = {"Type0",   "Type1",    "Type2",   "Type3",
                                                   "Kv610qt", "Kvs600qt", "Kvs600en"};
    // The enumerator's value is the index, so the names must stay in the order of test::Mode; a
    // mode added in the middle would shift the names after it.
    return names[static_cast<size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Models, CarriedTest,
                         ::testing::Values(test::Mode::Type0, test::Mode::Type1, test::Mode::Type2,
                                           test::Mode::Type3, test::Mode::Kv610qt, test::Mode::Kvs600qt,
                                           test::Mode::Kvs600en),
                         modeName);

// The fault a user met: a KV-610QT holding InputBytes 100 compared equal to a project of 224,
// because its grid shows a fixed text in that row.
TEST(CompareCarried, Kv610qtFieldbusSizesBehindTheirFixedText)
{
    const State project = test::makeState(test::Mode::Kv610qt);
    State gateway = copyOf(project);
    gateway.store().fieldbus[FieldbusField::InputBytes] = "100";
    // The expected line starts from 224, so this is settled first; with another default the test
    // stops here instead of failing on a puzzling text.
    ASSERT_EQ(project.store().fieldbus[FieldbusField::InputBytes], "224");
    const Strings expected = {"现场总线: Profibus输入字节数 224 → 100"};
    EXPECT_EQ(lines(compareConfigurations(project, gateway)), expected);
    // The size must be reported over every link of the model, with the same single line as between
    // two projects.
    for (LinkKind link : linksOf(project.model))
        EXPECT_EQ(lines(compareWithGateway(project, gateway, link)), expected);
}

}  // namespace
}  // namespace tk880
