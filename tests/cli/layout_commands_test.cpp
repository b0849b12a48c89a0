// layout / conflicts, run as a script runs them: the real binary on project files made with the
// library in a scratch directory.

#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "model/ProjectFile.h"

#include "support/CliRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tk880 {
namespace {

namespace fs = std::filesystem;
using namespace test;
using nlohmann::json;

using Result = test::CliResult;

std::string slurp(const fs::path& p)
{
    return test::readFile(p);
}

// Saving and loading go through the library while the command under test runs as its own process,
// so the tests see only what really reached the disk.
class LayoutCommands : public test::CliFixture {
protected:
    std::string save(State& s, const std::string& name) const
    {
        std::string error;
        EXPECT_TRUE(saveProjectFile(s, path(name), error)) << error;
        return path(name);
    }

    State load(const std::string& name) const
    {
        State s;
        std::string error;
        EXPECT_TRUE(loadProjectFile(s, path(name), error)) << error;
        return s;
    }
};

TEST_F(LayoutCommands, LayoutAnswersYesAndWritesTheAddresses)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1", "10.0.0.1", true);
    putNode(s, 0, "2", "10.0.0.2", true);
    // All three commands start at the same address, 77H, so any correct address in the result must
    // have been computed by the command.
    putCommand(s, 0, 1, "3", "10", "77");
    putCommand(s, 0, 2, "1", "12", "77", "0");
    putCommand(s, 0, 2, "16", "4", "77");
    const std::string in = save(s, "in.chg");
    const std::string before = slurp(in);

    const Result r = run({"layout", in, "-o", path("out.chg")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The question goes to stderr, which leaves stdout empty for scripts.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("确定要映射自动计算地址么?"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(in), before);  // the input stays as it was

    const State out = load("out.chg");
    const CONFIG& p = out.store().ports[0];
    EXPECT_EQ(p.nodes[0].statusAddress, "0");
    // The two status flags share the byte at address 0: the first node takes bit 0, the second bit
    // 1.
    EXPECT_EQ(p.nodes[1].statusBit, "1");
    // Input addresses run on from 2H: ten registers take 20 bytes, 2H to 15H, so the twelve coils
    // that follow start at 16H. The write command is counted separately from 4000H.
    EXPECT_EQ(p.commands[0].mapAddress, "2");
    EXPECT_EQ(p.commands[0].byteCount, "20");
    EXPECT_EQ(p.commands[2].mapAddress, "4000");
    EXPECT_EQ(p.commands[1].mapAddress, "16");
}

TEST_F(LayoutCommands, LayoutReportsALimitAndStillWrites)
{
    State s = freshState(ModelChoice::Kvs600qt);
    putNode(s, 0, "1", "10.0.0.1");
    // Sixty input registers take 120 bytes and 55 output registers take 110. Each is below 224
    // alone, but the sum of 230 is over, and the limit applies to the sum.
    putCommand(s, 0, 1, "4", "60");
    putCommand(s, 0, 1, "16", "55");
    const Result r = run({"layout", save(s, "in.chg"), "-o", path("out.chg"), "--run-model", "KVS-600QT"});
    // Passing the limit is a notice, not a failure: the exit code stays 0 and the addresses are
    // still written.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("输入命令和输出命令的映射地址之和越界(最大支持到224)"), std::string::npos) << r.err;
    EXPECT_EQ(load("out.chg").store().ports[0].commands[1].mapAddress, "4000");
}

TEST_F(LayoutCommands, RefusesBadArgumentsAndFiles)
{
    // The project named here was never created, yet the code is 2 and not 1: the missing -o is
    // noticed before the file matters.
    EXPECT_EQ(run({"layout", path("in.chg")}).exitCode, 2);
    EXPECT_EQ(run({"conflicts"}).exitCode, 2);
    std::ofstream(path("broken.chg")) << "not a project";
    const Result r = run({"conflicts", path("broken.chg")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    const Result missing = run({"layout", path("none.chg"), "-o", path("out.chg")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(fs::exists(path("out.chg")));
}

TEST_F(LayoutCommands, ConflictsListsThePaintedBytesInAddressOrder)
{
    State s = freshState(ModelChoice::Kv610qt);
    // Both nodes put their status on bit 3 of address 0, which makes that bit red. In the expected
    // strings the leftmost character is bit 0, so the mark is the fourth one.
    putNode(s, 0, "1", "10.0.0.1", true, "0", "3");
    putNode(s, 0, "2", "10.0.0.2", true, "0", "3");
    putCommand(s, 0, 1, "3", "2", "10");
    // Four coils from bit 6 of 12H cover bits 6 and 7 there and bits 0 and 1 of 13H. The registers
    // above already fill 10H to 13H, so exactly those four bits turn red.
    putCommand(s, 0, 1, "1", "4", "12", "6");
    putCommand(s, 0, 1, "16", "1", "20");  // local data exchange
    putCommand(s, 0, 1, "15", "3", "4001", "2");
    // Four registers need 8 bytes, but the input area ends at 3FFFH: two bytes are painted and the
    // command is also listed under outsideMap.
    putCommand(s, 0, 1, "3", "4", "3ffe");  // partly outside the map
    const Result r = run({"conflicts", save(s, "in.chg")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const json expected = json::parse(R"({
        "conflictPresent": true,
        "input": [["0000", "red", "---r----"],
                  ["0010", "green", "gggggggg"],
                  ["0011", "green", "gggggggg"],
                  ["0012", "red", "ggggggrr"],
                  ["0013", "red", "rrgggggg"],
                  ["0020", "yellow", "yyyyyyyy"],
                  ["0021", "yellow", "yyyyyyyy"],
                  ["3FFE", "green", "gggggggg"],
                  ["3FFF", "green", "gggggggg"]],
        "output": [["4001", "blue", "--bbb---"]],
        "outsideMap": ["以太网 / 节点-10.0.0.1-1 / 命令5 03 读保持寄存器 映射地址3ffeH"]})");
    // Parsed values are compared, so spacing and key order are free, while the order of the rows
    // in each array still counts.
    EXPECT_EQ(json::parse(r.out), expected) << r.out;
}

TEST_F(LayoutCommands, ConflictsOfAnEmptyProject)
{
    State s = freshState(ModelChoice::Kvs600qt);
    const Result r = run({"conflicts", save(s, "in.chg")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With nothing to show, the keys must still be there with empty arrays, so a script can read
    // them without testing for each.
    EXPECT_EQ(json::parse(r.out),
              json::parse(R"({"conflictPresent": false, "input": [], "output": [], "outsideMap": []})"));
}

}  // namespace
}  // namespace tk880
