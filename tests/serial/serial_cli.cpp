// tk880-cli serial-ports, serial-download and serial-upload against tk880-sim on a
// pseudo-terminal, both run as processes in real time.

#include "SerialFixtures.h"
#include "support/CliRunner.h"
#include "support/GeneratedConfigs.h"
#include "support/SimProcess.h"

#include "model/ProjectFile.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using test::CliResult;
using test::ScratchDir;
using test::SimProcess;

// Gives each test its own scratch directory and the helpers to run the command line against a
// simulator process. GoogleTest builds a new fixture for every test, so project files and logs
// from one test are not seen by another.
class SerialCli : public ::testing::Test {
protected:
    ScratchDir dir{"tk880-serial-cli"};

    CliResult cli(const std::vector<std::string>& args) { return test::runCli(TK880_CLI, args, dir.path()); }

    // Writes a project built from an empty State and returns its path for the command line. A
    // failed save is reported with EXPECT because GoogleTest's ASSERT macros cannot be used in a
    // function that returns a value; the path is returned either way.
    std::string save(const std::string& name, const std::function<void(State&)>& build)
    {
        State state;
        build(state);
        std::string error;
        EXPECT_TRUE(saveProjectFile(state, dir.at(name), error)) << error;
        return dir.at(name);
    }

    // Starts a serial simulator of the given type, with further options placed after the standard
    // ones. The caller must hold the returned pointer while it uses the gateway, and takes the
    // port's path from firstLine(). A failed start is reported but does not stop the test.
    static std::unique_ptr<SimProcess> sim(int type, std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {"--serial", "--device-type", std::to_string(type)};
        args.insert(args.end(), more.begin(), more.end());
        auto process = std::make_unique<SimProcess>(TK880_SIM, args);
        EXPECT_EQ(process->error(), "");
        return process;
    }
};

// The same simulator process serves both commands, so the upload reads what the download left in
// it. The progress texts go to the error stream, which leaves the standard output empty.
TEST_F(SerialCli, DownloadThenUploadGivesTheConfigurationBack)
{
    const std::string file = save("sent.chg", test::deviceType0);
    // The frame log lets the test check the bytes on the line and not only the end result.
    const auto gateway = sim(0, {"--log", dir.at("frames.log")});
    const CliResult down = cli({"serial-download", file, "--port", gateway->firstLine()});
    ASSERT_EQ(down.exitCode, 0) << down.err;
    EXPECT_EQ(down.out, "");
    EXPECT_EQ(down.err,
              "下载DeviceNet参数配置\n下载Modbus参数配置\n下载Modbus命令配置\n下载完成!\n下载校验通过\n");
    // The frame of the second command: code 10, length 0d for 13 data bytes, among them node 07,
    // function 10 hex (16) and mapping address 40 00. The last byte, a9, is the low byte of the
    // sum of all those before it.
    EXPECT_NE(
        test::readFile(dir.path() / "frames.log").find("> 10 0d 00 01 07 10 01 2c 00 02 40 00 03 01 01 a9"),
        std::string::npos);

    // No run type is given, and the upload still succeeds because the gateway is of DeviceType 0.
    const CliResult up = cli({"serial-upload", "-o", dir.at("back.chg"), "--port", gateway->firstLine()});
    ASSERT_EQ(up.exitCode, 0) << up.err;
    EXPECT_EQ(up.err, "上载DeviceNet参数配置\n上载Modbus参数配置\n上载Modbus命令配置\n上载完成!\n");
    State back;
    std::string error;
    ASSERT_TRUE(loadProjectFile(back, dir.at("back.chg"), error)) << error;
    EXPECT_EQ(back.model.deviceType, 0);
    const CONFIG& c = back.store().ports[0];
    // The count is asserted first because the lines below index the second command and the second
    // node.
    ASSERT_EQ(c.commandCount, 2);
    EXPECT_EQ(c.commands[1].mapAddress, "4000");
    EXPECT_EQ(c.nodes[1].name, "节点-7");
    EXPECT_EQ(back.store().fieldbus[FieldbusField::OutputBytes], "112");
}

