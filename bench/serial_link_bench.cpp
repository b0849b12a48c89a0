// Serial download and upload of the largest configuration of each serially configured
// DeviceType, through a pseudo-terminal against tk880-sim, in real time:
//   wall_ms   the sequence's wall time
//   floor_ms  the time the exchange procedure's own sleeps and limits set for a gateway that
//             answers within one poll interval: the same sequence run on a fake clock against
//             the simulated gateway in process, so only the sleeps count
//   ratio     wall_ms / floor_ms (goal <= 1.05)
// The fast reading (BM_FastDownload, BM_FastUpload) against a simulator that paces its bytes at
// the line's speed and takes its reply latencies:
//   wall_ms   the sequence's wall time
//   wire_ms   bytes x character time of every request and reply, plus the simulator's latency
//             for each request: the time the line and the gateway themselves need
//   ratio     wall_ms / wire_ms (goal <= 1.5, printed as goal)
// and the longest stall of the user-interface thread while the real dialogs run a download and
// an upload (goal <= 50 ms): stall_ms is the longest gap between two ticks of a 1 ms timer, in
// the dialogs alone and in the program's upload command (new document and tree rebuild included).
// Run: QT_QPA_PLATFORM=offscreen serial_link_bench [--benchmark_filter=...]

#include "app/AppHarness.h"
#include "app/CommandTable.h"
#include "serial/SerialDownload.h"
#include "serial/SerialUpload.h"
#include "serial/TermiosLine.h"
#include "serial/ui/CDownload.h"
#include "sim/serial/SerialGatewayCore.h"
#include "support/FakeSerialLine.h"
#include "support/SimProcess.h"

#include "BenchSupport.h"

#include "model/ProjectFile.h"
#include "model/Prompter.h"
#include "model/State.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

using namespace tk880;
using namespace tk880::serial;

