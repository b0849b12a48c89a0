// The Ethernet link against the virtual gateway on loopback (the tk880-sim gateways, run on a
// thread of this process): wall time of search, download and upload beside the floor that the
// link's own pauses and timers set, and the longest UI-thread stall while the real dialogs run
// them, measured by a 10 ms heartbeat timer.
//   search    floor 1000 ms: the first 300 ms tick and its 350 ms receive timeout, then the one
//                            more tick after the first answers (due already) and its 350 ms
//   download  floor  700 ms: the 200 ms and 500 ms status pauses
//   upload    floor 1700 ms: the 1000 ms pause before the receive, then 200 ms and 500 ms
//   read-back floor 2400 ms: a download, then the upload it is read back by and the comparison
//   monitor   lag_ms: the age of the values each poll shows (gateway at 20 datagrams a second)
// Run: ethernet_link_bench (QT_QPA_PLATFORM=offscreen for no display). Counters: ratio (wall /
// floor, goal <= 1.05) and ui_stall_ms (goal <= 50; dialog runs only).

#include "compare/ConfigCompare.h"
#include "ethernet/ImageDecoder.h"
#include "ethernet/MonitorSession.h"
#include "ethernet/PosixNetwork.h"
#include "ethernet/SearchSession.h"
#include "ethernet/TransferSessions.h"
#include "ethernet/ui/CEthernetTransfer.h"
#include "ethernet/ui/CSearch.h"

#include "model/Prompter.h"
#include "model/SharedFlags.h"
#include "model/State.h"
#include "protocol/LayoutChoice.h"
#include "sim/ethernet/GatewaySim.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace tk880;

