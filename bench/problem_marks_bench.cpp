// The grid's marks of refused values are read again after every change of the configuration:
// their cost on the largest configuration (four subnets, each with 36 nodes and 128 commands),
// for a selected command and a selected subnet, beside the rule set's own run that they rest on.

#include "editor/GridSelection.h"
#include "model/State.h"
#include "model/StoreTexts.h"
#include "rules/ConfigProblems.h"
#include "rules/ProblemCells.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace tk880;

// Bare lowercase digits with no prefix or padding: 0x4002 becomes "4002". Sixteen bytes leave room
// for the eight digits of a 32-bit int and the terminator.
std::string hex(int v)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", v);
    return buffer;
}

State largest()
{
    State state;
    state.model.deviceType = 2;
    // The reset is handed the model, so the device type is set before it and the ports are filled
    // after it.
    state.store().reset(state.model, state.flags);
    static const char* const kCodes[] = {"1", "2", "3", "4", "5", "6", "15", "16"};
    for (int p = 0; p < kPortCount; ++p) {
        CONFIG& port = state.store().ports[static_cast<size_t>(p)];
        port[Slot::Protocol] = std::string(text::kModbusMaster);
        port.nodeCount = kNodeLimit;
        for (int n = 0; n < kNodeLimit; ++n) {
            NodeEntry& node = port.nodes[static_cast<size_t>(n)];
            node = defaultNodeEntry();
            node.address = std::to_string(n + 1);
            // Address and bit together differ for each node of a port: n = 35 gives address 4, bit
            // 3.
            node.statusAddress = hex(n / 8);
            node.statusBit = std::to_string(n % 8);
        }
        port.commandCount = kCommandLimit;
        for (int c = 0; c < kCommandLimit; ++c) {
            CommandEntry& command = port.commands[static_cast<size_t>(c)];
            command = defaultCommandEntry();
            // Commands go round the nodes: with 36 of them, c = 36 is back at node 1. The node
            // address can repeat the number because the node at index n was given address n + 1.
            command.nodeNumber = c % kNodeLimit + 1;
            command.nodeAddress = std::to_string(command.nodeNumber);
            command.functionCode = kCodes[c % 8];
            command.registerStart = std::to_string(100 * c);
            command.dataCount = std::to_string(c % 10 + 1);
            // Even and odd commands start in two separate ranges: c = 2 at 4, c = 3 at 0x4006. The
            // four ports repeat the same starts.
            command.mapAddress = hex(c % 2 ? 0x4000 + 2 * c : 2 * c);
            command.byteCount = std::to_string(c % 10 + 1);
        }
    }
    return state;
}

void BM_ConfigProblems(benchmark::State& run)
{
    const State state = largest();
    for (auto _ : run)
        benchmark::DoNotOptimize(findConfigProblems(state));
}
BENCHMARK(BM_ConfigProblems)->Unit(benchmark::kMillisecond);

void BM_ProblemCells(benchmark::State& run)
{
    const State state = largest();
    // The argument picks the selection before the timed loop starts, so only problemCells is
    // measured.
    const GridSelection selection = run.range(0) == 0 ? GridSelection{GridKind::Command, 2, 1, 64}
                                                      : GridSelection{GridKind::SerialPort, 2, 0, 0};
    for (auto _ : run)
        benchmark::DoNotOptimize(problemCells(state, selection));
    run.SetLabel(run.range(0) == 0 ? "command" : "subnet");
}
BENCHMARK(BM_ProblemCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