namespace {

constexpr int kNodes = 36;

// Every port a master with 36 nodes and 128 commands.
void fillLargest(State& state, int type)
{
    state.model = ModelState{};
    state.model.deviceType = type;
    ConfigStore& store = state.store();
    store.reset(state.model, state.flags);
    store.fieldbus[FieldbusField::BusAddress] = "3";
    store.fieldbus[FieldbusField::InputBytes] = type == 0 ? "160" : "112";
    store.fieldbus[FieldbusField::OutputBytes] = type == 0 ? "64" : "112";
    const int ports = type == 2 ? kPortCount : 1;
    for (int p = 0; p < ports; ++p) {
        CONFIG& c = store.ports[static_cast<size_t>(p)];
        c[Slot::Protocol] = "Modbus主站";
        c[Slot::MasterResponseTimeout] = "1000";
        c[Slot::MasterPollDelay] = "100";
        c[Slot::MasterScanRatio] = "1";
        c.nodeCount = kNodes;
        for (int i = 0; i < kNodes; ++i) {
            c.nodes[static_cast<size_t>(i)] = defaultNodeEntry();
            c.nodes[static_cast<size_t>(i)].address = std::to_string(i + 1);
            c.nodes[static_cast<size_t>(i)].name = "节点-" + std::to_string(i + 1);
        }
        c.commandCount = kMaxCommands;
        for (int j = 0; j < kMaxCommands; ++j) {
            CommandEntry& e = c.commands[static_cast<size_t>(j)];
            e = defaultCommandEntry();
            e.nodeAddress = std::to_string(j % kNodes + 1);
            e.nodeNumber = j % kNodes + 1;
            e.functionCode = "3";
            e.registerStart = std::to_string(j);
            e.dataCount = "1";
            e.mapAddress = "0";
            e.mapBit = "0";
        }
    }
}

using Ms = std::chrono::milliseconds;

int lineBaud(int type)
{
    return type == 2 ? kLineBaudFourSubnet : kLineBaud;
}

// The fast reading's pace at the line's speed.
ExchangePace fastPace(int type)
{
    return {true, lineBaud(type)};
}

// One run of the sequence over `line`; with a pace, the fast reading.
SerialOutcome runSequence(const State& state, int type, bool download, SerialLine& line, Clock& clock,
                          const std::optional<ExchangePace>& pace)
{
    NoProgress progress;
    if (download) {
        SerialDownload d(state.snapshot(), line, clock, progress);
        if (pace)
            d.setPace(*pace);
        return d.run();
    }
    SerialUpload u(type, line, clock, progress);
    if (pace)
        u.setPace(*pace);
    return u.run();
}

// The same sequence on a fake clock against the simulated gateway in process.
struct FakeRun {
    Ms sleeps{0};       // the fake clock's time: the sleeps alone
    double wireMs = 0;  // bytes x character time of every exchange, plus the gateway's latency
};

FakeRun fakeRun(int type, bool download, const std::optional<ExchangePace>& pace)
{
    State state;
    fillLargest(state, type);
    sim::SerialGatewayCore gateway(type);
    if (!download)
        gateway.load(state);
    const double charMs = 10'000.0 / lineBaud(type);
    FakeRun run;
    FakeClock clock;
    test::FakeSerialLine line(clock, [&](const Bytes& q) {
        std::vector<test::Arrival> arrivals;
        if (auto r = gateway.handle(q)) {
            run.wireMs += static_cast<double>(q.size() + r->bytes.size()) * charMs +
                          static_cast<double>(r->delay.count());
            arrivals.push_back({r->delay, r->bytes});
        }
        return arrivals;
    });
    if (!runSequence(state, type, download, line, clock, pace).done())
        return {};
    run.sleeps = clock.now();
    return run;
}

std::string writePreset(const QTemporaryDir& dir, int type)
{
    State state;
    fillLargest(state, type);
    const std::string path = dir.filePath(QStringLiteral("largest.chg")).toStdString();
    std::string error;
    saveProjectFile(state, path, error);
    return path;
}

// The sequence in real time through a pseudo-terminal against tk880-sim started with `simArgs`;
// the last run's wall time, or a negative value when the benchmark was skipped.
double wallOnSim(benchmark::State& bench, bool download, std::vector<std::string> simArgs,
                 const std::optional<ExchangePace>& pace)
{
    const int type = static_cast<int>(bench.range(0));
    QTemporaryDir dir;
    const std::string preset = writePreset(dir, type);
    std::vector<std::string> args = {"--serial", "--device-type", std::to_string(type)};
    args.insert(args.end(), simArgs.begin(), simArgs.end());
    if (!download)
        args.insert(args.end(), {"--load", preset});
    test::SimProcess sim(TK880_SIM, args);
    if (!sim.error().empty()) {
        bench.SkipWithError(sim.error().c_str());
        return -1;
    }
    State state;
    fillLargest(state, type);
    LineSettings settings;
    settings.baud = lineBaud(type);
    TermiosLine::Opened opened = TermiosLine::open(sim.firstLine(), settings);
    if (!opened.line) {
        bench.SkipWithError("cannot open the pseudo-terminal");
        return -1;
    }
    double wall = 0;
    for (auto _ : bench) {
        SteadyClock clock;
        const auto start = std::chrono::steady_clock::now();
        const SerialOutcome o = runSequence(state, type, download, *opened.line, clock, pace);
        wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!o.done())
            bench.SkipWithError(o.message.c_str());
    }
    return wall;
}

void transfer(benchmark::State& bench, bool download)
{
    const int type = static_cast<int>(bench.range(0));
    const Ms floor = fakeRun(type, download, std::nullopt).sleeps;
    const double wall = wallOnSim(bench, download, {}, std::nullopt);
    if (wall < 0)
        return;
    bench.counters["wall_ms"] = wall;
    bench.counters["floor_ms"] = static_cast<double>(floor.count());
    bench.counters["ratio"] = floor.count() > 0 ? wall / static_cast<double>(floor.count()) : 0;
}

void fastTransfer(benchmark::State& bench, bool download)
{
    const int type = static_cast<int>(bench.range(0));
    const double wire = fakeRun(type, download, fastPace(type)).wireMs;
    const double wall = wallOnSim(bench, download, {"--baud", "line"}, fastPace(type));
    if (wall < 0)
        return;
    bench.counters["wall_ms"] = wall;
    bench.counters["wire_ms"] = wire;
    bench.counters["ratio"] = wire > 0 ? wall / wire : 0;
    bench.counters["goal"] = 1.5;
}

void BM_FastDownload(benchmark::State& bench)
{
    fastTransfer(bench, true);
}
void BM_FastUpload(benchmark::State& bench)
{
    fastTransfer(bench, false);
}

void BM_SerialDownload(benchmark::State& bench)
{
    transfer(bench, true);
}
void BM_SerialUpload(benchmark::State& bench)
{
    transfer(bench, false);
}

