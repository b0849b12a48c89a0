// tk880-cli serial-download and serial-upload with --fast against tk880-sim: the same requests,
// byte for byte and in the same order, and the same messages as the default reading. The fast
// runs meet a simulator that paces its bytes at the line's speed, so replies arrive piecewise.

#include "SerialFixtures.h"
#include "support/CliRunner.h"
#include "support/SimProcess.h"

#include "model/ProjectFile.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tk880 {
namespace {

using test::CliResult;
using test::ScratchDir;
using test::SimProcess;

// The requests of a simulator's log, in order.
std::vector<std::string> requests(const std::filesystem::path& log)
{
    std::istringstream in(test::readFile(log));
    std::vector<std::string> sent;
    // Requests are the log lines that begin with "> ". Searching backwards from position 0 can
    // match only at the start, so the mark further along a line does not count.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("> ", 0) == 0)
            sent.push_back(line);
    return sent;
}

// Seven commands on port 0's master: two packets on the one-subnet gateways.
void withSevenCommands(State& s, int type)
{
    switch (type) {
    case 0: test::deviceType0(s); break;
    case 1: test::deviceType1(s); break;
    case 2: test::deviceType2(s); break;
    default: test::deviceType3(s); break;
    }
    CONFIG& c = s.store().ports[0];
    test::makeMaster(c);
    // The counts go back to zero first, so that the seven commands added below are the only ones,
    // whatever the chosen setup brought along.
    c.nodeCount = 0;
    c.commandCount = 0;
    // The second argument runs 1, 2, 3, 1, 2, 3, 1, the fourth from 100 to 106 and the last from 0
    // to 12 in steps of two. No two commands are alike, so a lost or swapped one shows in the
    // frames and in the project file.
    for (int j = 0; j < 7; ++j)
        test::addCommand(c, std::to_string(j % 3 + 1), "3", std::to_string(100 + j), "1",
                         std::to_string(2 * j));
    if (type == 3)
        for (int j = 0; j < 7; ++j)
            c.commands[static_cast<size_t>(j)].byteSwap = "全字";
}

// Shared by the two parameterised suites below: save() writes a project, sim() starts a gateway
// and cli() runs the program against it. Each test gets its own scratch folder, so logs and output
// files of different tests cannot mix.
class FastMode : public ::testing::Test {
protected:
    ScratchDir dir{"tk880-serial-fast"};

    CliResult cli(const std::vector<std::string>& args) { return test::runCli(TK880_CLI, args, dir.path()); }

    std::string save(const std::string& name, int type)
    {
        State state;
        withSevenCommands(state, type);
        std::string error;
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns a string.
        EXPECT_TRUE(saveProjectFile(state, dir.at(name), error)) << error;
        return dir.at(name);
    }

