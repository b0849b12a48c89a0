#include "support/StateBuilders.h"

#include "editor/PropertyGridModel.h"
#include "editor/TreeLabels.h"
#include "model/FieldText.h"
#include "model/State.h"
#include "rules/ProblemCells.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace test;

State cleanKv610qt()
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1", "10.0.0.2", true, "0", "0");
    putCommand(s, 0, 1, "3", "10", "2");
    putCommand(s, 0, 1, "1", "7", "16", "0");
    putCommand(s, 0, 1, "16", "4", "4000");
    return s;
}

// "caption: message" of each marked cell of the item, as the grid shows the item.
std::vector<std::string> marked(State& s, const ItemRef& item)
{
    PropertyGridModel grid;
    EXPECT_TRUE(grid.select(s, item));
    std::vector<std::string> out;
    for (const ProblemCell& p : problemCells(s, grid.selection()))
        out.push_back(grid.content().caption(p.row) + ": " + p.message);
    return out;
}

const ItemRef kPort{ItemKind::Port, 0, 0, std::string(kRootEthernet)};
const ItemRef kNode{ItemKind::Node, 0, 1, std::string(kRootEthernet)};
ItemRef command(int number)
{
    return {ItemKind::Command, 0, number, std::string(kRootEthernet)};
}

// Each refused value lands on the row that shows it, with the rule's text; other items of the
// same project show nothing.
TEST(ProblemCells, EachRefusedValueMarksItsRow)
{
    struct Case {
        const char* what;
        void (*breakIt)(State&);
        ItemRef item;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"clean port", [](State&) {}, kPort, {}},
        {"clean node", [](State&) {}, kNode, {}},
        {"clean command", [](State&) {}, command(1), {}},
        {"response timeout 0",
         [](State& s) { s.store().ports[0][Slot::TcpMasterResponseTimeout] = "0"; },
         kPort,
         {"响应等待时间(300～60000ms): 响应等待时间(300～60000ms)超出范围，必须为300～60000"}},
        {"empty register start",
         [](State& s) { s.store().ports[0].commands[0].registerStart.clear(); },
         command(1),
         {"Modbus寄存器起始地址: Modbus寄存器起始地址未填"}},
        {"function code 03",
         [](State& s) { s.store().ports[0].commands[2].functionCode = "03"; },
         command(3),
         {"功能码: 功能码必须为1、2、3、4、5、6、15、16之一",
          "内存映射起始地址(十六进制): 映射超出内存映射范围(0H～7fffH)，未做冲突检测"}},
        {"status past the input area",
         [](State& s) { s.store().ports[0].nodes[0].statusAddress = "4000"; },
         kNode,
         {"内存映射地址(十六进制): 内存映射地址(十六进制)超出范围，必须为十六进制0H～f3H\n"
          "映射超出内存映射范围(0H～7fffH)，未做冲突检测"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = cleanKv610qt();
        c.breakIt(s);
        EXPECT_EQ(marked(s, c.item), c.expected);
    }
}

// The serial layouts place a port's values by protocol; a fieldbus size of a gateway whose grid
// shows no such row is left to the problem list.
TEST(ProblemCells, SerialGatewayRows)
{
    State sub = serialState(2);
    sub.store().ports[3][Slot::Protocol] = "Modbus主站";
    sub.store().ports[3][Slot::MasterResponseTimeout] = "-1";
    putNode(sub, 3, "4");
    putCommand(sub, 3, 1, "3", "-1", "2a");
    const std::vector<std::string> port = marked(sub, {ItemKind::Port, 3, 0, std::string(kRootSubnet4)});
    ASSERT_EQ(port.size(), 1u);
    EXPECT_EQ(port[0].rfind("响应等待时间", 0), 0u) << port[0];
    EXPECT_EQ(marked(sub, {ItemKind::Command, 3, 1, std::string(kRootSubnet4)}),
              std::vector<std::string>{"数据个数: 数据个数未填"});
    EXPECT_TRUE(marked(sub, {ItemKind::Node, 3, 1, std::string(kRootSubnet4)}).empty());

    State pb = serialState(1);
    pb.store().fieldbus[FieldbusField::InputBytes] = "32";
    pb.store().fieldbus[FieldbusField::OutputBytes] = "16";
    PropertyGridModel grid;
    ASSERT_TRUE(grid.select(pb, {ItemKind::Fieldbus, -1, 0, std::string(kRootFieldbus)}));
    for (const ProblemCell& p : problemCells(pb, grid.selection()))
        EXPECT_FALSE(grid.content().caption(p.row).empty()) << p.row << " " << p.message;
}

}  // namespace
}  // namespace tk880
