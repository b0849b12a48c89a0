// tk880-cli import and export --csv: the preview on stdout, refused cells on stderr, exit 1 and
// no output file unless every cell passed or --partial asks for what passed.

#include "ImportFixtures.h"

#include "model/ProjectFile.h"
#include "support/CliRunner.h"

#include <nlohmann/json.hpp>

namespace tk880::importtest {
namespace {

// Each test starts with the project a.chg and its CSV export a.csv, the latter made by the program
// under test. A fatal failure in SetUp skips the test body.
class ImportCli : public test::CliFixture {
protected:
    void SetUp() override
    {
        State s = test::ethernetConfig(ModelChoice::Kvs600qt, "2.0", test::ConfigSize::Typical);
        std::string error;
        ASSERT_TRUE(saveProjectFile(s, path("a.chg"), error)) << error;
        ASSERT_EQ(run({"export", "a.chg", "--csv", "-o", "a.csv"}).exitCode, 0);
        csv_ = test::readFile(path("a.csv"));
    }

    void writeCsv(const std::string& name, const std::string& text) const
    {
        std::string error;
        ASSERT_TRUE(writeFileAtomically(path(name), text, error)) << error;
    }

    // The CSV with the first text `from` replaced by `to`.
    std::string edited(const std::string& from, const std::string& to) const
    {
        std::string out = csv_;
        const size_t at = out.find(from);
        // EXPECT, because an ASSERT cannot leave a function that returns a value. A text not found
        // fails the test and leaves the CSV as it was.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            out.replace(at, from.size(), to);
        return out;
    }

    // a.csv as exported; `edited` works on a copy, so each edit starts from the unchanged text.
    std::string csv_;
};

TEST_F(ImportCli, RoundTripIsToJsonEqualAndPreviewsTheChange)
{
    ASSERT_EQ(run({"export", "a.chg", "-o", "a.xlsx"}).exitCode, 0);
    // Both formats go back over the project they came from, and the JSON of the two projects has
    // to match exactly.
    for (const char* from : {"a.csv", "a.xlsx"}) {
        const test::CliResult r = run({"import", "a.chg", "--from", from, "-o", "b.chg"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(run({"to-json", "b.chg"}).out, run({"to-json", "a.chg"}).out) << from;
    }

    // The first Ethernet command's data count 1 becomes 3.
    writeCsv("c.csv", edited("以太网命令列表,1,1,192.168.0.20,3,100,1,2,",
                             "以太网命令列表,1,1,192.168.0.20,3,100,3,2,"));
    const test::CliResult r = run({"import", "a.chg", "--from", "c.csv", "-o", "c.chg"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The edited row still holds the old byte count 2. It passes as unchanged and then follows the
    // data count: 3 registers of 2 bytes make 6. One edited cell therefore gives two preview
    // lines.
    EXPECT_EQ(r.out,
              "编码：UTF-8 BOM\n以太网 / 节点-192.168.0.20-1 / 命令1 03 读保持寄存器: 数据个数 1 → 3\n以太网 "
              "/ 节点-192.168.0.20-1 / 命令1 03 读保持寄存器: 字节个数 2 → 6（仅在项目文件中）\n");
    EXPECT_EQ(r.err, "");
    const auto json = nlohmann::json::parse(run({"to-json", "c.chg"}).out);
    EXPECT_EQ(json["ports"][0]["commands"][0]["DataCount"], "3");
    EXPECT_EQ(json["ports"][0]["commands"][0]["ByteCount"], "6");
}

TEST_F(ImportCli, RefusedCellExitsOneAndWritesNothingUnlessPartial)
{
    // One refused cell and one good one.
    std::string text =
        edited("以太网命令列表,1,1,192.168.0.20,3,100,1,2,", "以太网命令列表,1,1,192.168.0.20,3,100,200,2,");
    // Replaced by hand, since `edited` would start from csv_ again and lose the first edit. Count
    // 3 and byte count 6 agree, so this row passes.
    text.replace(text.find("以太网命令列表,2,2,192.168.0.20,4,107,2,4,"),
                 std::string("以太网命令列表,2,2,192.168.0.20,4,107,2,4,").size(),
                 "以太网命令列表,2,2,192.168.0.20,4,107,3,6,");
    writeCsv("bad.csv", text);
    const std::string line =
        "tk880-cli: 工作表“以太网命令列表”（CSV第10行）“数据个数”：“200”不符合规则：范围 1～112\n";

    const test::CliResult r = run({"import", "a.chg", "--from", "bad.csv", "-o", "out.chg"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, line);
    EXPECT_FALSE(std::filesystem::exists(path("out.chg")));

    // A dry run reports the refused cell and the changes that passed side by side, and still exits
    // 1.
    const test::CliResult dry =
        run({"import", "a.chg", "--from", "bad.csv", "-o", "out.chg", "--dry-run", "--json"});
    EXPECT_EQ(dry.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(path("out.chg")));
    const auto doc = nlohmann::json::parse(dry.out);
    EXPECT_EQ(doc["written"], false);
    ASSERT_EQ(doc["errors"].size(), 1u);
    EXPECT_EQ(doc["errors"][0]["caption"], "数据个数");
    EXPECT_EQ(doc["errors"][0]["rule"], "范围 1～112");
    ASSERT_EQ(doc["changes"].size(), 2u);  // the data count and the byte count that follows it
    EXPECT_EQ(doc["changes"][0]["kind"], "changed");
    EXPECT_EQ(doc["changes"][0]["item"], "command");
    EXPECT_EQ(doc["changes"][0]["number"], 2);

    const test::CliResult partial =
        run({"import", "a.chg", "--from", "bad.csv", "-o", "out.chg", "--partial"});
    // --partial writes the output but keeps exit code 1 and the message. Command 1 keeps its count
    // 1, command 2 takes 3.
    EXPECT_EQ(partial.exitCode, 1);
    EXPECT_EQ(partial.err, line);
    const auto json = nlohmann::json::parse(run({"to-json", "out.chg"}).out);
    EXPECT_EQ(json["ports"][0]["commands"][0]["DataCount"], "1");
    EXPECT_EQ(json["ports"][0]["commands"][1]["DataCount"], "3");
}

TEST_F(ImportCli, FileFaultsAndUsage)
{
    // An xlsx file is a zip archive, so plain text under that name is refused as a whole.
    writeCsv("x.xlsx", "no zip");
    const test::CliResult r = run({"import", "a.chg", "--from", "x.xlsx", "-o", "out.chg"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("不是 xlsx 工作簿"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("out.chg")));
    // A missing --from is a usage error, told apart from a failed import by exit code 2.
    EXPECT_EQ(run({"import", "a.chg", "-o", "out.chg"}).exitCode, 2);
    EXPECT_NE(run({"import", "--help"}).out.find("--partial"), std::string::npos);
}

}  // namespace
}  // namespace tk880::importtest
