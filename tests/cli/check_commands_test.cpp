// check and the command line itself (usage, --help, --version, required options, --firmware),
// run as a script runs them: the real binary on project files made with the library.

#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "model/ProjectFile.h"

#include "support/CliRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace tk880 {
namespace {

using namespace test;
using nlohmann::json;

// GoogleTest creates a new fixture object for each TEST_F, so each test has its own dir_ and names
// such as "in.chg" can't clash between tests. Most tests save a project into it, start the program
// through run() and judge exit code, stdout and stderr.
class CheckCommands : public ::testing::Test {
protected:
    // EXPECT_TRUE is needed because ASSERT_TRUE can't be used in a function that returns a value.
    // The path is returned even after a failed save, so the test goes on.
    std::string save(State& s, const std::string& name) const
    {
        std::string error;
        EXPECT_TRUE(saveProjectFile(s, dir_.at(name), error)) << error;
        return dir_.at(name);
    }
    test::CliResult run(const std::vector<std::string>& args) const
    {
        return test::runCli(TK880_CLI, args, dir_.path());
    }
    // Expects one complete JSON value per line. Empty output gives an empty vector, the final
    // newline adds no element, and a line that isn't JSON makes json::parse throw, which fails the
    // test.
    static std::vector<json> lines(const std::string& out)
    {
        std::vector<json> parsed;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            parsed.push_back(json::parse(line));
        return parsed;
    }

