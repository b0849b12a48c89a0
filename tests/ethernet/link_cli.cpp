// tk880-cli's link commands end to end against tk880-sim on loopback, each test with its own
// free ports and folder. Broadcasts go to 127.255.255.255 only.

#include "EthernetFixtures.h"

#include "support/CliRunner.h"
#include "support/EthernetSimProcess.h"

#include "link/Pcapng.h"

#include "editor/TagCsv.h"
#include "editor/TagMap.h"

#include "ethernet/MonitorSession.h"
#include "ethernet/TransferSessions.h"

#include "model/ProjectFile.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tk880 {
namespace {

using namespace tk880::test;
using Strings = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so dir is a fresh folder and file names
// such as in.chg can repeat across tests. A test starts one or more simulators with startSim, runs
// the command line program against one of them with cli, and compares the exit code, both output
// streams and the simulator's log.
class LinkCli : public ::testing::Test {
protected:
    // The caller owns the simulator and must keep the pointer for as long as the test needs it.
    // The port check does not stop the test: EXPECT is used because ASSERT returns without a
    // value, which this function cannot do.
    std::unique_ptr<EthernetSimProcess> startSim(Strings args)
    {
        auto sim = std::make_unique<EthernetSimProcess>(TK880_SIM_PATH, std::move(args));
        EXPECT_NE(sim->port(), 0);
        return sim;
    }
    // The port options go after the test's own arguments, so a test names just what it is about.
    // Local port 0 lets the system pick a free one, which keeps parallel runs apart. A test that
    // needs a certain local port must call runCli itself.
    CliResult cli(const EthernetSimProcess& sim, Strings args)
    {
        args.insert(args.end(), {"--gateway-port", std::to_string(sim.port()), "--local-port", "0",
                                 "--monitor-port", std::to_string(sim.monitorPort())});
        return runCli(TK880_CLI_PATH, args, dir.path());
    }
    // Saves a fresh configuration of the given model and returns its path. An empty inputBytes
    // leaves the default size in place, which shows up as 224 in the verify test. A failed save is
    // reported as a test failure, but the path is still returned.
    std::string project(ModelChoice choice, const std::string& name, const std::string& inputBytes = "")
    {
        auto state = downloadState(choice);
        if (!inputBytes.empty())
            state->store().fieldbus[FieldbusField::InputBytes] = inputBytes;
        std::string error;
        EXPECT_TRUE(saveProjectFile(*state, dir.at(name), error)) << error;
        return dir.at(name);
    }
    // The sim handles one socket's datagrams in order: once this one is logged, every earlier
    // monitor frame is too.
    void syncMonitor(EthernetSimProcess& sim)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001);
        a.sin_port = htons(sim.monitorPort());
        const char probe[3] = {'s', 'y', 'n'};
        sendto(fd, probe, sizeof probe, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::close(fd);
        EXPECT_TRUE(sim.waitFor("monitor ignored 3 bytes"));
    }

    ScratchDir dir{"tk880-link-cli"};
};

