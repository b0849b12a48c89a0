// The "通信日志" window open while a session records into the frame log on another thread: the
// longest stall of the user-interface thread (the gap between two ticks of a 1 ms timer beyond the
// period) and how long after the last frame the window shows every row.
//   paced  a serial transfer's pace: a request and its reply every 10 ms, 3 s (600 frames)
//   burst  the log's whole bound (20,000 frames) recorded as fast as the recorder can
// Counters: stall_ms (goal <= 50), catch_up_ms (goal <= 2 refresh periods, 200 ms), rows.
// Run: log_view_bench (offscreen unless QT_QPA_PLATFORM names a display).

#include "link/FrameLog.h"
#include "link/ui/CLinkLogView.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

using namespace tk880;
using namespace tk880::link;

namespace {

// A command frame and its reply, as long as the serial link's usual ones.
FrameEntry frame(FrameLog& log, Direction direction, uint8_t sequence)
{
    FrameEntry e;
    e.us = log.now();
    e.link = LinkKind::Serial;
    e.direction = direction;
    e.bytes.assign(direction == Direction::Sent ? 19 : 8, sequence);
    return e;
}

// Records `pairs` request/reply pairs, `pauseUs` apart (0: no pause), then sets `done`.
void recordPairs(FrameLog& log, SessionLog& session, int pairs, int pauseUs, std::atomic<bool>& done)
{
    for (int i = 0; i < pairs; ++i) {
        const auto sequence = static_cast<uint8_t>(i);
        log.record(session, frame(log, Direction::Sent, sequence));
        log.record(session, frame(log, Direction::Received, sequence), false, 5000);
        if (pauseUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
    }
    done = true;
}

void run(benchmark::State& state, int pairs, int pauseUs)
{
    double stall = 0;
    double catchUp = 0;
    int rows = 0;
    for (auto _ : state) {
        FrameLog log;
        CLinkLogView view(log);
        view.show();
        QApplication::processEvents();
        std::shared_ptr<SessionLog> session = log.begin("下载配置", "/dev/pts/0");
        std::atomic<bool> done{false};

        bench::StallMeter meter(1);
        meter.start();
        std::thread recorder(recordPairs, std::ref(log), std::ref(*session), pairs, pauseUs, std::ref(done));
        QElapsedTimer bound;
        bound.start();
        while (!done && bound.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        recorder.join();
        QElapsedTimer last;
        last.start();
        const int expected = 2 * pairs;
        while (view.visibleRows() < expected && last.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        catchUp = std::max(catchUp, static_cast<double>(last.nsecsElapsed()) / 1e6);
        meter.stop(true);
        stall = std::max(stall, std::max(0.0, meter.longestMs() - 1));
        rows = view.visibleRows();
        if (rows != expected) {
            state.SkipWithError("the window did not show every frame");
            break;
        }
    }
    state.counters["stall_ms"] = stall;
    state.counters["catch_up_ms"] = catchUp;
    state.counters["rows"] = rows;
}

void paced(benchmark::State& state)
{
    run(state, 300, 10000);
}

void burst(benchmark::State& state)
{
    run(state, static_cast<int>(FrameLog::kDefaultMaxFrames / 2), 0);
}

}  // namespace

BENCHMARK(paced)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(burst)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::offscreenUnlessSet();
    return bench::runQtBenchmarks(argc, argv);
}
