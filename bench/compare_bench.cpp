// The comparison of two of the largest configurations (the four-subnet gateway with every table
// full, and a KV-610QT with every command of its fixed image), one with a few edits, beside the
// loading of both project files. Goals: the diff within 5 ms and within 1.2x of loading both.

#include "compare/ConfigCompare.h"
#include "model/ProjectFile.h"

#include "support/GeneratedConfigs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace tk880;

struct Pair {
    std::string bytesA;
    std::string bytesB;
};

// The largest configuration of the mode and the same with three commands and a node changed.
Pair largestPair(bool serial)
{
    State a = serial ? test::serialConfig(2, test::ConfigSize::Max)
                     : test::ethernetConfig(ModelChoice::Kv610qt, "1.3", test::ConfigSize::Max);
    Pair p;
    std::string error;
    if (!encodeProject(a, p.bytesA, error))
        std::fprintf(stderr, "%s\n", error.c_str());
    CONFIG& c = a.store().ports[0];
    c.commands[3].mapAddress = "1f0";
    c.commands[40].dataCount = "1";
    c.commands[100].scanMode = "慢速扫描";
    c.nodes[2].name = "泵站";
    if (!encodeProject(a, p.bytesB, error))
        std::fprintf(stderr, "%s\n", error.c_str());
    return p;
}

void loadBoth(benchmark::State& st, bool serial)
{
    const Pair p = largestPair(serial);
    for (auto _ : st) {
        State a;
        State b;
        std::string error;
        benchmark::DoNotOptimize(loadProject(a, p.bytesA, error));
        benchmark::DoNotOptimize(loadProject(b, p.bytesB, error));
    }
}

void diff(benchmark::State& st, bool serial)
{
    const Pair p = largestPair(serial);
    State a;
    State b;
    std::string error;
    loadProject(a, p.bytesA, error);
    loadProject(b, p.bytesB, error);
    size_t lines = 0;
    for (auto _ : st) {
        const std::vector<Difference> d = compareConfigurations(a, b);
        lines = d.size();
        benchmark::DoNotOptimize(d.data());
    }
    st.counters["lines"] = static_cast<double>(lines);
    st.SetLabel("goal <= 5 ms and <= 1.2x of LoadBoth");
}

void equalDiff(benchmark::State& st, bool serial)
{
    const Pair p = largestPair(serial);
    State a;
    State b;
    std::string error;
    loadProject(a, p.bytesA, error);
    loadProject(b, p.bytesA, error);
    for (auto _ : st)
        benchmark::DoNotOptimize(compareConfigurations(a, b).size());
    st.SetLabel("goal <= 5 ms and <= 1.2x of LoadBoth");
}

BENCHMARK_CAPTURE(loadBoth, FourSubnets, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diff, FourSubnets, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(equalDiff, FourSubnets, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadBoth, Kv610qt, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(diff, Kv610qt, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(equalDiff, Kv610qt, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