// The read-back after a download, and verify, name what the gateway holds differently: here a
// gateway started with another configuration than the project, one mapping address apart.
TEST_F(SerialCli, VerifyNamesWhatTheGatewayHoldsDifferently)
{
    const std::string file = save("sent.chg", test::deviceType0);
    const std::string other = save("other.chg", [](State& s) {
        test::deviceType0(s);
        s.store().ports[0].commands[1].mapAddress = "4002";
    });
    {
        const auto gateway = sim(0);
        // Verify must come before the download here, as only then does the gateway still lack the
        // project.
        EXPECT_EQ(cli({"verify", file, "--port", gateway->firstLine()}).exitCode, 1);  // the empty gateway
        ASSERT_EQ(cli({"serial-download", file, "--port", gateway->firstLine()}).exitCode, 0);
        const CliResult same = cli({"verify", file, "--port", gateway->firstLine()});
        EXPECT_EQ(same.exitCode, 0) << same.err;
        EXPECT_EQ(same.out, "");
    }
    // This gateway is loaded with the other project from the start, so the one difference comes
    // from the gateway and not from a failed download.
    const auto gateway = sim(0, {"--load", other});
    const CliResult differs = cli({"verify", file, "--port", gateway->firstLine()});
    EXPECT_EQ(differs.exitCode, 1) << differs.err;
    // The project's value stands left of the arrow and the gateway's right of it. The whole output
    // is compared, so no second difference may be listed.
    EXPECT_EQ(differs.out,
              "子网 / 节点-7 / 命令2 16 预置多个寄存器: 内存映射起始地址(十六进制) 4000H → 4002H\n");

    // Without the read-back the download's texts are the sequence's alone.
    const CliResult quiet = cli({"serial-download", file, "--port", gateway->firstLine(), "--no-verify"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "下载DeviceNet参数配置\n下载Modbus参数配置\n下载Modbus命令配置\n下载完成!\n");
}

// The added command starts at mapping address 1a, where the first command already lies, so their
// bytes overlap. Without --yes the question is answered No and the command exits with 1.
TEST_F(SerialCli, OverlappingCommandsAskTheConflictQuestion)
{
    const std::string file = save("overlap.chg", [](State& s) {
        test::deviceType0(s);
        test::addCommand(s.store().ports[0], "8", "3", "0", "2", "1a");  // over the first command's bytes
    });
    const auto gateway = sim(0);
    const CliResult no = cli({"serial-download", file, "--port", gateway->firstLine()});
    EXPECT_EQ(no.exitCode, 1);
    // The text is compared whole: after the refusal no progress line follows, so the download
    // sequence has not begun.
    EXPECT_EQ(no.err, "内存映射有冲突!是否下载配置? [否]\n");
    const CliResult yes = cli({"serial-download", "--yes", file, "--port", gateway->firstLine()});
    EXPECT_EQ(yes.exitCode, 0) << yes.err;
    // Only the first line is compared, since the progress texts of the download come after it.
    EXPECT_EQ(yes.err.substr(0, yes.err.find('\n')), "内存映射有冲突!是否下载配置? [是]");
}

// After the serial download's own checks, what check still finds is listed with the
// download-anyway question; --yes answers it and the frames go out.
TEST_F(SerialCli, WhatCheckStillFindsIsAskedBeforeTheLineIsUsed)
{
    // Clearing the register start leaves a project that passes the download's completeness test
    // but not the wider check.
    const std::string file = save("gap.chg", [](State& s) {
        test::deviceType0(s);
        s.store().ports[0].commands[0].registerStart.clear();
    });
    const auto gateway = sim(0);
    const CliResult no = cli({"serial-download", file, "--port", gateway->firstLine()});
    EXPECT_EQ(no.exitCode, 1);
    EXPECT_EQ(no.err, "子网 / 节点0 / 命令1 03 读保持寄存器 映射地址1aH: Modbus寄存器起始地址未填\n\n"
                      "仍要下载吗? [否]\n");
    const CliResult yes = cli({"serial-download", "--yes", file, "--port", gateway->firstLine()});
    EXPECT_EQ(yes.exitCode, 0) << yes.err;
    // The first progress line must follow the answer directly, which shows that the download
    // begins once the question is settled.
    EXPECT_NE(yes.err.find("仍要下载吗? [是]\n下载DeviceNet参数配置"), std::string::npos) << yes.err;
}

// The simulator gets its configuration from the project file, so the upload is tested without a
// download before it. The run type must be given as 2 to match the gateway.
TEST_F(SerialCli, UploadReadsAPreloadedFourSubnetGateway)
{
    const std::string file = save("preset.chg", test::deviceType2);
    const auto gateway = sim(2, {"--load", file});
    const CliResult up =
        cli({"serial-upload", "--port", gateway->firstLine(), "-o", dir.at("out.chg"), "--run-type", "2"});
    ASSERT_EQ(up.exitCode, 0) << up.err;
    State back;
    std::string error;
    ASSERT_TRUE(loadProjectFile(back, dir.at("out.chg"), error)) << error;
    EXPECT_EQ(back.model.deviceType, 2);
    // Each of the three ports is checked for something different, so a block decoded into the
    // wrong port would show.
    EXPECT_EQ(back.store().ports[1][Slot::Protocol], "Modbus从站");
    EXPECT_EQ(back.store().ports[2][Slot::CustomParity], "标记");
    EXPECT_EQ(back.store().ports[0].commandCount, 1);
}

// One way a transfer can fail: the simulator to start, the direction to run and a text that must
// appear among the errors.
struct FailureCase {
    const char* what;
    bool download;
    int simType;
    std::vector<std::string> simArgs;
    const char* message;
};

// SerialCli already derives from GoogleTest's Test class, so the parameter comes from
// WithParamInterface. TestWithParam would bring in Test a second time.
class SerialCliFailures : public SerialCli, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SerialCliFailures, ShowTheMessageAndExit1)
{
    const FailureCase& c = GetParam();
    const auto gateway = sim(c.simType, c.simArgs);
    CliResult r;
    // The project is of DeviceType 0 whatever the simulator's type, which is how the Profibus case
    // gets its mismatch.
    if (c.download)
        r = cli({"serial-download", save("f.chg", test::deviceType0), "--port", gateway->firstLine()});
    else
        r = cli({"serial-upload", "--port", gateway->firstLine(), "-o", dir.at("out.chg")});
    EXPECT_EQ(r.exitCode, 1) << c.what;
    // The message is searched for and not compared whole, because other texts such as progress
    // lines may stand around it.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.at("out.chg"))) << "no file after a failed upload";
}

