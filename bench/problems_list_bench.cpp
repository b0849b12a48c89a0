// The problems list under the grid after a value commit on the largest configuration: the rule
// set over every port and the list refilled, as the change door runs it. Goal: <= 2 ms. Run with
// QT_QPA_PLATFORM=offscreen.

#include "app/AppHarness.h"
#include "app/CompareWiring.h"
#include "app/FindingsList.h"
#include "support/GeneratedConfigs.h"

#include "BenchSupport.h"

#include "model/StateChanges.h"

#include <QListWidget>

#include <benchmark/benchmark.h>

namespace {

using namespace tk880;

struct LargestInWindow {
    test::AppHarness h;
    CompareWiring* wiring = nullptr;

    // The KV-610QT with every command of its fixed image, or the four-subnet gateway with every
    // table of its four ports full.
    explicit LargestInWindow(bool fourSubnets)
    {
        h.start(ModelChoice::Kv610qt);
        h.state().restore(
            fourSubnets
                ? test::serialConfig(2, test::ConfigSize::Max).snapshot()
                : test::ethernetConfig(ModelChoice::Kv610qt, "1.3", test::ConfigSize::Max).snapshot());
        // One conflict, so the list has entries to show.
        CONFIG& c = h.state().store().ports[0];
        c.commands[2].mapAddress = c.commands[0].mapAddress;
        c.commands[2].mapBit = c.commands[0].mapBit;
        h.editor().rebuildAll();
        markUnmodified(h.state());
        wiring = h.frame().findChild<CompareWiring*>();
    }
};

// What a commit costs the list: the refresh its change runs.
void problemsRefresh(benchmark::State& st, bool fourSubnets)
{
    LargestInWindow w(fourSubnets);
    CommandEntry& c = w.h.state().store().ports[0].commands[5];
    int n = 0;
    for (auto _ : st) {
        c.mapBit = std::to_string(n++ % 8);
        w.wiring->refreshProblems();
    }
    st.counters["entries"] = static_cast<double>(w.wiring->problems()->list()->count());
    st.SetLabel("goal <= 2 ms");
}

// The whole commit through the change door: every listener (title, enables, undo, the list).
void commitThroughTheDoor(benchmark::State& st, bool fourSubnets)
{
    LargestInWindow w(fourSubnets);
    CommandEntry& c = w.h.state().store().ports[0].commands[5];
    int n = 0;
    for (auto _ : st) {
        c.mapBit = std::to_string(n++ % 8);
        markModified(w.h.state());
    }
    st.SetLabel("the list's share: problemsRefresh");
}

BENCHMARK_CAPTURE(problemsRefresh, Kv610qt, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commitThroughTheDoor, Kv610qt, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(problemsRefresh, FourSubnets, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commitThroughTheDoor, FourSubnets, true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tk880::bench::runQtBenchmarks(argc, argv);
}
