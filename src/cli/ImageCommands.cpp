// Ethernet configuration images from a shell: build the bytes a download would send, and turn
// an uploaded answer back into a project file.

#include "Cli.h"
#include "CliCommands.h"

#include "ethernet/ImageDecoder.h"
#include "ethernet/ImageEncoder.h"
#include "ethernet/ReadAnswer.h"
#include "protocol/EthernetProtocol.h"
#include "rules/DownloadChecks.h"

#include "model/ProjectFile.h"

#include <algorithm>

namespace tk880::cli {

namespace {

// Loads the project whose mode decides the layout; only the Ethernet-configured models have one.
bool loadEthernetProject(State& state, const std::string& path)
{
    std::string error;
    if (!loadProjectFile(state, path, error)) {
        failLine(error);
        return false;
    }
    if (!state.model.isEthernetGateway()) {
        fail(path + "：DeviceType " + std::to_string(state.model.deviceType) +
             " 的网关通过串口配置，没有以太网配置映像");
        return false;
    }
    return true;
}

}  // namespace

const char* const kImageUsage = "image FILE.chg --firmware X.Y [--yes] -o OUT.bin [--run-model M]";
const char* const kDecodeUsage =
    "decode-image ANSWER.bin --into FILE.chg --firmware X.Y -o OUT.chg [--run-model M]";

int runImage(const Args& args)
{
    const auto firmware = args.option("--firmware");
    const auto out = args.option("-o");
    if (!firmware || !out || args.positional.size() != 1)
        return usageError(kImageUsage);
    State state;
    if (!initRunState(state, args))
        return 2;
    if (!loadEthernetProject(state, args.positional[0]))
        return 1;

    StderrPrompter prompter(args.flag("--yes"));
    if (!runDownloadChecks(state, prompter).go || !askRemainingProblems(state, prompter, *firmware)) {
        fail("未写出配置映像");
        return 1;
    }
    const DownloadImage image = buildDownloadImage(state, *firmware, prompter);
    if (!image.go) {
        fail("未写出配置映像");
        return 1;
    }

    std::string error;
    const std::string_view bytes(reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size());
    if (!writeFileAtomically(*out, bytes, error)) {
        failLine(error);
        return 1;
    }
    return 0;
}

int runDecodeImage(const Args& args)
{
    const auto into = args.option("--into");
    const auto firmware = args.option("--firmware");
    const auto out = args.option("-o");
    if (!into || !firmware || !out || args.positional.size() != 1)
        return usageError(kDecodeUsage);
    State state;
    if (!initRunState(state, args))
        return 2;
    if (!loadEthernetProject(state, *into))
        return 1;

    // An answer is a header and at most a 16-bit length of body; anything longer is no answer.
    constexpr size_t kLongestAnswer = kFrameHeaderSize + 0xFFFF;
    std::string answer;
    std::string error;
    if (!readFile(args.positional[0], answer, error, kLongestAnswer)) {
        failLine(error);
        return 1;
    }
    // An upload receives at most one buffer; anything after it never reaches the checks.
    const size_t size = std::min(answer.size(), kImageBufferSize);
    const auto* data = reinterpret_cast<const uint8_t*>(answer.data());
    if (const std::optional<std::string> refusal = checkReadAnswer(data, size)) {
        failLine(args.positional[0] + "：" + *refusal + "（未写出项目文件）");
        return 1;
    }
    decodeUploadAnswer(state, *firmware, data, size);

    if (!saveProjectFile(state, *out, error)) {
        failLine(error);
        return 1;
    }
    return 0;
}

}  // namespace tk880::cli
