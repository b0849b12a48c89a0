// diff as a script and git run it: the real binary on project files made with the library and on
// the fuzz corpus.

#include "support/CliRunner.h"
#include "support/StateBuilders.h"

#include "model/ProjectFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace tk880 {
namespace {

using namespace test;

class DiffCommand : public CliFixture {
protected:
    // A DeviceType 0 subnet with one node and one command at `mapAddress`.
    std::string save(const std::string& name, const std::string& mapAddress, const std::string& nodeName = {})
    {
        State s = serialState(0);
        putNode(s, 0, "7");
        if (!nodeName.empty())
            s.store().ports[0].nodes[0].name = nodeName;
        putCommand(s, 0, 1, "3", "4", mapAddress);
        std::string error;
        EXPECT_TRUE(saveProjectFile(s, path(name), error)) << error;
        return path(name);
    }
    CliResult git(std::vector<std::string> args) const
    {
        args.insert(args.begin(),
                    {"-c", "user.name=t", "-c", "user.email=t@localhost", "-c", "core.pager=cat"});
        return runCli("/usr/bin/git", args, io_, work_);
    }
};

TEST_F(DiffCommand, LinesExitCodesAndJson)
{
    const std::string a = save("a.chg", "14");
    const std::string same = save("same.chg", "0014", "节点-7");
    const std::string b = save("b.chg", "20", "泵站");

    CliResult r = run({"diff", a, same});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");

    r = run({"diff", a, b});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "子网 / 节点-7: 名称 节点-7 → 泵站（仅在项目文件中）\n"
                     "子网 / 节点-7 / 命令1 03 读保持寄存器: 内存映射起始地址(十六进制) 14H → 20H\n");

    r = run({"diff", a, b, "--json"});
    EXPECT_EQ(r.exitCode, 1);
    std::istringstream in(r.out);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["projectOnly"], true);
    EXPECT_EQ(lines[1]["kind"], "changed");
    EXPECT_EQ(lines[1]["from"], "14H");
    EXPECT_EQ(lines[1]["to"], "20H");
    EXPECT_EQ(lines[1]["port"], 0);
    EXPECT_EQ(lines[1]["command"], 1);

    EXPECT_EQ(run({"diff", a}).exitCode, 2);
    EXPECT_EQ(run({"diff", a, b, "--colour"}).exitCode, 2);
    r = run({"diff", a, path("missing.chg")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err, "");
}

// Every project of the corpus that loads equals itself; a damaged one is refused.
TEST_F(DiffCommand, EveryCorpusFileEqualsItself)
{
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TK880_PROJECT_CORPUS)) {
        const std::string file = entry.path().string();
        State s;
        std::string error;
        const bool loads = loadProjectFile(s, file, error);
        const CliResult r = run({"diff", file, file});
        EXPECT_EQ(r.exitCode, loads ? 0 : 1) << file << r.err;
        EXPECT_EQ(r.out, "") << file;
        compared += loads;
    }
    EXPECT_GE(compared, 20);
}

// As a diff driver, `git diff` of a project prints the difference lines.
TEST_F(DiffCommand, GitDiffDriverPrintsTheLines)
{
    ASSERT_EQ(git({"init", "-q", "."}).exitCode, 0);
    ASSERT_EQ(git({"config", "diff.tk880.command", std::string(TK880_CLI) + " diff"}).exitCode, 0);
    {
        std::ofstream attributes(path(".gitattributes"));
        attributes << "*.chg diff=tk880\n";
    }
    save("plant.chg", "14");
    ASSERT_EQ(git({"add", "."}).exitCode, 0);
    ASSERT_EQ(git({"commit", "-q", "-m", "first"}).exitCode, 0);
    save("plant.chg", "20");

    const CliResult r = git({"diff"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "diff --tk880 a/plant.chg b/plant.chg\n"
                     "子网 / 节点-7 / 命令1 03 读保持寄存器: 内存映射起始地址(十六进制) 14H → 20H\n");

    // A new project is shown against the default configuration of its mode.
    save("second.chg", "30");
    ASSERT_EQ(git({"add", "second.chg"}).exitCode, 0);
    const CliResult added = git({"diff", "--cached", "--", "second.chg"});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_NE(added.out.find("子网 / 节点-7: 新增 （1条命令）"), std::string::npos) << added.out;
}

}  // namespace
}  // namespace tk880
