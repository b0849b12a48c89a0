// The image commands of tk880-cli, run as a separate process on project files made here.

#include "../ethernet/EthernetFixtures.h"

#include "ethernet/ImageEncoder.h"
#include "rules/DownloadChecks.h"

#include "model/FieldText.h"
#include "model/ProjectFile.h"

#include "support/CliRunner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tk880::test {
namespace {

namespace fs = std::filesystem;

using CliRun = CliResult;

// Each test builds a State in memory, saves it in the scratch directory, runs the binary on it and
// judges the run by exit code, stderr text and the files left behind.
class ImageCli : public CliFixture {
protected:
    std::string save(State& state, const std::string& name)
    {
        std::string error;
        // EXPECT rather than ASSERT, since ASSERT can only return from a void function and this
        // one hands back the path for the command line.
        EXPECT_TRUE(saveProjectFile(state, path(name), error)) << error;
        return path(name);
    }

    static std::string read(const std::string& file) { return readFile(file); }

    static void write(const std::string& file, const std::string& bytes)
    {
        // The stream is a temporary, so it is flushed and closed when this statement ends, before
        // a later run opens the file. Binary mode keeps image bytes such as 0AH unchanged, and an
        // existing file is replaced.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // A gateway answers a read with the image it holds under the read code.
    static void asReadAnswer(const std::string& file)
    {
        std::string bytes = read(file);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_GE(bytes.size(), 4u);
        // The explicit length 4 is needed because the literal starts with NUL bytes: without it
        // the string would be empty and the code would be cut out instead of replaced. Four bytes
        // replace four, so the length stored further on still fits.
        bytes.replace(0, 4, std::string("\0\0\0\x05", 4));
        write(file, bytes);
    }
};

// Gives a one-node Ethernet project with as many commands as asked for. Command k+1 maps to 2+k in
// hexadecimal: two commands lie at 2H and 3H, and the 49th lies at 32H. Zero is allowed and leaves
// the node without commands.
std::unique_ptr<State> qtProject(int commands)
{
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& eth = state->store().ports[0];
    addNode(eth, "1", "192.168.0.20").statusAddress = "0";
    // One byte of coils each, side by side from 2H: nothing is claimed twice.
    for (int k = 0; k < commands; ++k)
        addCommand(eth, 1, "1", "8", hexText(static_cast<uint64_t>(2 + k))).mapBit = "0";
    return state;
}

// What the download of this state would send, computed in process.
std::vector<uint8_t> expectedImage(const State& saved, const std::string& firmware)
{
    // The checks and the encoder work on this separate State, filled with the model, flags and
    // store of the saved one, so the caller's project stays as it was written to disk.
    State state;
    state.model = saved.model;
    state.flags = saved.flags;
    state.store() = saved.store();
    // One prompter with two scripted Yes answers serves both the checks and the encoder, in that
    // order.
    ScriptedPrompter yes({true, true});
    // The checks come before encoding because the image is built from the state as they leave it.
    EXPECT_TRUE(runDownloadChecks(state, yes).go);
    const DownloadImage image = buildDownloadImage(state, firmware, yes);
    EXPECT_TRUE(image.go);
    return image.bytes;
}

TEST_F(ImageCli, WritesExactlyTheDownloadBytes)
{
    auto state = qtProject(2);
    const std::string file = save(*state, "qt.chg");
    const CliRun r = run({"image", file, "--firmware", "2.1", "-o", path("out.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = read(path("out.bin"));
    const auto expected = expectedImage(*state, "2.1");
    EXPECT_EQ(bytes.size(), kFixedImageSize);
    // The iterator pair copies every byte, zeros included, so the comparison covers the whole
    // image and not just its size.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
    // No temporary file is left beside the output: only the project and the image.
    EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator{}), 2);
}

TEST_F(ImageCli, Kv610qtQuestionIsAnsweredNoUnlessYes)
{
    auto state = downloadState(ModelChoice::Kv610qt);
    CONFIG& eth = state->store().ports[0];
    addNode(eth, "1", "10.0.0.2");
    // Each command reads two registers, 4 bytes, so the addresses 0, 4 and 8 touch without
    // overlapping. Decimal text serves as the hexadecimal address only because all three are below
    // ten; a fourth command would give "12", which is read as 12H.
    for (int k = 0; k < 3; ++k)
        addCommand(eth, 1, "3", "2", std::to_string(4 * k));
    const std::string file = save(*state, "kv.chg");
    const std::string out = path("kv.bin");

    // The run without --yes goes first: only while no earlier run has written the output can its
    // absence show that the No answer stopped the command.
    const CliRun no = run({"image", file, "--firmware", "2.0", "-o", out});
    EXPECT_EQ(no.exitCode, 1);
    EXPECT_NE(no.err.find("未进行冲突检测！是否下载配置？\n如协议类型"), std::string::npos) << no.err;
    // The question has a line break in it; on stderr that must be a plain newline with no carriage
    // return.
    EXPECT_EQ(no.err.find('\r'), std::string::npos) << no.err;
    EXPECT_NE(no.err.find("tk880-cli: 未写出配置映像\n"), std::string::npos) << no.err;
    EXPECT_FALSE(fs::exists(out));

    const CliRun yes = run({"image", file, "--firmware", "2.0", "--yes", "-o", out});
    ASSERT_EQ(yes.exitCode, 0) << yes.err;
    EXPECT_EQ(read(out).size(), 128u);

    // Older firmware: the notice goes to stderr and the fixed image is written.
    eth[Slot::ReadOnlyStart] = "5";
    const std::string older = save(*state, "kv19.chg");
    // The output still exists from the run before, so exit code 0 here also shows that an existing
    // file does not stop the command.
    const CliRun notice = run({"image", older, "--firmware", "1.9", "--yes", "-o", out});
    ASSERT_EQ(notice.exitCode, 0) << notice.err;
    EXPECT_NE(notice.err.find("该固件版本不支持只读寄存器首地址功能，其他配置正常下载"), std::string::npos);
    EXPECT_EQ(read(out).size(), kFixedImageSize);
}

TEST_F(ImageCli, StoppingChecksExitOneWithTheirMessage)
{
    auto empty = qtProject(1);
    empty->store().ports[0].commands[0].mapAddress.clear();
    // One command more than the limit of 48 named in the message.
    auto many = qtProject(49);
    const struct {
        // A reference, so the table only borrows the two projects; the local pointers above keep
        // ownership and must outlive it.
        std::unique_ptr<State>& state;
        std::string message;
    } cases[] = {{empty, "1的映射地址为空，请补充完整后重新下载!"},
                 {many, "该网关每个端口最多支持48条命令，以太网端口现有49条命令，请删减后重新下载!"}};
    for (const auto& c : cases) {
        const std::string file = save(*c.state, "stop.chg");
        // Both cases share these file names. The project is overwritten each round, and the image
        // needs no removal because neither case may create it.
        const std::string out = path("stop.bin");
        const CliRun r = run({"image", file, "--firmware", "2.1", "-o", out});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

// After the download's own checks, what check still finds is listed on stderr with the
// download-anyway question: No without --yes, Yes with it.
TEST_F(ImageCli, WhatCheckFindsIsAskedAndYesAnswersIt)
{
    auto state = qtProject(1);
    // The download's own checks let an empty register start pass, so this project reaches the
    // later question instead of stopping early.
    state->store().ports[0].commands[0].registerStart.clear();
    const std::string file = save(*state, "gap.chg");
    const std::string out = path("gap.bin");
    // The start of the expected text holds the place and the fault, the end holds the question.
    // Each run below adds the answer it should show, which ties the printed answer to the exit
    // code. The 2H is where qtProject puts its first command.
    const std::string listed = "以太网 / 新节点 / 命令1 01 读线圈状态 映射地址2H: Modbus寄存器起始地址未填"
                               "\n\n仍要下载吗?";

    const CliRun no = run({"image", file, "--firmware", "2.1", "-o", out});
    EXPECT_EQ(no.exitCode, 1);
    EXPECT_NE(no.err.find(listed + " [否]"), std::string::npos) << no.err;
    EXPECT_FALSE(fs::exists(out));

    const CliRun yes = run({"image", file, "--firmware", "2.1", "--yes", "-o", out});
    EXPECT_EQ(yes.exitCode, 0) << yes.err;
    EXPECT_NE(yes.err.find(listed + " [是]"), std::string::npos) << yes.err;
    EXPECT_TRUE(fs::exists(out));
}

TEST_F(ImageCli, DecodeImageRebuildsTheProject)
{
    auto source = qtProject(2);
    // A start that differs from the first command's shows that the value comes back with the right
    // command.
    source->store().ports[0].commands[1].registerStart = "300";
    const std::string file = save(*source, "src.chg");
    const std::string answer = path("answer.bin");
    ASSERT_EQ(run({"image", file, "--firmware", "2.1", "-o", answer}).exitCode, 0);
    // The image command writes the file with the download's code, which decode-image refuses, so
    // the code has to be changed first.
    asReadAnswer(answer);

    // The answer is decoded into this project, which has no node or command from the source; those
    // found in the result must come from the image.
    auto blank = downloadState(ModelChoice::Kvs600qt);
    const std::string into = save(*blank, "blank.chg");
    const std::string out = path("decoded.chg");
    const CliRun r = run({"decode-image", answer, "--into", into, "--firmware", "2.1", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    State decoded;
    std::string error;
    ASSERT_TRUE(loadProjectFile(decoded, out, error)) << error;
    const CONFIG& eth = decoded.store().ports[0];
    ASSERT_EQ(eth.commandCount, 2);
    ASSERT_EQ(eth.nodeCount, 1);
    // The source node was called 新节点. The decoded name is put together from the IP address and the
    // node address instead, so the original name did not come through the image.
    EXPECT_EQ(eth.nodes[0].name, "节点-192.168.0.20-1");
    EXPECT_EQ(eth.commands[1].registerStart, "300");
    // The second command was placed at 2+1, which is 3H.
    EXPECT_EQ(eth.commands[1].mapAddress, "3");
    // Recomputed with the mapping rule after the upload: 8 coils from bit 0 fill one byte.
    EXPECT_EQ(eth.commands[0].byteCount, "1");
}

// The upload's own checks run first: a damaged answer changes nothing and writes nothing.
TEST_F(ImageCli, DecodeImageRefusesAnswersTheUploadRefuses)
{
    auto source = qtProject(2);
    const std::string file = save(*source, "src.chg");
    const std::string image = path("image.bin");
    ASSERT_EQ(run({"image", file, "--firmware", "2.1", "-o", image}).exitCode, 0);
    asReadAnswer(image);
    const std::string good = read(image);
    // Returns a copy of the good answer with another length in bytes 6 and 7, high byte first: 300
    // would be stored as 01H and 2CH. The body is untouched, so only the stated length is wrong.
    auto withLength = [&](size_t length) {
        std::string b = good;
        b[6] = static_cast<char>(length >> 8);
        b[7] = static_cast<char>(length & 0xFF);
        return b;
    };
    const std::string badCode = std::string("\0\0\0\x06", 4) + good.substr(4);
    const struct {
        const char* name;
        std::string answer;
        const char* message;
    } cases[] = {
        {"empty", "", "读取配置失败!"},
        {"code cut short", good.substr(0, 3), "读取配置失败!"},
        {"header cut short", good.substr(0, 5), "上载配置报文数据长度不对！"},
        {"write code", badCode, "读取配置失败!"},
        {"body cut short", good.substr(0, good.size() - 1), "上载配置报文数据长度不对！"},
        {"length says more", withLength(good.size() - 8 + 1), "上载配置报文数据长度不对！"},
        {"trailing byte", good + "x", "上载配置报文数据长度不对！"},
    };
    auto blank = downloadState(ModelChoice::Kvs600qt);
    const std::string into = save(*blank, "blank.chg");
    for (const auto& c : cases) {
        // Adds the case name to a failure, since all cases share the same assertions and file
        // names.
        SCOPED_TRACE(c.name);
        const std::string answer = path("answer.bin");
        write(answer, c.answer);
        const std::string out = path("decoded.chg");
        const CliRun r = run({"decode-image", answer, "--into", into, "--firmware", "2.1", "-o", out});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // An endless device is refused after a bounded read, not decoded from a partial buffer.
    const CliRun zero =
        run({"decode-image", "/dev/zero", "--into", into, "--firmware", "2.1", "-o", path("z.chg")});
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_NE(zero.err.find("无法读取文件“/dev/zero”"), std::string::npos) << zero.err;
    EXPECT_FALSE(fs::exists(path("z.chg")));
}

TEST_F(ImageCli, RefusesBadArgumentsAndSerialProjects)
{
    auto state = qtProject(0);
    const std::string file = save(*state, "p.chg");
    // Both calls lack --firmware. Exit code 2 stands for a wrong command line, and 1 for a run
    // that started and was refused.
    EXPECT_EQ(run({"image", file, "-o", path("x.bin")}).exitCode, 2);
    EXPECT_EQ(run({"decode-image", file, "--into", file, "-o", path("x.chg")}).exitCode, 2);

    auto serial = std::make_unique<State>();
    serial->model.deviceType = 1;
    // The device type must be set before this call, because the store is laid out from the model
    // passed in.
    serial->store().reset(serial->model, serial->flags);
    const std::string serialFile = save(*serial, "serial.chg");
    // The command line is complete here, so the refusal comes from the project itself and ends
    // with 1, not 2.
    const CliRun r = run({"image", serialFile, "--firmware", "2.0", "-o", path("x.bin")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fs::exists(path("x.bin")));
    const CliRun missing =
        run({"decode-image", path("none.bin"), "--into", file, "--firmware", "2.0", "-o", path("x.chg")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(fs::exists(path("x.chg")));
    // A folder opens as a stream but has no bytes to read: not an empty answer.
    fs::create_directory(path("answer.bin"));
    const CliRun folder =
        run({"decode-image", path("answer.bin"), "--into", file, "--firmware", "2.0", "-o", path("x.chg")});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_FALSE(fs::exists(path("x.chg")));
}

}  // namespace
}  // namespace tk880::test
