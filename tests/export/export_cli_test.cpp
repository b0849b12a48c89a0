// tk880-cli export and export-cells, run as a script runs them.

#include "ExportFixtures.h"

#include "model/ProjectFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tk880 {
namespace {

namespace fs = std::filesystem;
using namespace exporttest;
using nlohmann::json;

// Runs the command-line tool as a child process and checks its output, error text and exit code. A
// test builds a State, save() writes it as a project file into the scratch folder, and run()
// starts the tool with that folder for its files and its configuration. The folder is a member of
// the fixture, so each test begins with an empty one.
class ExportCli : public ::testing::Test {
protected:
    test::ScratchDir dir{"tk880-export-cli"};

    std::string save(State& s, const std::string& name)
    {
        std::string error;
        EXPECT_TRUE(saveProjectFile(s, dir.at(name), error)) << error;
        return dir.at(name);
    }

    test::CliResult run(const std::vector<std::string>& args)
    {
        // The user's own template folder must not change what the tests see.
        setenv("XDG_CONFIG_HOME", dir.at("config").c_str(), 1);
        return test::runCli(TK880_CLI, args, dir.path());
    }
};

TEST_F(ExportCli, ExportCellsPrintsTheCellsInWritingOrder)
{
    State s = fullState(ModelChoice::Kvs600qt, "Modbus TCP主站", 2, 3);
    const std::string project = save(s, "p.chg");
    State loaded;
    std::string error;
    // The expected cells come from the project read back from disk, the same input the tool gets,
    // and not from the state in memory.
    ASSERT_TRUE(loadProjectFile(loaded, project, error)) << error;

    const test::CliResult r = run({"export-cells", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    // Compares the raw text, which pins the order of the keys. The loop below compares parsed
    // objects, where key order does not count.
    EXPECT_EQ(line, R"({"sheet":"现场总线","row":2,"col":1,"text":"Profibus"})");
    // Goes back to the start so that the first line is compared with its cell as well.
    lines.seekg(0);
    size_t n = 0;
    const std::vector<ExportCell> cells = exportCells(loaded);
    while (std::getline(lines, line)) {
        ASSERT_LT(n, cells.size());
        const json j = json::parse(line);
        const ExportCell& c = cells[n++];
        EXPECT_EQ(
            j, json({{"sheet", std::string(c.sheet)}, {"row", c.row}, {"col", c.column}, {"text", c.text}}));
    }
    // The loop stops where the output ends, so this catches output with too few lines.
    EXPECT_EQ(n, cells.size());
}

TEST_F(ExportCli, ExportWritesTheWorkbook)
{
    State s = test::freshState(ModelChoice::Kv610qt);
    test::putNode(s, 0, "1", "10.0.0.2");
    test::putCommand(s, 0, 1, "3", "4", "1A");
    const std::string project = save(s, "p.chg");

    const test::CliResult r = run({"export", project, "-o", dir.at("out.xlsx")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const json book = readWorkbook(dir.at("out.xlsx"), dir.path());
    ASSERT_FALSE(book.is_null());
    EXPECT_EQ(book["sheets"], json({"现场总线", "以太网", "以太网命令列表"}));
    // The eighth column holds the mapping address. The 1A of the command gains an H in this
    // model's workbook.
    EXPECT_EQ(book["cells"]["以太网命令列表"]["H2"]["value"], "1AH");
    // Row 7 is the first node row, and its third column is the node's IP address.
    EXPECT_EQ(book["cells"]["以太网"]["C7"]["value"], "10.0.0.2");
}

TEST_F(ExportCli, FailuresAreOneLineAndAnExitCode)
{
    State s = test::freshState(ModelChoice::Kvs600en);
    const std::string project = save(s, "p.chg");
    fs::create_directory(dir.at("brand"));
    // The file bears the template name of the project's model, so the export picks it from the
    // given folder and fails on its content.
    std::ofstream(dir.at("brand/KVS-600EN.xlsx")) << "not a workbook";

    test::CliResult r = run({"export", project, "-o", dir.at("out.xlsx"), "--template-dir", dir.at("brand")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tk880-cli: 文档输出失败：工作簿模板“" + dir.at("brand/KVS-600EN.xlsx") +
                         "”已损坏：不是 xlsx 文件（Not a zip archive）\n");
    EXPECT_FALSE(fs::exists(dir.at("out.xlsx")));

    // Leaving out the output path gives exit code 2, while an export or a load that fails gives 1.
    r = run({"export", project});
    EXPECT_EQ(r.exitCode, 2);
    r = run({"export-cells", dir.at("missing.chg")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("missing.chg"), std::string::npos);
}

}  // namespace
}  // namespace tk880