// The value after --on is the request code in hexadecimal, as in the trace, where WriteCommand has
// code 10. The fault then hits that request and lets the earlier steps through. Error code 3 on
// that command is the one reported as a gateway that takes a single slave.
INSTANTIATE_TEST_SUITE_P(
    Faults, SerialCliFailures,
    ::testing::Values(
        FailureCase{"silent gateway", true, 0, {"--fault", "silent"}, "读网关设备类型超时，请检查串口设置等"},
        FailureCase{"a Profibus gateway", true, 1, {}, "设备类型不匹配"},
        FailureCase{"bad checksum",
                    true,
                    0,
                    {"--fault", "checksum", "--on", "21"},
                    "DeviceNet或Profibus参数配置下载出错"},
        FailureCase{"one slave only",
                    true,
                    0,
                    {"--fault", "error", "--on", "10", "--e1", "3"},
                    "不支持配置超过一个Modbus从站"},
        FailureCase{"parameter block 350 ms late",
                    false,
                    0,
                    {"--fault", "late", "--on", "04", "--late-ms", "350"},
                    "读Modbus配置超时"},
        FailureCase{
            "truncated count", false, 0, {"--fault", "truncated", "--on", "15"}, "读Modbus命令数出错"},
        FailureCase{"long block while DeviceType 0", false, 1, {"--fault", "wrong-form"}, "读Modbus配置出错"},
        FailureCase{"unknown device type",
                    false,
                    0,
                    {"--device-code", "9"},
                    "上载出错。请检查串口选择和配置、设备是否上电、是否处于配置模式等"}));