TEST_F(LinkCli, BroadcastSearchListsEveryGatewayInAnswerOrder)
{
    auto sim = startSim({"--address", "127.0.0.1", "--address", "127.0.0.2", "--firmware", "1.7"});
    const CliResult r = cli(*sim, {"search", "--broadcast", "127.255.255.255"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Two simulated gateways share one process, and their rows come in the order the answers
    // arrive. Rows go to stdout with tabs between the fields, while the closing status goes to
    // stderr, so the list can be piped on its own.
    EXPECT_EQ(r.out, " 1\tKV-610QT\t127.0.0.1\t00-1a-2b-00-00-01\t1.7\t允许远程配置\n"
                     " 2\tKV-610QT\t127.0.0.2\t00-1a-2b-00-00-02\t1.7\t允许远程配置\n");
    EXPECT_EQ(r.err, "搜索完成\n");
    EXPECT_TRUE(sim->waitFor("broadcast from 127.0.0.1"));
}

TEST_F(LinkCli, DirectSearchAndItsFaults)
{
    struct Case {
        Strings sim;
        int exit;
        std::string out;
    };
    // A case gives the simulator's arguments, the exit code and the exact stdout. A gateway that
    // forbids remote configuration still counts as found; silence, a short answer or a wrong code
    // counts as no gateway.
    const std::vector<Case> cases = {
        {{"--model", "KVS-600EN", "--forbid-remote"},
         0,
         " 1\tKVS-600EN\t127.0.0.1\t00-1a-2b-00-00-01\t2.0\t禁止远程配置\n"},
        // The row has the address the answer came from; another one written inside it is noted.
        {{"--answer-ip", "10.1.2.3"},
         0,
         " 1\tKV-610QT\t127.0.0.1\t00-1a-2b-00-00-01\t2.0\t允许远程配置\t（应答地址10.1.2.3）\n"},
        // Short answers are dropped as the broadcast search drops them.
        {{"--fault", "short"}, 1, ""},
        {{"--fault", "silent"}, 1, ""},
        {{"--fault", "wrong-code"}, 1, ""},
    };
    for (const Case& c : cases) {
        auto sim = startSim(c.sim);
        const CliResult r = cli(*sim, {"search", "--direct", "127.0.0.1"});
        EXPECT_EQ(r.exitCode, c.exit) << c.sim.back() << r.err;
        EXPECT_EQ(r.out, c.out) << c.sim.back();
        if (c.exit != 0) {
            EXPECT_EQ(r.err.find("搜索完成"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.rfind("未找到网关：地址127.0.0.1没有应答", 0), 0u) << r.err;
            // The port the answers were awaited on, not the "any free port" asked for.
            EXPECT_EQ(r.err.find("UDP端口0"), std::string::npos) << r.err;
        }
    }
    // The request goes up to three times within the one second; a lost first one is made good.
    auto silent = startSim({"--fault", "silent"});
    cli(*silent, {"search", "--direct", "127.0.0.1"});
    EXPECT_TRUE(silent->waitFor("search from 127.0.0.1", 3));
    auto lossy = startSim({"--fault", "lost"});
    // This fault drops the first request, so success proves that the repeat was sent.
    const CliResult r = cli(*lossy, {"search", "--direct", "127.0.0.1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind(" 1\tKV-610QT\t127.0.0.1\t", 0), 0u) << r.out;
}

TEST_F(LinkCli, SearchSaysWhenTheLocalPortIsHeld)
{
    auto sim = startSim({});
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The address is left at zero, so the socket binds to all local addresses, and port 0 makes
    // the system pick a free one; getsockname then tells which. The socket stays open while the
    // program runs, which keeps the port held.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    const std::string held = std::to_string(ntohs(a.sin_port));
    // Called directly because cli would append local port 0 and there would be no conflict.
    const CliResult r = runCli(TK880_CLI_PATH,
                               {"search", "--broadcast", "127.255.255.255", "--gateway-port",
                                std::to_string(sim->port()), "--local-port", held},
                               dir.path());
    ::close(fd);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "本机UDP端口" + held + "已被其他程序占用，无法搜索网关\n");
    // The port is claimed before anything is sent, so no request line such as "search from" or
    // "broadcast from" may appear in the simulator's log.
    EXPECT_EQ(sim->count("from"), 0u);
}

TEST_F(LinkCli, UsageErrors)
{
    auto sim = startSim({});
    // Exit code 2 is for a command line that cannot be run, as opposed to 1 for a run that failed.
    // In order, the lists lack the project file, lack the gateway address (twice), name two kinds
    // of search, give a word for the seconds, ask for --by-command without a project, and ask for
    // a CSV without --by-command.
    for (const Strings& args :
         {Strings{"download", "--ip", "127.0.0.1"}, Strings{"upload", "-o", "x.chg"}, Strings{"monitor"},
          Strings{"search", "--direct", "127.0.0.1", "--broadcast", "127.255.255.255"},
          Strings{"monitor", "--ip", "127.0.0.1", "--seconds", "soon"},
          Strings{"monitor", "--ip", "127.0.0.1", "--by-command"},
          Strings{"monitor", "--ip", "127.0.0.1", "--csv", "out.csv"}}) {
        const CliResult r = cli(*sim, args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(LinkCli, DownloadRestartThenUploadBringsTheConfigurationBack)
{
    auto sim = startSim({"--model", "KVS-600QT", "--firmware", "1.2"});
    const std::string in = project(ModelChoice::Kvs600qt, "in.chg", "100");
    CliResult r = cli(*sim, {"download", in, "--ip", "127.0.0.1", "--restart"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("下载配置已成功完成!"), std::string::npos);
    EXPECT_TRUE(sim->waitFor("restart accepted signature=TK880RST"));
    EXPECT_EQ(sim->count("write 1844 bytes"), 1u);

    r = cli(*sim, {"upload", "--ip", "127.0.0.1", "-o", dir.at("out.chg")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    State back;
    std::string error;
    ASSERT_TRUE(loadProjectFile(back, dir.at("out.chg"), error)) << error;
    // Type 4 with variant 1 is the KVS-600QT; the KV-610QT has variant 0. The input size 100
    // differs from the default 224, so finding it again shows that the value went through the
    // gateway and is not a default that was loaded.
    EXPECT_EQ(back.model.deviceType, 4);
    EXPECT_EQ(back.model.modelVariant, 1);
    EXPECT_EQ(back.store().fieldbus[FieldbusField::InputBytes], "100");

    // Without --restart the question is answered Cancel: no restart frame.
    r = cli(*sim, {"download", in, "--ip", "127.0.0.1", "--restart-signature", "ABCDEFGH"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Waiting for the third closed connection lets the log catch up with this run, so that the
    // count below means something. It must still be 1, from the first download.
    EXPECT_TRUE(sim->waitFor("connection closed by the program", 3));
    EXPECT_EQ(sim->count("restart"), 1u);
}

// A KV-610QT master with one server and two commands.
void twoCommands(State& s)
{
    putNode(s, 0, "3", "127.0.0.9");
    putCommand(s, 0, 1, "3", "4", "14");
    putCommand(s, 0, 1, "16", "2", "4000");
}

// twoCommands saved as two.chg.
std::string twoCommandsProject(const ScratchDir& dir)
{
    auto state = downloadState(ModelChoice::Kv610qt);
    twoCommands(*state);
    std::string error;
    EXPECT_TRUE(saveProjectFile(*state, dir.at("two.chg"), error)) << error;
    return dir.at("two.chg");
}

// The read-back comes before the restart offer; verify compares without downloading; a gateway
// that stores something else than it took is named field by field.
TEST_F(LinkCli, ReadBackAndVerifyNameWhatTheGatewayHoldsDifferently)
{
    const std::string two = twoCommandsProject(dir);

    auto sim = startSim({"--firmware", "2.0"});
    CliResult r = cli(*sim, {"download", two, "--ip", "127.0.0.1", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.out, "");
    const size_t passed = r.err.find("下载校验通过");
    ASSERT_NE(passed, std::string::npos) << r.err;
    // The text of the passed check must come before the restart question: a restart is offered
    // after the stored image has been compared.
    EXPECT_LT(passed, r.err.find("是否要远程执行重新启动网关操作"));
    r = cli(*sim, {"verify", two, "--ip", "127.0.0.1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");

    auto other = startSim({"--firmware", "2.0", "--fault", "store-other", "--fault-on", "download"});
    r = cli(*other, {"download", two, "--ip", "127.0.0.1", "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    // The project's value stands left of the arrow and what the gateway holds stands right of it.
    // stdout carries just these lines, so a script can read the differences without the status
    // text.
    const std::string moved =
        "以太网 / 节点-127.0.0.9-3 / 命令1 03 读保持寄存器: 内存映射起始地址(十六进制) 14H → 16H\n";
    EXPECT_EQ(r.out, moved);
    EXPECT_NE(r.err.find("下载校验失败"), std::string::npos) << r.err;
    r = cli(*other, {"verify", two, "--ip", "127.0.0.1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, moved);

    // Off, the download is the sequence alone: no read request reaches the gateway.
    const size_t reads = other->count("read, answering");
    r = cli(*other, {"download", two, "--ip", "127.0.0.1", "--yes", "--no-verify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("下载校验"), std::string::npos);
    EXPECT_EQ(other->count("read, answering"), reads);

    EXPECT_EQ(cli(*sim, {"verify", two}).exitCode, 2);
    // A gateway address is required, and an address together with --port is refused as well; both
    // are usage errors, not failed comparisons.
    EXPECT_EQ(cli(*sim, {"verify", two, "--ip", "127.0.0.1", "--port", "/tmp/none"}).exitCode, 2);
}

// The fieldbus sizes of a KV-610QT travel in the image although its grid shows a fixed text for
// them: a gateway holding other ones does not verify.
TEST_F(LinkCli, VerifyNamesFieldbusSizesTheGridDoesNotShow)
{
    // held has 100 input bytes and planned the default 224. The gateway is given held, so
    // verifying held passes and verifying planned names the size, with the project's 224 first and
    // the gateway's 100 second.
    const std::string held = project(ModelChoice::Kv610qt, "held.chg", "100");
    const std::string planned = project(ModelChoice::Kv610qt, "planned.chg");
    auto sim = startSim({"--firmware", "2.0"});
    CliResult r = cli(*sim, {"download", held, "--ip", "127.0.0.1", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    r = cli(*sim, {"verify", held, "--ip", "127.0.0.1"});
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    r = cli(*sim, {"verify", planned, "--ip", "127.0.0.1"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "现场总线: Profibus输入字节数 224 → 100\n");
}

TEST_F(LinkCli, DownloadStopsOnEveryRefusalAndFailure)
{
    // connects tells whether the failure comes after the TCP connection was opened or before it.
    // An empty message marks the case that must succeed. hint has to be listed wherever the
    // program prints one, because stderr is compared as a whole.
    struct Case {
        const char* name;
        Strings sim;
        ModelChoice file;
        std::string message;
        bool connects;
        std::string hint = "";  // the line the frame log adds under the message
    };
    // A KVS-600QT that misbehaves on the download.
    const auto faulty = [](const char* fault) {
        return Strings{"--model", "KVS-600QT", "--fault", fault, "--fault-on", "download"};
    };
    // The image went out whole: the gateway may hold it though it never said so.
    const std::string mayHold = std::string(kWriteFailedText) + "\n" + kMayHoldImageText;
    // The first two are settled by the search answer, which gives the model and the remote
    // permission, so no connection is made. In the silent and closed cases all 1844 bytes were
    // sent, hence the longer message; a wrong code gets the plain failure. A split answer has to
    // be put together from its pieces and counts as a success.
    const std::vector<Case> cases = {
        {"mismatch",
         {"--model", "KV-610QT"},
         ModelChoice::Kvs600qt,
         "选择的设备类型不匹配(当前配置模式为KVS-600QT配置模式)",
         false},
        {"forbidden",
         {"--model", "KVS-600QT", "--forbid-remote"},
         ModelChoice::Kvs600qt,
         "远程配置被禁止，请检查本地拨码开关的状态!",
         false},
        {"wrong code", faulty("wrong-code"), ModelChoice::Kvs600qt, "写入失败!", true,
         "网关应答的命令码为5，而所发请求的命令码为6：应答的不是本程序所问的网关或服务"},
        {"silent", faulty("silent"), ModelChoice::Kvs600qt, mayHold, true,
         "网关在1500 ms内没有应答（已发送1844字节，收到0字节）"},
        {"closed", faulty("closed"), ModelChoice::Kvs600qt, mayHold, true,
         "网关在应答之前关闭了连接（已发送1844字节）"},
        {"split answer", faulty("split"), ModelChoice::Kvs600qt, "", true},
    };
    for (const Case& c : cases) {
        auto sim = startSim(c.sim);
        const std::string in = project(c.file, std::string("in-") + c.name + ".chg");
        const CliResult r = cli(*sim, {"download", in, "--ip", "127.0.0.1", "--yes", "--restart"});
        if (c.message.empty()) {
            EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
            EXPECT_TRUE(sim->waitFor("restart accepted")) << c.name;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.err, c.message + "\n" + (c.hint.empty() ? "" : c.hint + "\n")) << c.name;
        // The log comes through a pipe: wait for a line that must be there, count one that must not.
        if (c.connects)
            EXPECT_TRUE(sim->waitFor("connection accepted")) << c.name;
        else
            EXPECT_EQ(sim->count("connection accepted"), 0u) << c.name;
        // --restart was given in these runs too, yet a download that failed must not go on to a
        // restart.
        EXPECT_EQ(sim->count("restart"), 0u) << c.name;
    }
}

TEST_F(LinkCli, ADownloadGoesWhereTheAnswerCameFromAndAsksWhenItNamesAnother)
{
    auto sim = startSim({"--model", "KVS-600QT", "--answer-ip", "10.9.9.9"});
    const std::string in = project(ModelChoice::Kvs600qt, "in.chg");
    CliResult r = cli(*sim, {"download", in, "--ip", "127.0.0.1"});
    // Without --yes the question about the other address is answered no, shown as [否], and the run
    // ends before a connection is opened.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("10.9.9.9"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[否]"), std::string::npos) << r.err;
    EXPECT_EQ(sim->count("connection accepted"), 0u);

    r = cli(*sim, {"download", in, "--ip", "127.0.0.1", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The image reaches the simulator on loopback, so the download went to the sender of the
    // answer and not to 10.9.9.9.
    EXPECT_TRUE(sim->waitFor("write 1844 bytes"));
}

TEST_F(LinkCli, UploadWritesTheFileOnlyAfterASoundAnswer)
{
    struct Case {
        const char* fault;
        int exit;
        std::string message;
        std::string hint;  // the frame log's line under the message
    };
    // The short answer breaks off after 922 bytes, half of the expected 1844. In the closed case
    // just the 8-byte read request had been sent. Code 5 is the read and 6 the write, so the
    // wrong-code text here has the two numbers the other way round from the download's.
    const std::vector<Case> cases = {
        {"split", 0, "", ""},
        {"wrong-code", 1, "读取配置失败!",
         "网关应答的命令码为6，而所发请求的命令码为5：应答的不是本程序所问的网关或服务"},
        {"short", 1, "上载配置报文数据长度不对！",
         "网关的应答在完整之前中断（收到922字节）：请检查网络连接是否稳定"},
        {"closed", 1, "读取配置失败,请确认IP地址和端口号是否正确!",
         "网关在应答之前关闭了连接（已发送8字节）"},
    };
    for (const Case& c : cases) {
        auto sim = startSim({"--model", "KVS-600QT", "--fault", c.fault, "--fault-on", "upload"});
        const std::string out = dir.at(std::string("up-") + c.fault + ".chg");
        const CliResult r = cli(*sim, {"upload", "--ip", "127.0.0.1", "-o", out});
        EXPECT_EQ(r.exitCode, c.exit) << c.fault << ": " << r.err;
        // One comparison covers both directions: the file must be there after a success and must
        // not be there, not even empty or partial, after a failure.
        EXPECT_EQ(std::filesystem::exists(out), c.exit == 0) << c.fault;
        if (c.exit != 0) {
            EXPECT_EQ(r.err, c.message + "\n" + c.hint + "\n") << c.fault;
        }
    }
}

TEST_F(LinkCli, AnUploadOfMoreThan128CommandsSaysHowManyTheGatewayReported)
{
    // The answer is built by hand so that its count can disagree with its size: it has room for
    // 128 entries but reports 200. The length field leaves out the header, as it does in the
    // images that are sent.
    std::vector<uint8_t> a(kCompactImageBaseSize + kCompactMaxCommands * kEthernetCommandSize, 0);
    putBe32(a, 0, kCodeReadConfig);
    putBe32(a, 4, static_cast<uint32_t>(a.size() - kFrameHeaderSize));
    putBe32(a, kOffCommandCount, 200);
    for (size_t k = 0; k < kCompactMaxCommands; ++k) {
        const size_t at = kOffCommands + k * kEthernetCommandSize;
        putBe32(a, at, 0x7F000005);
        a[at + 4] = 1;
        a[at + 5] = 3;
        a[at + 9] = 1;
    }
    const std::string answer = dir.at("answer.bin");
    {
        // The inner scope closes the stream, so the bytes are in the file before the simulator is
        // started with it.
        std::ofstream f(answer, std::ios::binary);
        f.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
    }
    auto sim = startSim({"--model", "KV-610QT", "--firmware", "2.0", "--answer", answer});
    const std::string out = dir.at("many.chg");
    const CliResult r = cli(*sim, {"upload", "--ip", "127.0.0.1", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "上载配置已成功完成!\n网关报告了200条命令,只读取了前128条\n");
    State back;
    std::string error;
    ASSERT_TRUE(loadProjectFile(back, out, error)) << error;
    // The file keeps the 128 commands that could be read and the run still succeeds; the reported
    // 200 appears in the message.
    EXPECT_EQ(back.store().ports[0].commandCount, 128);
}

TEST_F(LinkCli, UploadModeSwitchNeedsYes)
{
    auto sim = startSim({"--model", "KV-610QT"});
    const std::string out = dir.at("switched.chg");
    CliResult r = cli(*sim, {"upload", "--ip", "127.0.0.1", "-o", out, "--run-model", "KVS-600EN"});
    // --run-model states the mode the program is in. The gateway reports another model, and
    // switching needs consent: without --yes the answer is no, and there is neither a file nor a
    // connection.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "当前配置模式为KVS-600EN配置模式,是否自动切换到KV-610QT配置模式? [否]\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(sim->count("connection accepted"), 0u);

    r = cli(*sim, {"upload", "--ip", "127.0.0.1", "-o", out, "--run-model", "KVS-600EN", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    State back;
    std::string error;
    ASSERT_TRUE(loadProjectFile(back, out, error)) << error;
    // The saved file follows the gateway, type 4 with variant 0, not the mode given on the command
    // line.
    EXPECT_EQ(back.model.deviceType, 4);
    EXPECT_EQ(back.model.modelVariant, 0);
}

TEST_F(LinkCli, MonitorListsRowsSavesRecordsAndSendsOneStopFrame)
{
    auto sim = startSim({"--monitor-interval-ms", "200", "--count1", "2", "--count2", "3"});
    const std::string saved = dir.at("io.txt");
    const CliResult r = cli(*sim, {"monitor", "--ip", "127.0.0.1", "--seconds", "3", "--save", saved});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each poll lists the newest of the five datagrams a second; the file keeps every one.
    const std::string rows = r.out;
    const auto listed = std::count(rows.begin(), rows.end(), '\n');
    ASSERT_GE(listed, 4) << rows;
    EXPECT_EQ(rows.rfind("1\t", 0), 0u);
    EXPECT_NE(rows.find("2\t"), std::string::npos);
    EXPECT_NE(rows.find("\tProfibus->EtherNet\t"), std::string::npos) << rows;
    const std::string file = readFile(saved);
    EXPECT_EQ(file.rfind("序号\t0\n时间\t", 0), 0u) << file;
    EXPECT_NE(file.find("数据/异常代码\t00 01 \n序号\t1\n"), std::string::npos) << file;
    EXPECT_NE(file.find("数据/异常代码\t80 81 82 \n\n"), std::string::npos) << file;
    size_t records = 0;
    for (size_t at = file.find("EtherNet->Profibus"); at != std::string::npos;
         at = file.find("EtherNet->Profibus", at + 1))
        ++records;
    // A listed datagram gives two rows, one for each direction, so listed / 2 is the number of
    // datagrams shown. With one every 200 ms about five arrive in a second, and the file must
    // therefore hold more records than were listed.
    EXPECT_GT(records, static_cast<size_t>(listed / 2)) << file;
    // Both counts below are exact, so the log has to be complete first; the stop frame comes at
    // the very end of the run and is the easiest to miss.
    syncMonitor(*sim);
    EXPECT_EQ(sim->count("monitor start"), 1u);
    EXPECT_EQ(sim->count("monitor stop"), 1u);
}

TEST_F(LinkCli, MonitorByCommandNamesEveryValueAndRecordsACsvThatConvertsBack)
{
    // The sim's datagram n carries input bytes n ... n+4 and output bytes 0x80+n ... 0x83+n.
    auto sim = startSim({"--monitor-interval-ms", "200", "--count1", "5", "--count2", "4"});
    auto state = downloadState(ModelChoice::Kv610qt);
    // Status address 2 and bit 0 put the node status at 0002H.0. The two commands take one
    // register each, at 0000H and 4000H, which leaves bytes such as 0003H and 4002H unmapped.
    const int node = putNode(*state, 0, "3", {}, true, "2", "0");
    putCommand(*state, 0, node, "3", "1", "0");
    state->store().ports[0].commands[0].registerStart = "12";
    putCommand(*state, 0, node, "16", "1", "4000");
    std::string error;
    ASSERT_TRUE(saveProjectFile(*state, dir.at("plant.chg"), error)) << error;
    {
        std::ofstream side(dir.at("plant.tags"));
        // The side file shares the project's base name and makes command 2 signed. The first
        // datagram's output bytes 80 81 are 0x8081 = 32897, and as int16 that is 32897 - 65536 =
        // -32639, the value expected in the list.
        side << "port=0 command=2 form=signed\n";
    }
    const std::string csvPath = dir.at("plant.csv");
    const CliResult r = cli(*sim, {"monitor", dir.at("plant.chg"), "--by-command", "--ip", "127.0.0.1",
                                   "--seconds", "2", "--csv", csvPath});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The first datagram, by name.
    for (const char* line : {"\t以太网 / 节点-3 / 设备状态\t-\t0002H.0\tbit\t0\n",
                             "\t以太网 / 节点-3 / 命令1 03 读保持寄存器\t12\t0000H\tuint16\t1\n",
                             "\t以太网 / 节点-3 / 命令2 16 预置多个寄存器\t0\t4000H\tint16\t-32639\n",
                             "\t未映射\t-\t0003H\tbyte\t03\n", "\t未映射\t-\t4002H\tbyte\t82\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_EQ(r.out.find("Profibus->EtherNet"), std::string::npos) << "the byte rows are not listed";

    std::istringstream csv(readFile(csvPath));
    std::string line;
    ASSERT_TRUE(std::getline(csv, line));
    const auto header = TagCsv::splitLine(line);
    // The time and the three mapped values; unmapped bytes get no column.
    ASSERT_EQ(header.size(), 4u) << line;
    EXPECT_EQ(header[0], "时间");
    std::vector<TagCsv::Column> columns;
    for (size_t i = 1; i < header.size(); ++i) {
        const auto c = TagCsv::parseTitle(header[i]);
        ASSERT_TRUE(c) << header[i];
        columns.push_back(*c);
    }
    EXPECT_EQ(columns[1].name, "以太网 / 节点-3 / 命令1 03 读保持寄存器");
    EXPECT_EQ(columns[1].modbusAddress, "12");
    EXPECT_EQ(columns[2].type, "int16");
    EXPECT_EQ(columns[2].order, "不交换");
    // Every row's values turn back into the bytes of one datagram.
    int rows = 0;
    while (std::getline(csv, line)) {
        const auto cells = TagCsv::splitLine(line);
        ASSERT_EQ(cells.size(), 4u) << line;
        EXPECT_EQ(cells[0].size(), 8u) << "HH:MM:SS";
        const auto status = TagCsv::rawOf(columns[0].type, cells[1]);
        const auto in = TagCsv::rawOf(columns[1].type, cells[2]);
        const auto out = TagCsv::rawOf(columns[2].type, cells[3]);
        ASSERT_TRUE(status && in && out) << line;
        // The high byte of the input register is the datagram number n, and the other values must
        // agree with it. For n = 3 the input is 0x0304, the output 0x8384 and the status bit (3 +
        // 2) & 1 = 1. The masks below keep the sums within one byte when n is large.
        const uint32_t n = *in >> 8;
        EXPECT_EQ(*in & 0xFF, (n + 1) & 0xFF) << line;
        EXPECT_EQ(*out, (((0x80 + n) & 0xFF) << 8) | ((0x81 + n) & 0xFF)) << line;
        EXPECT_EQ(*status, (n + 2) & 1) << line;
        ++rows;
    }
    // Two seconds at 200 ms give about ten datagrams; asking for five leaves room for a slow
    // start.
    EXPECT_GE(rows, 5);
}

// --save touches nothing before the gateway is found, refuses what a save refuses without waiting
// on it, and a run that found nothing leaves the file (or a project behind a link) as it was.
TEST_F(LinkCli, MonitorSaveLeavesFilesAloneUntilTheFirstRecord)
{
    auto sim = startSim({"--fault", "silent", "--fault-on", "search"});
    const std::string log = dir.at("old.txt");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the program runs.
    std::ofstream(log) << "yesterday\n";
    const std::string projectFile = project(ModelChoice::Kvs600en, "p.chg");
    const std::string projectBytes = readFile(projectFile);
    // The link target is relative and resolves within the same folder. A save that truncated its
    // target too early would empty the project behind the link.
    std::filesystem::create_symlink("p.chg", dir.at("link-to-project"));
    for (const std::string& target : {log, dir.at("link-to-project")}) {
        const CliResult r = cli(*sim, {"monitor", "--ip", "127.0.0.1", "--seconds", "5", "--save", target});
        EXPECT_EQ(r.exitCode, 1) << r.err;
    }
    EXPECT_EQ(readFile(log), "yesterday\n");
    EXPECT_EQ(readFile(projectFile), projectBytes);

    // Opening a pipe for writing normally waits for a reader, and there is none here: a program
    // that tried it would hang instead of failing.
    ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0644), 0);
    const size_t asked = sim->count("from");
    const CliResult fifo = cli(*sim, {"monitor", "--ip", "127.0.0.1", "--save", dir.at("fifo")});
    EXPECT_EQ(fifo.exitCode, 1);
    EXPECT_NE(fifo.err.find("无法保存文件“" + dir.at("fifo") + "”：它是管道"), std::string::npos) << fifo.err;
    const CliResult noFolder = cli(*sim, {"monitor", "--ip", "127.0.0.1", "--save", dir.at("none/io.txt")});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.err.find("No such file or directory"), std::string::npos) << noFolder.err;
    EXPECT_EQ(sim->count("from"), asked);  // both refused before anything was sent
}

TEST_F(LinkCli, AMonitorWhoseStartFrameWasLostAsksAgainAndShowsTheData)
{
    auto sim = startSim({"--fault", "lost", "--fault-on", "monitor", "--monitor-interval-ms", "200"});
    const CliResult r = cli(*sim, {"monitor", "--ip", "127.0.0.1", "--seconds", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\tEtherNet->Profibus\t"), std::string::npos) << r.out;
    syncMonitor(*sim);
    // Two start frames are expected: the lost one, which the simulator still logs, and its repeat.
    EXPECT_EQ(sim->count("monitor start"), 2u);
}

TEST_F(LinkCli, SilentMonitorIsInterruptedWithOneStopFrame)
{
    auto sim = startSim({"--fault", "silent", "--fault-on", "monitor"});
    const CliResult r = cli(*sim, {"monitor", "--ip", "127.0.0.1", "--seconds", "60"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty());
    // Nothing ever came: said apart from a connection that broke; the start frame was repeated.
    // The frame log adds where the data would have gone.
    const std::string hint = "网关没有发来任何监视数据报：请检查监视端口设置，并在防火墙中放行本机UDP端口";
    EXPECT_EQ(r.err.rfind(std::string(kNoMonitorDataText) + "\n" + hint, 0), 0u) << r.err;
    const std::string port =
        r.err.substr(std::min(r.err.size(), std::strlen(kNoMonitorDataText) + 1 + hint.size()));
    EXPECT_TRUE(port.size() > 1 && std::all_of(port.begin(), port.end() - 1, ::isdigit) &&
                port.back() == '\n')
        << port;
    syncMonitor(*sim);
    EXPECT_EQ(sim->count("monitor stop"), 1u);
    EXPECT_GE(sim->count("monitor start"), 2u);
}

TEST_F(LinkCli, AMonitorRunThatEndsOnTimeHavingHeardNothingFails)
{
    // Two seconds end the run before the silence limit: it still heard nothing, and says so.
    auto sim = startSim({"--fault", "silent", "--fault-on", "monitor"});
    const CliResult r = cli(*sim, {"monitor", "--ip", "127.0.0.1", "--seconds", "2"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty());
    // The message, then the frame log's hint naming where the data would have gone.
    EXPECT_EQ(r.err.rfind(std::string(kNoMonitorDataText) + "\n" + "网关没有发来任何监视数据报：", 0), 0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

}  // namespace
}  // namespace tk880

namespace tk880 {
namespace {

// Both ends' captures of one download hold the same frames, each named from the program's side.
TEST_F(LinkCli, TheSimulatorsCaptureMatchesTheProgramsFrameForFrame)
{
    auto sim = startSim({"--model", "KVS-600QT", "--capture", dir.at("gateway.pcapng")});
    const std::string in = project(ModelChoice::Kvs600qt, "in.chg");
    const CliResult r =
        cli(*sim, {"download", in, "--ip", "127.0.0.1", "--yes", "--capture", dir.at("program.pcapng")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto read = [&](const std::string& name) {
        const std::string bytes = readFile(dir.path() / name);
        return link::readPcapng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    const link::CaptureRead program = read("program.pcapng");
    const link::CaptureRead gateway = read("gateway.pcapng");
    ASSERT_EQ(program.error, "");
    ASSERT_EQ(gateway.error, "");
    // The search and its answer, the image and its answer, the read-back's request and answer.
    ASSERT_EQ(program.frames.size(), 6u);
    ASSERT_EQ(gateway.frames.size(), program.frames.size());
    for (size_t i = 0; i < program.frames.size(); ++i) {
        const link::FrameEntry& p = program.frames[i].entry;
        const link::FrameEntry& g = gateway.frames[i].entry;
        EXPECT_EQ(g.link, p.link) << i;
        EXPECT_EQ(g.direction, p.direction) << i;
        EXPECT_EQ(g.bytes, p.bytes) << i;
        EXPECT_EQ(g.peer.port, p.peer.port) << i;
        EXPECT_EQ(g.verdict, link::Verdict::Ok) << i;
    }
}

// --json: one object a line on stdout, the texts still on stderr, the exit codes unchanged.
std::vector<nlohmann::json> jsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    // parse throws on a line that is not JSON, so stray text on stdout, even an empty line, fails
    // the test that calls this.
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST_F(LinkCli, JsonSearchGivesOneObjectPerGateway)
{
    auto sim = startSim({"--address", "127.0.0.1", "--address", "127.0.0.2", "--firmware", "1.7"});
    CliResult r = cli(*sim, {"search", "--broadcast", "127.255.255.255", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto found = jsonLines(r.out);
    ASSERT_EQ(found.size(), 2u) << r.out;
    EXPECT_EQ(found[1]["number"], 2);
    EXPECT_EQ(found[1]["model"], "KV-610QT");
    EXPECT_EQ(found[1]["ip"], "127.0.0.2");
    EXPECT_EQ(found[1]["mac"], "00-1a-2b-00-00-02");
    EXPECT_EQ(found[1]["firmware"], "1.7");
    EXPECT_EQ(found[1]["remoteConfigAllowed"], true);
    EXPECT_EQ(r.err, "搜索完成\n");

    auto forbidden = startSim({"--address", "127.0.0.3", "--forbid-remote"});
    r = cli(*forbidden, {"search", "--direct", "127.0.0.3", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(jsonLines(r.out).size(), 1u);
    EXPECT_EQ(jsonLines(r.out)[0]["remoteConfigAllowed"], false);

    // Nobody there: no object, the status on stderr and exit code 1 as without --json.
    r = cli(*sim, {"search", "--direct", "127.0.0.9", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST_F(LinkCli, JsonTransferOutcomeCarriesMessageAndHint)
{
    struct Case {
        const char* name;
        Strings sim;
        int exitCode;
        std::string message;
        // Kept as a JSON value so that nullptr in the table compares equal to a null in the
        // output.
        nlohmann::json hint;
    };
    // In JSON the warning that the gateway may hold the image is a field of its own, where plain
    // output puts it on a second line. The wrong-code case has a null hint, although plain output
    // adds a line from the frame log there.
    const std::vector<Case> cases = {
        {"done", {"--model", "KVS-600QT"}, 0, kDownloadDoneText, nullptr},
        {"closed",
         {"--model", "KVS-600QT", "--fault", "closed", "--fault-on", "download"},
         1,
         kWriteFailedText,
         kMayHoldImageText},
        {"wrong code",
         {"--model", "KVS-600QT", "--fault", "wrong-code", "--fault-on", "download"},
         1,
         "写入失败!",
         nullptr},
        {"forbidden",
         {"--model", "KVS-600QT", "--forbid-remote"},
         1,
         "远程配置被禁止，请检查本地拨码开关的状态!",
         nullptr},
    };
    for (const Case& c : cases) {
        auto sim = startSim(c.sim);
        const std::string in = project(ModelChoice::Kvs600qt, std::string("in-") + c.name + ".chg");
        const CliResult r = cli(*sim, {"download", in, "--ip", "127.0.0.1", "--yes", "--json"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        const auto lines = jsonLines(r.out);
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << r.out;
        const nlohmann::json& j = lines[0];
        EXPECT_EQ(j["command"], "download") << c.name;
        EXPECT_EQ(j["ok"], c.exitCode == 0) << c.name;
        EXPECT_EQ(j["exit"], c.exitCode) << c.name;
        EXPECT_EQ(j["ip"], "127.0.0.1") << c.name;
        EXPECT_EQ(j["message"], c.message) << c.name;
        EXPECT_EQ(j["hint"], c.hint) << c.name;
    }

    auto sim = startSim({"--model", "KVS-600QT"});
    CliResult r = cli(*sim, {"upload", "--ip", "127.0.0.1", "-o", dir.at("up.chg"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0]["message"], kUploadDoneText);
    EXPECT_EQ(lines[0]["output"], dir.at("up.chg"));
    EXPECT_TRUE(std::filesystem::exists(dir.at("up.chg")));

    // A gateway that does not answer: the search's status is the outcome.
    r = cli(*sim, {"upload", "--ip", "127.0.0.9", "-o", dir.at("none.chg"), "--json"});
    EXPECT_EQ(r.exitCode, 1);
    lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0]["ok"], false);
    EXPECT_NE(lines[0]["message"].get<std::string>().find("127.0.0.9"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.at("none.chg")));
}

TEST_F(LinkCli, JsonVerifyAndReadBackTellDifferencesFromFailures)
{
    const std::string two = twoCommandsProject(dir);

    auto sim = startSim({"--firmware", "2.0"});
    CliResult r = cli(*sim, {"download", two, "--ip", "127.0.0.1", "--yes", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0]["differences"], 0);
    r = cli(*sim, {"verify", two, "--ip", "127.0.0.1", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0]["differences"], 0);
    EXPECT_EQ(lines[0]["message"], "网关中的配置与项目相同");

    // A gateway that stores something else: each difference an object, then the outcome.
    auto other = startSim({"--firmware", "2.0", "--fault", "store-other", "--fault-on", "download"});
    // The order matters: verify compares against the image that the faulty download left in the
    // simulator. Both commands list one difference, 14H against 16H, and then the outcome object.
    for (const char* command : {"download", "verify"}) {
        Strings args = {command, two, "--ip", "127.0.0.1", "--json"};
        if (std::string(command) == "download")
            args.push_back("--yes");
        r = cli(*other, args);
        EXPECT_EQ(r.exitCode, 1) << command;
        lines = jsonLines(r.out);
        ASSERT_EQ(lines.size(), 2u) << command << ": " << r.out;
        EXPECT_EQ(lines[0]["from"], "14H") << command;
        EXPECT_EQ(lines[0]["to"], "16H") << command;
        EXPECT_EQ(lines[1]["command"], command);
        EXPECT_EQ(lines[1]["differences"], 1) << command;
        EXPECT_EQ(lines[1]["ok"], false) << command;
    }
    // lines still holds the last pass of the loop, the verify. With the differences listed there
    // is no message, so the field is null.
    EXPECT_EQ(lines[1]["message"], nullptr);

    // Exit 1 also when the gateway is not there: no comparison was made.
    r = cli(*sim, {"verify", two, "--ip", "127.0.0.9", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    // Null means that nothing was compared, whereas 0 means compared and equal; a script must not
    // read one as the other.
    EXPECT_TRUE(lines[0]["differences"].is_null());
    EXPECT_NE(lines[0]["message"].get<std::string>().find("127.0.0.9"), std::string::npos);
}

TEST_F(LinkCli, JsonMonitorRowsThenTheOutcome)
{
    auto sim = startSim({"--monitor-interval-ms", "50"});
    const CliResult r = cli(*sim, {"monitor", "--ip", "127.0.0.1", "--seconds", "1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_GE(lines.size(), 2u) << r.out;
    // Rows are numbered from 1 and the outcome is the last line, so a reader can handle rows as
    // they come and take the final object as the result.
    EXPECT_EQ(lines.front()["number"], 1);
    EXPECT_TRUE(lines.front().contains("direction"));
    EXPECT_EQ(lines.back()["command"], "monitor");
    EXPECT_EQ(lines.back()["ok"], true);
}

}  // namespace
}  // namespace tk880