namespace {

using WallClock = std::chrono::steady_clock;

class Gateway {
public:
    explicit Gateway(long monitorIntervalMs = 1000) : sim_(options(monitorIntervalMs))
    {
        std::string error;
        if (!sim_.setup(error))
            throw std::runtime_error(error);
        thread_ = std::thread([this] { sim_.run([this] { return stop_.load(); }); });
    }
    ~Gateway()
    {
        stop_ = true;
        thread_.join();
    }
    EthernetSettings settings() const
    {
        EthernetSettings s;
        s.gatewayPort = sim_.port();
        s.monitorPort = sim_.monitorPort();
        s.localPort = 0;
        s.broadcastAddress = "127.255.255.255";
        return s;
    }

private:
    static sim::SimOptions options(long monitorIntervalMs)
    {
        sim::SimOptions o;
        o.monitorIntervalMs = monitorIntervalMs;
        o.addresses = {"127.0.0.1"};
        o.port = 0;
        o.monitorPort = 0;
        o.model = "KVS-600QT";
        o.log = false;
        return o;
    }
    sim::GatewaySim sim_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One gateway serves all six benchmarks. It is built at the first call and destroyed at program
// exit, where its destructor joins the thread.
Gateway& gateway()
{
    static Gateway g;
    return g;
}

// A gateway streaming 20 monitor datagrams a second.
Gateway& fastMonitorGateway()
{
    static Gateway g(50);
    return g;
}

// Drops messages and answers no to questions, so no prompt can hold up a timed run waiting for a
// user.
class Quiet : public Prompter {
public:
    void inform(const std::string&, const std::string&, PromptIcon) override {}
    bool askYesNo(const std::string&, const std::string&, PromptIcon) override { return false; }
    bool askOkCancel(const std::string&, const std::string&, PromptIcon) override { return false; }
};

// Names the loopback address that options() gives the simulator, so transfers reach it without a
// search.
EthernetTarget target()
{
    EthernetTarget t;
    t.targetAddress = "127.0.0.1";
    t.firmwareText = "1.0";
    return t;
}

// The model is chosen before the store is reset, because reset takes the model and flags as its
// input. The caller owns the result.
std::unique_ptr<State> qtState()
{
    auto s = std::make_unique<State>();
    chooseModel(s->model, s->flags, ModelChoice::Kvs600qt);
    s->store().reset(s->model, s->flags);
    return s;
}

// Turns a summed time into the counters. For example, 5 iterations totalling 3300 ms against a
// floor of 650 give a wall time of 660 ms and a ratio of about 1.015. A negative stallMs means
// that no stall was measured, while 0 is a real result and is shown.
void report(benchmark::State& state, double floorMs, double totalMs, double stallMs = -1)
{
    const double wall = totalMs / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = wall / floorMs;
    if (stallMs >= 0)
        state.counters["ui_stall_ms"] = stallMs;
}

// Keeps fractions of a millisecond, since the goal leaves just 5 percent above the floor.
double msSince(WallClock::time_point t)
{
    return std::chrono::duration<double, std::milli>(WallClock::now() - t).count();
}

// Times `body` once per iteration with a fresh clock, sockets and prompter; a body that returns an
// error text stops the run with it.
template <class Body> void timedSessions(benchmark::State& state, double floorMs, Body body)
{
    double total = 0;
    for (auto _ : state) {
        const auto t = WallClock::now();
        SteadyClock clock;
        PosixNetwork net;
        Quiet q;
        if (const char* error = body(net, clock, q)) {
            state.SkipWithError(error);
            break;
        }
        total += msSince(t);
    }
    report(state, floorMs, total);
}

void searchSession(benchmark::State& state)
{
    timedSessions(state, 1000, [](PosixNetwork& net, SteadyClock& clock, Quiet&) -> const char* {
        SearchSession s(net, clock, gateway().settings());
        return s.run(false, "").found.size() == 1 ? nullptr : "no gateway found";
    });
}

void downloadSession(benchmark::State& state)
{
    auto st = qtState();
    timedSessions(state, 700, [&](PosixNetwork& net, SteadyClock& clock, Quiet& q) -> const char* {
        DownloadSession s(net, clock, gateway().settings(), q);
        return s.download(*st, target()) ? nullptr : "download failed";
    });
}

void uploadSession(benchmark::State& state)
{
    timedSessions(state, 1700, [](PosixNetwork& net, SteadyClock& clock, Quiet& q) -> const char* {
        UploadSession s(net, clock, gateway().settings(), q);
        return s.upload(target()).ok ? nullptr : "upload failed";
    });
}

// What `tk880-cli download` does by default: the download, then the gateway read back into a scratch
// configuration of the same model and compared with the project.
void readBackSession(benchmark::State& state)
{
    auto st = qtState();
    timedSessions(state, 2400, [&](PosixNetwork& net, SteadyClock& clock, Quiet& q) -> const char* {
        const EthernetTarget to = target();
        DownloadSession down(net, clock, gateway().settings(), q);
        if (!down.download(*st, to))
            return "download failed";
        UploadSession up(net, clock, gateway().settings(), q);
        const UploadResult answer = up.upload(to);
        if (!answer.ok)
            return "upload failed";
        State scratch;
        scratch.model = st->model;
        scratch.flags = st->flags;
        scratch.store().reset(scratch.model, scratch.flags);
        decodeUploadAnswer(scratch, to.firmwareText, answer.answer.data(), answer.answer.size());
        const auto differences = compareWithGateway(st->snapshot(), scratch.snapshot(),
                                                    linkKindFor(scratch.model, to.firmwareText));
        return differences.empty() ? nullptr : "the gateway read back differs from the project";
    });
}

// Runs the event loop until `done`, measuring the longest gap between 10 ms heartbeats beyond
// the period itself.
double spinMeasuringStall(const std::function<bool()>& done)
{
    QElapsedTimer since;
    since.start();
    bench::StallMeter meter(10);
    meter.start();
    // The 20 s limit ends the wait even if the end signal does not come, so a run cannot hang
    // here.
    while (!done() && since.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    // The tail counts because the handler that ends the wait may itself have blocked the thread,
    // with no later tick to show it.
    meter.stop(true);
    // A longest gap of 14 ms means a stall of 4 ms; a gap just under the period would give a
    // negative value and is reported as 0.
    return std::max(0.0, meter.longestMs() - 10);
}

void searchDialog(benchmark::State& state)
{
    double total = 0;
    double stall = 0;
    for (auto _ : state) {
        const auto t = WallClock::now();
        EthernetTarget tg;
        SharedFlags flags;
        CSearch dialog(gateway().settings(), tg, flags, nullptr, [] { return false; });
        bool ended = false;
        QObject::connect(&dialog, &CSearch::searchEnded, [&] { ended = true; });
        dialog.show();
        stall = std::max(stall, spinMeasuringStall([&] { return ended; }));
        total += msSince(t);
    }
    report(state, 1000, total, stall);
}

void downloadDialog(benchmark::State& state)
{
    double total = 0;
    double stall = 0;
    auto st = qtState();
    for (auto _ : state) {
        const auto t = WallClock::now();
        Quiet q;
        CEthernetDownload dialog(*st, target(), gateway().settings(), q);
        bool ended = false;
        QObject::connect(&dialog, &CEthernetDownload::stepEnded, [&] { ended = true; });
        dialog.show();
        dialog.downloadButton()->click();
        // Keeps the worst stall over the iterations, not a mean, because a single long freeze is
        // what a user would notice.
        stall = std::max(stall, spinMeasuringStall([&] { return ended; }));
        total += msSince(t);
        // Closes the dialog after the time has been added, so closing it is not measured.
        dialog.reject();
    }
    report(state, 700, total, stall);
}

void uploadDialog(benchmark::State& state)
{
    double total = 0;
    double stall = 0;
    for (auto _ : state) {
        const auto t = WallClock::now();
        Quiet q;
        // The received bytes are dropped; the benchmark needs just the end of the transfer.
        CEthernetUpload dialog(target(), gateway().settings(), q, [](const std::vector<uint8_t>&) {});
        bool ended = false;
        QObject::connect(&dialog, &CEthernetUpload::stepEnded, [&] { ended = true; });
        dialog.show();
        dialog.uploadButton()->click();
        stall = std::max(stall, spinMeasuringStall([&] { return ended; }));
        total += msSince(t);
    }
    report(state, 1700, total, stall);
}

}  // namespace

// How old the values a monitor poll shows are when it shows them, against a gateway sending 20
// datagrams a second (goal: lag_ms <= 100, the send interval and one receive step; taking one
// datagram a poll the lag grew by 0.95 s every second), and how many datagrams a poll took.
void monitorFreshness(benchmark::State& state)
{
    struct Ages : MonitorObserver {
        SteadyClock* clock = nullptr;
        double worstMs = 0;
        size_t polls = 0, taken = 0;
        void polled(const MonitorPoll& p) override
        {
            const double arrived = std::stod(p.samples.back().time);
            worstMs = std::max(worstMs, static_cast<double>(clock->now().count()) - arrived);
            ++polls;
            taken += p.samples.size();
        }
        void interrupted(bool) override {}
    };
    Ages ages;
    for (auto _ : state) {
        SteadyClock clock;
        PosixNetwork net;
        ages.clock = &clock;
        MonitorSession m(net, clock, fastMonitorGateway().settings(),
                         [&clock] { return std::to_string(clock.now().count()); });
        m.start("127.0.0.1");
        m.run(ages, clock.now() + Clock::Ms{5000});
        m.stop();
    }
    state.counters["lag_ms"] = ages.worstMs;
    state.counters["per_poll"] =
        ages.polls ? static_cast<double>(ages.taken) / static_cast<double>(ages.polls) : 0;
}

BENCHMARK(searchSession)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(downloadSession)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(uploadSession)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readBackSession)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(searchDialog)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(downloadDialog)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(uploadDialog)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(monitorFreshness)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Must come before the QApplication is constructed, since Qt picks its platform plugin there.
    tk880::bench::offscreenUnlessSet();
    return tk880::bench::runQtBenchmarks(argc, argv);
}