// The exact 280/350 ms edges are tested on the fake clock; in real time both sides keep 50 ms
// from the 300 ms limit, so a busy machine cannot turn either into the other.
TEST_F(SerialCli, AReplyInsideTheLimitIsReadInRealTime)
{
    // This delays the same request, code 04, as the failing case with 350 ms, so the two together
    // bracket the limit.
    const auto gateway = sim(0, {"--fault", "late", "--on", "04", "--late-ms", "250"});
    const CliResult r = cli({"serial-upload", "--port", gateway->firstLine(), "-o", dir.at("out.chg")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Three refusals in the order the command meets them: an incomplete project, a port that cannot be
// opened, and a project for a model that is not set up over the serial line.
TEST_F(SerialCli, RefusesBeforeTheLineWhenItCannot)
{
    const CliResult incomplete = cli({"serial-download",
                                      save("i.chg",
                                           [](State& s) {
                                               test::deviceType0(s);
                                               // A poll delay of -1 counts as not filled in. The
                                               // complete error text is compared, and it holds no
                                               // complaint about the port, so the project is judged
                                               // before the port is opened.
                                               s.store().ports[0][Slot::MasterPollDelay] = "-1";
                                           }),
                                      "--port", "/nonexistent"});
    EXPECT_EQ(incomplete.exitCode, 1);
    EXPECT_EQ(incomplete.err, "信息配置未完成，请继续完成配置后再下载!\n\n子网1轮询延时时间未填\n"
                              "信息配置未完成，请继续完成配置后再下载!\n");

    // With a complete project the command gets as far as opening the port, and only the first line
    // of the error is compared.
    const CliResult noPort =
        cli({"serial-download", save("ok.chg", test::deviceType0), "--port", "/nonexistent/tty"});
    EXPECT_EQ(noPort.exitCode, 1);
    EXPECT_EQ(noPort.err.substr(0, noPort.err.find('\n')), "端口/nonexistent/tty打开失败!");

    State ethernet;
    // The model and flags must be chosen before the reset, which takes both to lay out the store.
    chooseModel(ethernet.model, ethernet.flags, ModelChoice::Kv610qt);
    ethernet.store().reset(ethernet.model, ethernet.flags);
    std::string error;
    ASSERT_TRUE(saveProjectFile(ethernet, dir.at("eth.chg"), error));
    EXPECT_EQ(cli({"serial-download", dir.at("eth.chg"), "--port", "/dev/null"}).exitCode, 1);
}

// Exit code 2 marks a wrong command line, against 1 for a transfer that fails. The calls lack the
// project file, lack the output file, give a run type outside 0 to 3, and pass an argument where
// none is taken.
TEST_F(SerialCli, UsageErrorsExit2AndThePortListIsPaths)
{
    EXPECT_EQ(cli({"serial-download", "--port", "/dev/null"}).exitCode, 2);
    EXPECT_EQ(cli({"serial-upload", "--port", "/dev/null"}).exitCode, 2);
    EXPECT_EQ(cli({"serial-upload", "--port", "/dev/null", "-o", "x.chg", "--run-type", "4"}).exitCode, 2);
    EXPECT_EQ(cli({"serial-ports", "extra"}).exitCode, 2);
    const CliResult ports = cli({"serial-ports"});
    EXPECT_EQ(ports.exitCode, 0);
    std::istringstream lines(ports.out);
    // Which ports exist depends on the machine, so only the form of each line is checked, and an
    // empty list passes. Searching backwards from position 0 can match only at the start, which
    // makes it a prefix test.
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("/dev/", 0), 0u) << line;
}

// In another type's mode the gateway's answers are refused as the program refuses them; the
// command line then names the run that reads them.
TEST_F(SerialCli, UploadInAnotherTypesModeNamesTheRunType)
{
    // The upload below gives no run type, so it expects another type's frames than this gateway
    // sends.
    const auto gateway = sim(3);
    const CliResult up = cli({"serial-upload", "--port", gateway->firstLine(), "-o", dir.at("out.chg")});
    EXPECT_EQ(up.exitCode, 1);
    EXPECT_NE(up.err.find("读DeviceNet/Profibus配置出错\n"), std::string::npos) << up.err;
    EXPECT_NE(up.err.find("网关报告的DeviceType为3：请用 --run-type 3 上载"), std::string::npos) << up.err;
    // The output file may appear only after a successful upload, so a refused one must not leave
    // it behind.
    EXPECT_FALSE(std::filesystem::exists(dir.at("out.chg")));
}

// One copy of a gateway per DeviceType on the real line: download, upload in the gateway's own
// mode, and again; the first upload passes check and the second gives it back unchanged.
class SerialCliRoundTrip : public SerialCli, public ::testing::WithParamInterface<int> {};

// Both rounds go through one gateway. The first writes the generated project and reads it back as
// first.chg; the second writes first.chg and reads it back as second.chg.
TEST_P(SerialCliRoundTrip, SecondUploadGivesTheFirstBack)
{
    const int type = GetParam();
    const std::string sent = save("sent.chg", [type](State& s) {
        State made = test::serialConfig(type, test::ConfigSize::Small);
        s.model = made.model;
        s.store() = made.store();
    });
    // The project must pass check beforehand, because the downloads below run without --yes and a
    // remaining problem would bring up the download-anyway question and end them.
    ASSERT_EQ(cli({"check", sent}).exitCode, 0);
    const auto gateway = sim(type);
    const std::string runType = std::to_string(type);
    std::string from = sent;
    for (const char* out : {"first.chg", "second.chg"}) {
        const CliResult down = cli({"serial-download", from, "--port", gateway->firstLine()});
        ASSERT_EQ(down.exitCode, 0) << down.err;
        const CliResult up =
            cli({"serial-upload", "--port", gateway->firstLine(), "-o", dir.at(out), "--run-type", runType});
        ASSERT_EQ(up.exitCode, 0) << up.err;
        // The file just uploaded becomes the source of the next download.
        from = dir.at(out);
    }
    const CliResult checked = cli({"check", dir.at("first.chg")});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    // The projects are compared as JSON text, so a difference in any value that to-json writes
    // fails the test.
    const CliResult first = cli({"to-json", dir.at("first.chg")});
    const CliResult second = cli({"to-json", dir.at("second.chg")});
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(second.out, first.out);
}

INSTANTIATE_TEST_SUITE_P(EveryDeviceType, SerialCliRoundTrip, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace tk880

namespace tk880 {
namespace {

// Each way the line can fail: the trace shows the frame's verdict, the hint follows the message.
TEST_F(SerialCli, AFailedUploadTracesItsFramesAndSaysWhatToCheck)
{
    // A simulator fault with the two texts it must produce: one in the frame trace, one as the
    // closing advice.
    struct Case {
        std::vector<std::string> fault;
        std::string verdict;  // in the trace
        std::string hint;
    };
    // These line settings recur in three of the hints, so they are spelled once.
    const std::string line = "19200 bit/s、8个数据位、无校验、1个停止位";
    // None of the faults names a request code, so they already strike the first request,
    // ReadDeviceInfo. The late reply takes 400 ms, clear of the 300 ms limit.
    const std::vector<Case> cases = {
        {{"--fault", "silent"},
         ": timeout (limit 300 ms)",
         "串口上没有收到任何字节：请检查电缆是否接好、所选端口是否正确，以及波特率（DeviceType 0 为" + line +
             "）"},
        {{"--fault", "checksum"},
         ": bad checksum",
         "收到的帧中有1个校验和错误：请检查波特率（应为" + line + "）、校验位设置和线路干扰"},
        {{"--fault", "error", "--e1", "1"},
         "error reply to ReadDeviceInfo",
         "网关拒绝了该请求（错误应答 E1=1 "
         "E2=0）：网关不接受ReadDeviceInfo请求中的参数，请检查该项配置是否为网关所支持"},
        {{"--fault", "truncated"},
         ": short",
         "网关的应答不完整（收到5字节）：请检查波特率（应为" + line + "）和线路干扰"},
        {{"--fault", "late", "--late-ms", "400"},
         "(limit 300 ms)",
         "网关的应答来得太迟（超过300 ms的时限）：网关忙或线路过慢"},
    };
    for (const Case& c : cases) {
        const auto gateway = sim(0, c.fault);
        const CliResult r =
            cli({"serial-upload", "-o", dir.at("x.chg"), "--port", gateway->firstLine(), "--trace"});
        // The second word of the fault options is the fault's name and labels a failure, so each
        // entry needs at least two words.
        EXPECT_EQ(r.exitCode, 1) << c.fault[1];
        // The request has no data, so its sum is the code alone: 01 + 00 gives 01. It must be
        // traced whatever becomes of the reply.
        EXPECT_NE(
            r.err.find("serial > " + gateway->firstLine() + " ReadDeviceInfo code=01 length=0 checksum=01"),
            std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.verdict), std::string::npos) << c.fault[1] << ": " << r.err;
        // The hint is the last line, after the upload's own message.
        const size_t last = r.err.rfind('\n', r.err.size() - 2);
        // The search above starts two characters from the end to step over the final newline, so
        // it stops at the break before the last line. For "a\nb\n" it finds position 1, and the
        // text from position 2 is "b". With a single line nothing is found, and adding one to npos
        // wraps to 0, the start of the text.
        EXPECT_EQ(r.err.substr(last + 1, c.hint.size()), c.hint) << c.fault[1] << ": " << r.err;
    }
}

TEST_F(SerialCli, ASucceedingDownloadAddsNoHint)
{
    const std::string file = save("sent.chg", test::deviceType0);
    const auto gateway = sim(0);
    const CliResult down = cli({"serial-download", file, "--port", gateway->firstLine(), "--trace"});
    ASSERT_EQ(down.exitCode, 0) << down.err;
    // The length 13 is the 0d in the raw frame that the first test looks for in the simulator's
    // log.
    EXPECT_NE(down.err.find("WriteCommand code=10 length=13"), std::string::npos) << down.err;
    EXPECT_NE(down.err.find("NodeAddress=7"), std::string::npos) << down.err;
    EXPECT_EQ(down.err.find(": timeout"), std::string::npos) << down.err;
    // The read-back after the download is traced too.
    EXPECT_NE(down.err.find("下载完成!\n"), std::string::npos) << down.err;
    // The download itself writes commands, so a command packet being read shows that the read-back
    // took place.
    EXPECT_NE(down.err.find("ReadCommandPacket"), std::string::npos) << down.err;
}

}  // namespace
}  // namespace tk880