    // The fast runs meet a gateway whose bytes take their character time.
    static std::unique_ptr<SimProcess> sim(int type, bool fast, std::vector<std::string> more)
    {
        std::vector<std::string> args = {"--serial", "--device-type", std::to_string(type)};
        // Only the fast runs are paced. Replies then come in pieces, and the reader has to find
        // the end of each frame by itself.
        if (fast)
            args.insert(args.end(), {"--baud", "line"});
        args.insert(args.end(), more.begin(), more.end());
        auto process = std::make_unique<SimProcess>(TK880_SIM, args);
        // Comparing the text instead of testing for emptiness puts the reason for a failed start
        // into the test output.
        EXPECT_EQ(process->error(), "");
        // The caller has to hold the pointer for as long as the command line program uses the
        // port.
        return process;
    }
};

class FastModeByType : public FastMode, public ::testing::WithParamInterface<int> {};

TEST_P(FastModeByType, SendsTheDefaultModesFramesAndReadsTheSameConfiguration)
{
    const int type = GetParam();
    const std::string project = save("project.chg", type);
    // Keyed by the mode: false holds the default reading's results, true those of the fast one.
    std::map<bool, std::vector<std::string>> downloads, uploads;
    std::map<bool, std::string> uploaded;
    for (bool fast : {false, true}) {
        const std::string tag = fast ? "fast" : "default";
        std::vector<std::string> extra =
            fast ? std::vector<std::string>{"--fast"} : std::vector<std::string>{};

        const auto down = sim(type, fast, {"--log", dir.at("down-" + tag + ".log")});
        // The download's own frames: without the read-back's upload.
        std::vector<std::string> args = {"serial-download", project, "--port",
                                         down->firstLine(), "--yes", "--no-verify"};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliResult d = cli(args);
        // Fatal, because the logs and files of a failed run would only add misleading differences
        // further down.
        ASSERT_EQ(d.exitCode, 0) << tag << ": " << d.err;
        EXPECT_NE(d.err.find("下载完成!"), std::string::npos) << tag;
        downloads[fast] = requests(dir.path() / ("down-" + tag + ".log"));

        // The second simulator is loaded from the project file, so the upload does not depend on
        // what the download left in the first one.
        const auto up = sim(type, fast, {"--load", project, "--log", dir.at("up-" + tag + ".log")});
        args = {"serial-upload",      "--port",     up->firstLine(),     "-o",
                dir.at(tag + ".chg"), "--run-type", std::to_string(type)};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliResult u = cli(args);
        ASSERT_EQ(u.exitCode, 0) << tag << ": " << u.err;
        uploads[fast] = requests(dir.path() / ("up-" + tag + ".log"));
        uploaded[fast] = test::readFile(dir.path() / (tag + ".chg"));
    }
    // The whole sequence: seven commands written, and read back in two packets on the one-subnet
    // gateways (one on the four-subnet one, whose port 3 master has none).
    EXPECT_EQ(downloads[false].size(), type == 2 ? 14u : 11u);
    EXPECT_EQ(downloads[true], downloads[false]);
    EXPECT_EQ(uploads[false].size(), type == 2 ? 8u : 6u);
    EXPECT_EQ(uploads[true], uploads[false]);
    // Two empty files would also compare equal, so the content is checked before the comparison.
    EXPECT_FALSE(uploaded[false].empty());
    EXPECT_EQ(uploaded[true], uploaded[false]) << "the same project file from both readings";
}

INSTANTIATE_TEST_SUITE_P(DeviceTypes, FastModeByType, ::testing::Values(0, 1, 2, 3));

struct FaultCase {
    const char* what;
    // True runs serial-download, false runs serial-upload. An upload also needs a simulator that
    // has the project loaded.
    bool download;
    std::vector<std::string> simArgs;
};

class FastModeFaults : public FastMode, public ::testing::WithParamInterface<FaultCase> {};

// Each fault is played twice, once for each reading, with a new simulator and log. What counts is
// that the user sees the same exit code and text and the gateway the same requests.
TEST_P(FastModeFaults, EndWithTheDefaultModesMessage)
{
    const FaultCase& c = GetParam();
    const std::string project = save("f.chg", 0);
    std::map<bool, CliResult> results;
    std::map<bool, std::vector<std::string>> sent;
    for (bool fast : {false, true}) {
        const std::string log = dir.at(std::string(fast ? "fast" : "default") + ".log");
        // A copy, because the case is const and both rounds start from the same arguments.
        std::vector<std::string> simArgs = c.simArgs;
        simArgs.insert(simArgs.end(), {"--log", log});
        if (!c.download)
            simArgs.insert(simArgs.end(), {"--load", project});
        const auto gateway = sim(0, fast, simArgs);
        // The download runs without --no-verify here, so its read-back belongs to the compared
        // behaviour.
        std::vector<std::string> args =
            c.download ? std::vector<std::string>{"serial-download", project, "--port", gateway->firstLine(),
                                                  "--yes"}
                       : std::vector<std::string>{"serial-upload", "--port", gateway->firstLine(), "-o",
                                                  dir.at(fast ? "fast.chg" : "default.chg")};
        if (fast)
            args.push_back("--fast");
        results[fast] = cli(args);
        sent[fast] = requests(log);
    }
    // The default run has to fail first. Without this check a fault that never took effect would
    // give two equal successes and pass.
    EXPECT_EQ(results[false].exitCode, 1) << c.what << ": " << results[false].err;
    EXPECT_EQ(results[true].exitCode, results[false].exitCode) << c.what;
    // The whole error output is compared. The upload runs write to different file names, so the
    // messages can match only as long as they do not name the output file.
    EXPECT_EQ(results[true].err, results[false].err) << c.what;
    // Equal lists mean that both modes stop after the same request and that neither sends an extra
    // one.
    EXPECT_EQ(sent[true], sent[false]) << c.what;
}

// The late rows use 400 ms, which is past the 300 ms for the first byte in the fast reading and
// past the 350 ms at which the default polling gives up, so both modes run into a timeout. The
// value after --on is the hex code of the frame concerned, and the two rows for code 10 differ
// only in --e1.
INSTANTIATE_TEST_SUITE_P(
    Faults, FastModeFaults,
    ::testing::Values(
        FaultCase{"silent", true, {"--fault", "silent"}},
        FaultCase{"late device information", false, {"--fault", "late", "--on", "01", "--late-ms", "400"}},
        FaultCase{"late parameter block", false, {"--fault", "late", "--on", "04", "--late-ms", "400"}},
        FaultCase{"checksum of the fieldbus write", true, {"--fault", "checksum", "--on", "21"}},
        FaultCase{"checksum of a packet", false, {"--fault", "checksum", "--on", "16"}},
        FaultCase{"one slave only", true, {"--fault", "error", "--on", "10", "--e1", "3"}},
        FaultCase{"refused command", true, {"--fault", "error", "--on", "10", "--e1", "1"}},
        FaultCase{"truncated device information", true, {"--fault", "truncated", "--on", "01"}},
        FaultCase{"truncated count", false, {"--fault", "truncated", "--on", "15"}},
        FaultCase{"truncated packet", false, {"--fault", "truncated", "--on", "16"}},
        FaultCase{"long block while DeviceType 0", false, {"--fault", "wrong-form"}},
        FaultCase{"another gateway", true, {"--device-code", "2"}},
        FaultCase{"unknown device type", false, {"--device-code", "9"}}));

}  // namespace
}  // namespace tk880