// The real dialogs: the longest gap between ticks of a 1 ms timer on the user-interface thread
// while the sequence runs.
void dialogStall(benchmark::State& bench, bool download)
{
    const int type = static_cast<int>(bench.range(0));
    QTemporaryDir dir;
    const std::string preset = writePreset(dir, type);
    std::vector<std::string> args = {"--serial", "--device-type", std::to_string(type)};
    if (!download)
        args.insert(args.end(), {"--load", preset});
    test::SimProcess sim(TK880_SIM, args);
    State state;
    fillLargest(state, type);
    state.serialLink.comPorts = {{sim.firstLine(), {}}};
    state.serialLink.settingsChosen = true;
    state.serialLink.baudIndex = type == 2 ? 7 : 6;

    class Quiet : public Prompter {
    public:
        void inform(const std::string& t, const std::string&, PromptIcon) override { last = t; }
        bool askYesNo(const std::string&, const std::string&, PromptIcon) override { return true; }
        bool askOkCancel(const std::string&, const std::string&, PromptIcon) override { return true; }
        std::string last;
    } prompter;

    double longest = 0;
    for (auto _ : bench) {
        std::unique_ptr<SerialDialog> dialog;
        if (download) {
            auto d = std::make_unique<CDownload>(state, prompter);
            if (!d->initDialog()) {
                bench.SkipWithError(prompter.last.c_str());
                return;
            }
            dialog = std::move(d);
        } else {
            CDUpload::Hooks hooks{[] { return true; },
                                  [&state](const UploadTables& t) { decodeUpload(t, state); }};
            auto d = std::make_unique<CDUpload>(state, prompter, hooks);
            if (!d->initDialog()) {
                bench.SkipWithError(prompter.last.c_str());
                return;
            }
            dialog = std::move(d);
        }
        dialog->show();
        bench::StallMeter meter(1);
        meter.start();
        dialog->actionButton()->click();
        while (dialog->busy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The result and the last marks arrive as queued calls.
        QApplication::processEvents();
        meter.stop();
        longest = std::max(longest, meter.longestMs());
        if (!prompter.last.empty())
            bench.SkipWithError(prompter.last.c_str());
        dialog->reject();
    }
    bench.counters["stall_ms"] = longest;
}

void BM_DownloadDialogStall(benchmark::State& bench)
{
    dialogStall(bench, true);
}
void BM_UploadDialogStall(benchmark::State& bench)
{
    dialogStall(bench, false);
}

// The whole upload command in the main window, the new document and the rebuild of the tree of
// the largest four-subnet configuration included.
void BM_UploadCommandStall(benchmark::State& bench)
{
    QTemporaryDir dir;
    const std::string preset = writePreset(dir, 2);
    test::SimProcess sim(TK880_SIM, {"--serial", "--device-type", "2", "--load", preset});
    test::AppHarness h;
    if (!h.start(ModelChoice::Kv610qt) || !h.app->openDocumentFile(QString::fromStdString(preset))) {
        bench.SkipWithError("cannot start the program");
        return;
    }
    double longest = 0;
    bool uploaded = false;
    for (auto _ : bench) {
        LinkSettings& link = h.state().serialLink;
        link.comPorts = {{sim.firstLine(), {}}};
        link.portIndex = 0;
        link.settingsChosen = true;
        h.state().flags.modified = false;
        bench::StallMeter meter(1);
        // Presses "上载" once the dialog is up, and "退出" once it is done.
        QTimer driver;
        bool pressed = false;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<SerialDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (!pressed) {
                pressed = true;
                meter.start();
                dialog->actionButton()->click();
            } else if (!dialog->busy()) {
                meter.stop();
                uploaded = dialog->progress().statusB()->text() == QStringLiteral("上载完成!");
                dialog->reject();
            }
        });
        driver.start(10);
        h.action(cmd::Upload)->trigger();
        longest = std::max(longest, meter.longestMs());
    }
    if (!uploaded)
        bench.SkipWithError("the upload did not complete");
    bench.counters["stall_ms"] = longest;
}

}  // namespace

BENCHMARK(BM_SerialDownload)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SerialUpload)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastDownload)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastUpload)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadDialogStall)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadDialogStall)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadCommandStall)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return tk880::bench::runQtBenchmarks(argc, argv);
}
