// Whole tk880-cli processes, as a script runs them: start, work, exit, measured from spawn to
// reaped. Goals: `--version` within 2 ms, `to-json` of the largest project (four subnets of 36
// nodes and 128 commands) within 5 ms, and `from-json` of its document; and the peak memory of
// `from-json` on a 64 MB document (one huge text, and 64 MB of values where entries belong)
// within a small multiple of the input (goal: 5x).
// Run: cli_process_bench (each time is the mean wall time of one process).

#include "model/ConfigStore.h"
#include "model/ProjectFile.h"
#include "model/State.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace tk880;

std::string scratch()
{
    static const std::string dir = [] {
        char name[] = "/tmp/tk880-cli-bench-XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

// Runs tk880-cli with `args`, stdout to `out` (or /dev/null); the exit code. `peakKb` receives
// the process's peak resident memory.
int runCli(std::vector<std::string> args, const std::string& out = "/dev/null", long* peakKb = nullptr)
{
    args.insert(args.begin(), TK880_CLI);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (peakKb)
        *peakKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string& largestProject()
{
    static const std::string path = [] {
        State state;
        state.model.deviceType = 2;
        state.store().reset(state.model, state.flags);
        for (CONFIG& port : state.store().ports) {
            port[Slot::Protocol] = "Modbus主站";
            for (int i = 0; i < kNodeLimit; ++i) {
                port.nodes[static_cast<size_t>(i)] = defaultNodeEntry();
                port.nodes[static_cast<size_t>(i)].address = std::to_string(i + 1);
                port.nodes[static_cast<size_t>(i)].name = "节点-" + std::to_string(i + 1);
            }
            port.nodeCount = kNodeLimit;
            for (int j = 0; j < kMaxCommands; ++j) {
                CommandEntry& c = port.commands[static_cast<size_t>(j)];
                c = defaultCommandEntry();
                c.nodeNumber = j % kNodeLimit + 1;
                c.functionCode = "3";
                c.mapAddress = "1A";
            }
            port.commandCount = kMaxCommands;
        }
        const std::string file = scratch() + "/largest.chg";
        std::string error;
        if (!saveProjectFile(state, file, error))
            std::fprintf(stderr, "%s\n", error.c_str());
        runCli({"to-json", file}, scratch() + "/largest.json");
        return file;
    }();
    return path;
}

void report(benchmark::State& state, double goalMs)
{
    state.counters["goal_ms"] = goalMs;
}

void BM_Version(benchmark::State& state)
{
    for (auto _ : state)
        if (runCli({"--version"}) != 0)
            state.SkipWithError("tk880-cli --version failed");
    report(state, 2.0);
}

void BM_ToJsonLargest(benchmark::State& state)
{
    const std::string& file = largestProject();
    for (auto _ : state)
        if (runCli({"to-json", file}) != 0)
            state.SkipWithError("to-json failed");
    report(state, 5.0);
}

void BM_FromJsonLargest(benchmark::State& state)
{
    largestProject();
    const std::string json = scratch() + "/largest.json";
    const std::string out = scratch() + "/back.chg";
    for (auto _ : state)
        if (runCli({"from-json", json, "-o", out}) != 0)
            state.SkipWithError("from-json failed");
    report(state, 0);
}

// A 64 MB document from the largest one: `from` replaced by `head`, `chunk` written `count` times,
// then `tail`. Written piece by piece, so this process stays small: a spawned child starts with
// its parent's peak as its own.
std::string bigDocument(const std::string& name, const std::string& from, const std::string& head,
                        const std::string& chunk, size_t count, const std::string& tail)
{
    largestProject();
    std::ifstream in(scratch() + "/largest.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(from);
    const std::string path = scratch() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << text.substr(0, at) << head;
    for (size_t i = 0; i < count; ++i)
        out << chunk;
    out << tail << (at == std::string::npos ? std::string() : text.substr(at + from.size()));
    return path;
}

void peakOf(benchmark::State& state, const std::string& document, bool accepted)
{
    long peakKb = 0;
    const double inputMb =
        static_cast<double>(std::ifstream(document, std::ios::ate | std::ios::binary).tellg()) / (1 << 20);
    for (auto _ : state)
        if ((runCli({"from-json", document, "-o", scratch() + "/big.chg"}, "/dev/null", &peakKb) == 0) !=
            accepted)
            state.SkipWithError("from-json did not answer as expected");
    state.counters["input_mb"] = inputMb;
    state.counters["peak_mb"] = static_cast<double>(peakKb) / 1024;
    state.counters["peak_per_input"] = static_cast<double>(peakKb) / 1024 / inputMb;
    state.counters["goal_per_input"] = 5;
}

void BM_FromJson64MbText(benchmark::State& state)
{
    // A slot holding one 63 MB text: a valid document, written as a project file.
    static const std::string doc =
        bigDocument("big-text.json", "\"MasterBaud\": \"19200\"", "\"MasterBaud\": \"",
                    std::string(size_t{1} << 20, 'x'), 63, "\"");
    peakOf(state, doc, true);
}

void BM_FromJson64MbOfEntries(benchmark::State& state)
{
    // 62 MB of small values where command entries belong: refused at the 129th.
    static const std::string doc = bigDocument("many-values.json", "\"commands\": [", "\"commands\": [",
                                               "0," + std::string(), size_t{31} << 20, "0],\"x\": [");
    peakOf(state, doc, false);
}

}  // namespace

BENCHMARK(BM_FromJson64MbText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FromJson64MbOfEntries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Version)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ToJsonLargest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FromJsonLargest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

BENCHMARK_MAIN();
