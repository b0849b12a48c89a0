// The serial link from a shell: list the ports, download a project into a gateway of
// DeviceType 0..3 and upload one into a project file.

#include "Cli.h"
#include "CliCommands.h"
#include "LinkDiagnostics.h"

#include "serial/PortSettings.h"
#include "serial/RecordingLine.h"
#include "serial/SerialDownload.h"
#include "serial/SerialPort.h"
#include "serial/SerialUpload.h"

#include "editor/ConflictMap.h"
#include "rules/DownloadChecks.h"

#include "model/Clock.h"
#include "model/ProjectFile.h"

#include <chrono>
#include <iostream>

namespace tk880::cli {

const char* const kSerialPortsUsage = "serial-ports";
const char* const kSerialDownloadUsage =
    "serial-download FILE.chg --port DEVICE [--yes] [--fast] [--no-verify] [--trace] [--capture FILE.pcapng]";
const char* const kSerialUploadUsage =
    "serial-upload --port DEVICE -o OUT.chg [--run-type N] [--fast] [--trace] [--capture FILE.pcapng]";

namespace {

// Each step's text on stderr as it is marked done, and the closing status.
class StepPrinter : public serial::SerialProgress {
public:
    void setStatus(const std::string& a, const std::string& b) override
    {
        if (a.empty() && !b.empty())
            tell(b);
    }
    void hideMarks() override {}
    void nameSteps(const std::vector<std::string>& texts, bool) override { texts_ = texts; }
    void markDone(int index) override
    {
        if (index >= 0 && static_cast<size_t>(index) < texts_.size())
            std::cerr << texts_[static_cast<size_t>(index)] << '\n';
    }
    void hideLines(bool) override {}

private:
    std::vector<std::string> texts_;
};

// The port named on the command line, at the line settings of `deviceType`.
std::unique_ptr<serial::SerialLine> openPort(const std::string& device, int deviceType, Prompter& prompter)
{
    // Builds the settings from scratch for the device type, then adds the typed device and selects
    // it by the index that addTypedPort() returns. The result may be null, which both callers test
    // before using the line.
    LinkSettings settings;
    serial::refillPortList(settings, deviceType, {});
    settings.portIndex = serial::addTypedPort(settings, device);
    return serial::openConfiguredPort(settings, deviceType, prompter);
}

// Uploads the gateway on `line` into a scratch run of the project's mode and compares: 0 when the
// upload worked.
int uploadAndCompare(const State& project, serial::SerialLine& line, Prompter& prompter,
                     std::vector<Difference>& diffs)
{
    State scratch;
    scratch.model = project.model;
    scratch.store().reset(scratch.model, scratch.flags);
    SteadyClock clock;
    serial::NoProgress progress;  // the read-back shows no steps of its own
    serial::SerialUpload upload(project.model.deviceType, line, clock, progress);
    const serial::SerialOutcome outcome = upload.run();
    if (!outcome.done()) {
        if (!outcome.message.empty())
            prompter.inform(outcome.message, {}, PromptIcon::Warning);
        return 1;
    }
    serial::decodeUpload(upload.tables(), scratch);
    diffs = compareWithGateway(project.snapshot(), scratch.snapshot(), LinkKind::Serial);
    return 0;
}

// --fast reads each reply as soon as it is whole; the line runs at the baud of `deviceType`.
serial::ExchangePace paceOf(const Args& args, int deviceType)
{
    LinkSettings settings;
    serial::followDeviceType(settings, deviceType);
    return {args.flag("--fast"), serial::lineSettings(settings).baud};
}

// How long a failed run waits for a reply that may only be late, so the log can say so.
constexpr std::chrono::milliseconds kLateGrace{700};

// A serial hint names the line settings of the run's DeviceType.
void noteLine(CommandLog& log, int deviceType)
{
    log.context().deviceType = deviceType;
    log.context().lineBaud = deviceType == 2 ? serial::kLineBaudFourSubnet : serial::kLineBaud;
}

// Turns an outcome into an exit code: 0 when done, otherwise 1, with the message shown if there is
// one.
int finish(const serial::SerialOutcome& outcome, Prompter& prompter)
{
    if (outcome.done())
        return 0;
    if (!outcome.message.empty())
        prompter.inform(outcome.message, {}, PromptIcon::Warning);
    return 1;
}

}  // namespace

int runSerialPorts(const Args& args)
{
    if (!args.positional.empty())
        return usageError(kSerialPortsUsage);
    // The by-id name follows after a tab when there is one, so the device is the first column
    // either way. An empty list still exits with 0.
    for (const ComPort& port : serial::findComPorts())
        std::cout << port.device << (port.byId.empty() ? "" : "\t" + port.byId) << '\n';
    return 0;
}

int runSerialDownload(const Args& args, CommandLog& log)
{
    const auto port = args.option("--port");
    if (!port || args.positional.size() != 1)
        return usageError(kSerialDownloadUsage);
    State state;
    if (const int rc = loadRunProject(state, args, args.positional[0]))
        return rc;
    const int type = state.model.deviceType;
    if (type < 0 || type > 3) {
        fail(args.positional[0] + "：DeviceType " + std::to_string(type) + " 的网关通过以太网配置，不经串口");
        return 1;
    }
    StderrPrompter prompter(args.flag("--yes"));
    if (!serial::downloadIsComplete(state, prompter)) {
        prompter.inform(serial::kIncompleteMessage, {}, PromptIcon::Warning);
        return 1;
    }
    // The memory map as the conflict check paints it decides the conflict question.
    ConflictCheck{state};
    if (!serial::downloadMayStart(state, prompter) || !askRemainingProblems(state, prompter))
        return 1;
    const auto line = openPort(*port, type, prompter);
    if (!line)
        return 1;
    noteLine(log, type);
    serial::RecordingLine recorded(*line, log.log(), log.start(*port));
    SteadyClock clock;
    StepPrinter progress;
    serial::SerialDownload download(state.snapshot(), recorded, clock, progress);
    download.setPace(paceOf(args, type));
    const serial::SerialOutcome outcome = download.run();
    if (!outcome.done())
        recorded.finish(&clock, kLateGrace);
    if (const int rc = finish(outcome, prompter))
        return rc;
    if (args.flag("--no-verify"))
        return 0;
    // The read-back's frames go into the same log.
    std::vector<Difference> diffs;
    const int rc = uploadAndCompare(state, recorded, prompter, diffs);
    recorded.finish(&clock, kLateGrace);
    if (rc)
        return 1;
    return reportReadBack(diffs);
}

int readBackSerial(const State& project, const Args& args, const std::string& device,
                   std::vector<Difference>& diffs)
{
    (void)args;
    const int type = project.model.deviceType;
    if (type < 0 || type > 3) {
        fail("DeviceType " + std::to_string(type) + " 的网关通过以太网配置，不经串口");
        return 1;
    }
    StderrPrompter prompter(false);
    const auto line = openPort(device, type, prompter);
    if (!line)
        return 1;
    return uploadAndCompare(project, *line, prompter, diffs);
}

int runSerialUpload(const Args& args, CommandLog& log)
{
    const auto port = args.option("--port");
    const auto out = args.option("-o");
    if (!port || !out || !args.positional.empty())
        return usageError(kSerialUploadUsage);
    int runType = 0;
    if (const auto t = args.option("--run-type")) {
        if (t->size() != 1 || (*t)[0] < '0' || (*t)[0] > '3')
            return usageError(kSerialUploadUsage);
        runType = (*t)[0] - '0';
    }
    State state;
    if (!initRunState(state, args))
        return 2;
    state.model.deviceType = runType;
    state.store().reset(state.model, state.flags);

    StderrPrompter prompter(false);
    const auto line = openPort(*port, runType, prompter);
    if (!line)
        return 1;
    noteLine(log, runType);
    serial::RecordingLine recorded(*line, log.log(), log.start(*port));
    SteadyClock clock;
    StepPrinter progress;
    serial::SerialUpload upload(runType, recorded, clock, progress);
    upload.setPace(paceOf(args, runType));
    const serial::SerialOutcome outcome = upload.run();
    recorded.finish(&clock, kLateGrace);
    if (!outcome.done()) {
        const int rc = finish(outcome, prompter);
        // The frames' forms follow the mode in force: a gateway of another type answers in one
        // this run refuses. Say which run would read it.
        const int reported = upload.tables().deviceInfo[0] - 1;
        if (reported >= 0 && reported <= 3 && reported != runType &&
            outcome.kind == serial::SerialOutcome::Kind::Failed)
            fail("网关报告的DeviceType为" + std::to_string(reported) + "：请用 --run-type " +
                 std::to_string(reported) + " 上载");
        return rc;
    }
    serial::decodeUpload(upload.tables(), state);
    progress.setStatus("", serial::kUploadComplete);
    std::string error;
    if (!saveProjectFile(state, *out, error)) {
        failLine(error);
        return 1;
    }
    return 0;
}

}  // namespace tk880::cli
