// The monitor by command: the tag map of the largest configurations a gateway takes, one
// datagram through the decode and the "按命令" view, a trend redraw of 8 series of 10^5 points,
// and the longest stall of the user-interface thread while datagrams come twenty a second.

#include "BenchSupport.h"

#include "support/GeneratedConfigs.h"

#include "editor/TagMap.h"
#include "ethernet/ui/TagView.h"
#include "ethernet/ui/TrendPlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tk880;

namespace {

// The most elements a gateway takes: every node with its status bit, and as many commands as
// the model allows, half reading bits and half writing them, filling both 244-byte areas (a bit
// is the smallest element, so no configuration names more).
State largest(ModelChoice model)
{
    State s = test::freshState(model);
    CONFIG& p = s.store().ports[0];
    for (int n = 0; n < kNodeLimit; ++n)
        test::putNode(s, 0, std::to_string(n + 1), "192.168.0.10", true, std::to_string(n / 8),
                      std::to_string(n % 8));
    const int statusBytes = (kNodeLimit + 7) / 8 + 1;
    const int commands = test::ethernetCommandLimit(model, "2");
    const int perArea = commands / 2;
    const int inputBits = (244 - statusBytes) * 8 / perArea;
    const int outputBits = 244 * 8 / perArea;
    char address[16];
    for (int j = 0; j < perArea; ++j) {
        std::snprintf(address, sizeof address, "%x", statusBytes + j * inputBits / 8);
        test::putCommand(s, 0, j % kNodeLimit + 1, "1", std::to_string(inputBits), address,
                         std::to_string(j * inputBits % 8));
        std::snprintf(address, sizeof address, "%x", 0x4000 + j * outputBits / 8);
        test::putCommand(s, 0, j % kNodeLimit + 1, "15", std::to_string(outputBits), address,
                         std::to_string(j * outputBits % 8));
    }
    (void)p;
    return s;
}

void tagMap(benchmark::State& run, ModelChoice model)
{
    const State s = largest(model);
    TagMap map;
    for (auto _ : run) {
        map.build(s.snapshot());
        benchmark::DoNotOptimize(map.elements().data());
    }
    run.counters["tags"] = static_cast<double>(map.tags().size());
    run.counters["elements"] = static_cast<double>(map.elements().size());
}

void BM_TagMap_Kv610qtMax(benchmark::State& run)
{
    tagMap(run, ModelChoice::Kv610qt);
}
void BM_TagMap_Kvs600qtMax(benchmark::State& run)
{
    tagMap(run, ModelChoice::Kvs600qt);
}

// Both areas full (244 bytes each), every byte changed from one datagram to the next.
void BM_DatagramThroughView(benchmark::State& run)
{
    const State s = largest(ModelChoice::Kv610qt);
    TagView view(s.snapshot(), TagSettings{}, {});
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();
    std::vector<uint8_t> in(244);
    std::vector<uint8_t> out(244);
    uint8_t n = 0;
    for (auto _ : run) {
        ++n;
        for (size_t i = 0; i < in.size(); ++i) {
            in[i] = static_cast<uint8_t>(n + i);
            out[i] = static_cast<uint8_t>(n * 3 + i);
        }
        view.showData({in.data(), in.size(), out.data(), out.size()}, "12:00:00");
        QApplication::processEvents();  // the repaint of what changed
    }
    run.counters["rows"] = static_cast<double>(view.watch().rows().size());
}

void BM_TrendRedraw_8x100k(benchmark::State& run)
{
    TrendPlot plot;
    for (size_t k = 0; k < 8; ++k) {
        plot.addSeries(k, "series " + std::to_string(k));
        for (int i = 0; i < 100'000; ++i)
            plot.addPoint(k, i * 50,
                          std::sin(i * 0.001 + static_cast<double>(k)) * 1000 + static_cast<double>(k));
    }
    plot.setWindowMs(100'000LL * 50);  // every point in the window
    QImage image(1600, 800, QImage::Format_RGB32);
    for (auto _ : run) {
        QPainter p(&image);
        plot.render(p, image.rect());
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// 20 datagrams a second into the view and a trend of 8 of its rows, for three seconds of real
// time; the stall meter's heartbeat tells the longest time the event loop could not turn.
void BM_UiStallAt20PerSecond(benchmark::State& run)
{
    const State s = largest(ModelChoice::Kv610qt);
    for (auto _ : run) {
        TagView view(s.snapshot(), TagSettings{}, {});
        TrendPlot plot;
        view.resize(900, 600);
        plot.resize(900, 400);
        view.show();
        plot.show();
        for (size_t k = 0; k < 8; ++k)
            plot.addSeries(k, "row " + std::to_string(k));
        bench::StallMeter meter(5);
        std::vector<uint8_t> in(244);
        std::vector<uint8_t> out(244);
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        int64_t t = 0;
        QObject::connect(&feed, &QTimer::timeout, [&] {
            t += 50;
            for (size_t i = 0; i < in.size(); ++i) {
                in[i] = static_cast<uint8_t>(t / 50 + static_cast<int64_t>(i));
                out[i] = static_cast<uint8_t>(t / 25 + static_cast<int64_t>(i));
            }
            const AreaData data{in.data(), in.size(), out.data(), out.size()};
            view.showData(data, "12:00:00");
            for (size_t k = 0; k < 8; ++k)
                plot.addPoint(k, t, *view.map().number(view.map().elements()[k], data));
        });
        meter.start();
        feed.start(50);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        feed.stop();
        meter.stop(true);
        run.counters["longest_stall_ms"] = meter.longestMs();
    }
}

BENCHMARK(BM_TagMap_Kv610qtMax)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TagMap_Kvs600qtMax)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatagramThroughView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrendRedraw_8x100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiStallAt20PerSecond)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    tk880::bench::offscreenUnlessSet();
    return tk880::bench::runQtBenchmarks(argc, argv);
}