    test::ScratchDir dir_{"tk880-check"};
};

TEST_F(CheckCommands, ListsEveryProblemWithItsPlaceAndExitsOne)
{
    // Port 0 is Ethernet and port 1 the serial port, as the portName checks below show. Ports
    // count from 0 in the output, nodes and commands from 1.
    State s = freshState(ModelChoice::Kvs600qt);
    putNode(s, 0, "1", "10.0.0.2");
    putCommand(s, 0, 1, "3", "2", "10");
    putCommand(s, 0, 1, "1", "8", "12", "0");  // over the registers' third byte
    putNode(s, 1, "-1");
    putCommand(s, 1, 1, "4", "1", "300");  // past the window of a read
    const test::CliResult r = run({"check", save(s, "in.chg")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<json> found = lines(r.out);
    std::vector<std::string> kinds;
    for (const json& j : found)
        kinds.push_back(j["problem"]);
    // Comparing whole vectors fixes the order as well: both conflicts come last, although they
    // belong to port 0 and the earlier findings checked below to port 1.
    EXPECT_EQ(kinds, (std::vector<std::string>{"empty-node-address", "outside-window", "download-range",
                                               "conflict", "conflict"}));
    // Has to be an ASSERT: with fewer entries, the indexing below would read past the end of the
    // vector.
    ASSERT_EQ(found.size(), 5u);
    // Compares the entire object, so an added or missing key fails too; key order doesn't matter.
    // The command is null because the problem belongs to the node itself.
    EXPECT_EQ(found[0], json::parse(R"({"problem": "empty-node-address", "port": 1, "portName": "串口",
        "node": 1, "nodeName": "新节点", "command": null, "field": "Address", "value": "-1",
        "message": "从地址(1～255)不能为空"})"));
    EXPECT_EQ(found[1]["port"], 1);
    EXPECT_EQ(found[1]["command"], 1);
    EXPECT_EQ(found[1]["functionCode"], "4");
    EXPECT_EQ(found[1]["value"], "300");
    EXPECT_EQ(found[3]["portName"], "以太网");
    EXPECT_EQ(found[3]["nodeName"], "节点-10.0.0.2-1");
    // One overlap is reported from both sides: once for command 1 and once for command 2, whose
    // message names command 1 as the other party.
    EXPECT_EQ(found[3]["command"], 1);
    EXPECT_EQ(found[4]["command"], 2);
    EXPECT_NE(found[4]["message"].get<std::string>().find("命令1 03 读保持寄存器"), std::string::npos);
}

TEST_F(CheckCommands, ACleanProjectPrintsNothingAndExitsZero)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1", "10.0.0.2");
    putCommand(s, 0, 1, "3", "2", "10");
    const test::CliResult r = run({"check", save(s, "in.chg")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program starts.
    std::ofstream(dir_.at("broken.chg")) << "not a project";
    const test::CliResult broken = run({"check", dir_.at("broken.chg")});
    // An unreadable project shares exit code 1 with a project that has problems; empty stdout and
    // a message on stderr tell them apart. Code 2 is for a wrong command line.
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.out, "");
    EXPECT_NE(broken.err, "");
    EXPECT_EQ(run({"check"}).exitCode, 2);
}

TEST_F(CheckCommands, UsageListsEveryCommandWithADescription)
{
    const test::CliResult r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* name :
         {"new", "to-json", "from-json", "image", "decode-image", "layout", "conflicts", "check"}) {
        // The name must start a line after two spaces and be followed by a description of at least
        // six characters.
        const std::regex line(std::string("\n  ") + name + " +[^ \n][^\n]{5,}\n");
        EXPECT_TRUE(std::regex_search(r.out, line)) << name << "\n" << r.out;
    }
    EXPECT_EQ(run({}).exitCode, 2);

    const test::CliResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // regex_match must cover the whole output, so "tk880-cli 2.0\n" passes but any additional line
    // fails.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("tk880-cli [0-9]+\\.[0-9]+(\\.[0-9]+)?\n")))
        << version.out;
}

TEST_F(CheckCommands, HelpOfOneCommand)
{
    // Help has to win over the other checks: the second form names a file that was never created
    // and lacks --firmware, yet must exit with 0.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"image", "--help"}, {"image", "in.chg", "-h"}, {"help", "image"}}) {
        const test::CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 0) << args[1];
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(r.out.rfind("usage: tk880-cli image FILE.chg --firmware X.Y", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\n写出下载到该固件版本网关时发送的配置映像"), std::string::npos) << r.out;
    }
    EXPECT_EQ(run({"help", "nothing"}).exitCode, 2);
}

// Every option a command's usage line names has a line of its own in COMMAND --help, with what
// it means and, unless it is required, what holds without it; the list of commands comes from
// the program itself, so a new command or option without help fails here.
TEST_F(CheckCommands, HelpOfEveryCommandExplainsEveryOption)
{
    const test::CliResult list = run({"--help"});
    ASSERT_EQ(list.exitCode, 0);
    std::vector<std::string> names;
    const std::regex commandLine("\n  ([a-z][a-z-]+) ");
    for (std::sregex_iterator it(list.out.begin(), list.out.end(), commandLine), end; it != end; ++it)
        names.push_back((*it)[1]);
    // Guards against a pattern that finds few or no names, which would let the loop below pass
    // without checking much.
    ASSERT_GE(names.size(), 17u) << list.out;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const test::CliResult help = run({name, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        const std::string usage = help.out.substr(0, help.out.find('\n'));
        // An option counts only at the start or after a space, "[" or "|", so the hyphen in
        // "to-json" isn't taken for one. Group 2 is the option without that leading character.
        const std::regex optionToken("(^| |\\[|\\|)(--?[a-z][a-z-]*)");
        for (std::sregex_iterator it(usage.begin(), usage.end(), optionToken), end; it != end; ++it) {
            const std::string option = (*it)[2];
            // "  --option VALUE   meaning（默认：…）" or "…（必需）"
            const std::regex line("\n  " + option + "( [^ \n]+)? +[^ \n][^\n]{3,}\n");
            std::smatch m;
            EXPECT_TRUE(std::regex_search(help.out, m, line)) << option << "\n" << help.out;
            const std::string before = usage.substr(0, static_cast<size_t>(it->position(2)));
            // An option is required when no bracket is open before it. In "image FILE.chg
            // --firmware X.Y" the counts are 0 and 0, so it is required; in "[--yes]" they would
            // be 1 and 0, so it is optional.
            const bool required = std::count(before.begin(), before.end(), '[') ==
                                  std::count(before.begin(), before.end(), ']');
            // After a failed search m holds no line to inspect, and the failure is already
            // recorded.
            if (m.size() > 0) {
                const std::string text = m[0];
                EXPECT_NE(text.find(required ? "（必需）" : "（默认："), std::string::npos) << text;
            }
        }
    }
    const test::CliResult newHelp = run({"new", "--help"});
    // The text starts at the newline before --model, so the search for the line's end begins at
    // index 1. If the option were absent, substr would throw and fail the test.
    const std::string modelLine = newHelp.out.substr(newHelp.out.find("\n  --model M"));
    for (const char* model : {"KV-610QT", "KVS-600EN", "KVS-600QT"})
        EXPECT_NE(modelLine.substr(0, modelLine.find('\n', 1)).find(model), std::string::npos) << model;
}

TEST_F(CheckCommands, MissingOptionsAreNamed)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // All missing options are expected in one message, in a fixed order: "new" alone lacks
    // "--model, -o", and once --model is given only "-o" remains. The input files don't exist, so
    // the missing option must be reported ahead of them.
    const Case cases[] = {
        {{"new"}, "new：缺少选项 --model, -o；"},
        {{"new", "--model", "KV-610QT"}, "new：缺少选项 -o；"},
        {{"image", "in.chg", "-o", "out.bin"}, "image：缺少选项 --firmware；"},
        {{"decode-image", "a.bin", "--firmware", "2.0", "-o", "x.chg"}, "缺少选项 --into；"},
        {{"layout", "in.chg"}, "layout：缺少选项 -o；"},
    };
    for (const Case& c : cases) {
        const test::CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: tk880-cli " + c.args[0]), std::string::npos) << r.err;
    }
}

TEST_F(CheckCommands, FirmwareMustBeDigitsDotDigits)
{
    State s = freshState(ModelChoice::Kv610qt);
    const std::string in = save(s, "in.chg");
    // Each value breaks the form in one way, such as no dot, an empty side, a third number, or
    // extra characters. The empty string counts as a bad value, not as a missing option.
    for (const char* bad : {"2", "2.", ".0", "2.0.1", "v2.0", "2.0a", " 2.0", "2,0", ""}) {
        const test::CliResult r = run({"image", in, "--firmware", bad, "-o", dir_.at("out.bin")});
        EXPECT_EQ(r.exitCode, 2) << "\"" << bad << "\"";
        EXPECT_NE(r.err.find("--firmware 应为网关的固件版本"), std::string::npos) << r.err;
    }
    // Must come before the good run, which writes to the same path.
    EXPECT_FALSE(std::filesystem::exists(dir_.at("out.bin")));
    const test::CliResult good = run({"image", in, "--firmware", "12.34", "-o", dir_.at("out.bin"), "--yes"});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_TRUE(std::filesystem::exists(dir_.at("out.bin")));
}

// The fixed image of firmware 1.x holds 48 commands a port: check names that layout without
// --firmware, reports it for 1.x, and leaves it out for the compact image of 2.x.
TEST_F(CheckCommands, TheFirmwareDecidesTheLayoutRules)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1", "10.0.0.2");
    // k runs from 0 to 48, giving 49 commands, one over the limit, at 10 to 58. The 2.0 case
    // expects no output at all, so these neighbours must not conflict with each other.
    for (int k = 0; k < 49; ++k)
        putCommand(s, 0, 1, "1", "8", std::to_string(10 + k));
    const std::string in = save(s, "many.chg");
    // A null message marks the case that expects no findings.
    const struct {
        std::vector<std::string> firmware;
        int exitCode;
        const char* message;
    } cases[] = {
        {{}, 1, "该网关每个端口最多支持48条命令，以太网端口现有49条命令，请删减后重新下载!（固件1.x）"},
        {{"--firmware", "1.3"},
         1,
         "该网关每个端口最多支持48条命令，以太网端口现有49条命令，请删减后重新下载!"},
        {{"--firmware", "2.0"}, 0, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"check", in};
        args.insert(args.end(), c.firmware.begin(), c.firmware.end());
        const test::CliResult r = run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        const std::vector<json> found = lines(r.out);
        if (!c.message) {
            EXPECT_TRUE(found.empty()) << r.out;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << r.out;
        EXPECT_EQ(found[0]["problem"], "image-layout");
        EXPECT_EQ(found[0]["portName"], "以太网");
        EXPECT_EQ(found[0]["message"], c.message);
    }
}

}  // namespace
}  // namespace tk880
