#pragma once
// What the benchmarks with windows share: the longest stall of the user-interface thread,
// measured by a precise timer's heartbeat, and a main that runs the benchmarks in a QApplication.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace tk880::bench {

// The longest gap between two ticks of a `periodMs` timer on this thread while it runs: how long
// the event loop was kept from turning.
class StallMeter {
public:
    explicit StallMeter(int periodMs)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(periodMs);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    }

    void start()
    {
        longestMs_ = 0;
        sinceTick_.start();
        timer_.start();
    }
    // With `countTail` the time since the last tick counts as a gap too.
    void stop(bool countTail = false)
    {
        timer_.stop();
        if (countTail)
            tick();
    }
    double longestMs() const { return longestMs_; }

private:
    void tick()
    {
        longestMs_ = std::max(longestMs_, static_cast<double>(sinceTick_.nsecsElapsed()) / 1e6);
        sinceTick_.restart();
    }

    QTimer timer_;
    QElapsedTimer sinceTick_;
    double longestMs_ = 0;
};

// No display is needed unless QT_QPA_PLATFORM names one.
inline void offscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The body of main: the benchmarks the command line picks, run with a QApplication.
inline int runQtBenchmarks(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tk880::bench
