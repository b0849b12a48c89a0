// Opening the conflict check on the largest configuration the program allows, beside the same
// dialog on an empty configuration in the same run. The counting alone is measured too, so the
// share of the windows is visible. The goal: the maximal dialog within 1.1x of the empty one.

#include "editor/ConflictMap.h"
#include "editor/ui/CDTest.h"
#include "model/ConfigStore.h"
#include "model/State.h"

#include "BenchSupport.h"
#include "RatioReporter.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

using namespace tk880;

namespace {

// Two ports of 36 nodes with status on and 128 commands each, every function code with large
// counts, the mapping addresses spread over both areas so that much of the map is claimed twice.
State maximalState()
{
    State s;
    chooseModel(s.model, s.flags, ModelChoice::Kvs600qt);
    s.store().reset(s.model, s.flags);
    static const char* const kCodes[] = {"1", "2", "3", "4", "5", "6", "15", "16"};
    for (int port = 0; port < 2; ++port) {
        CONFIG& p = s.store().ports[static_cast<size_t>(port)];
        p.nodeCount = 36;
        for (int i = 0; i < 36; ++i) {
            NodeEntry& n = p.nodes[static_cast<size_t>(i)];
            n = defaultNodeEntry();
            n.address = std::to_string(i + 1);
            n.name = "节点-" + n.address;
            n.statusAddress = std::to_string(i / 8);
            n.statusBit = std::to_string(i % 8);
        }
        p.commandCount = 128;
        for (int j = 0; j < 128; ++j) {
            CommandEntry& c = p.commands[static_cast<size_t>(j)];
            c = defaultCommandEntry();
            const std::string code = kCodes[j % 8];
            c.functionCode = code;
            c.nodeNumber = j % 36 + 1;
            const bool bits = code == "1" || code == "2" || code == "5" || code == "15";
            const bool write = code == "5" || code == "6" || code == "15" || code == "16";
            c.dataCount = bits ? "2000" : "125";
            c.mapBit = std::to_string(j % 8);
            char address[16];
            std::snprintf(address, sizeof address, "%x",
                          (write ? 0x4000 : 0) + (j * 120 + port * 61) % 0x3f00);
            c.mapAddress = address;
        }
    }
    return s;
}

State emptyState()
{
    State s;
    chooseModel(s.model, s.flags, ModelChoice::Kvs600qt);
    s.store().reset(s.model, s.flags);
    return s;
}

void openDialog(benchmark::State& run, State state)
{
    for (auto _ : run) {
        CDTest dialog(state);
        dialog.show();
        QApplication::processEvents();  // layout and the first paint of both grids
        benchmark::DoNotOptimize(dialog.check().inputCell(0));
    }
    run.counters["rows"] = static_cast<double>(CDTest(state).check().items().size());
}

void countOnly(benchmark::State& run, State state)
{
    for (auto _ : run) {
        ConflictCheck check(state);
        benchmark::DoNotOptimize(check.outputCell(0));
    }
}

void BM_OpenConflictDialog_Empty(benchmark::State& run)
{
    openDialog(run, emptyState());
}
void BM_OpenConflictDialog_Maximal(benchmark::State& run)
{
    openDialog(run, maximalState());
}
void BM_ConflictCheck_Empty(benchmark::State& run)
{
    countOnly(run, emptyState());
}
void BM_ConflictCheck_Maximal(benchmark::State& run)
{
    countOnly(run, maximalState());
}

BENCHMARK(BM_OpenConflictDialog_Empty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenConflictDialog_Maximal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConflictCheck_Empty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConflictCheck_Maximal)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    tk880::bench::offscreenUnlessSet();
    QApplication app(argc, argv);
    return tk880::bench::runWithRatios(
        argc, argv,
        {{"BM_OpenConflictDialog_Maximal", "BM_OpenConflictDialog_Empty", 1.1, false},
         {"BM_ConflictCheck_Maximal", "BM_ConflictCheck_Empty", 1.1, false}});
}
