// Whole tk880-cli processes, as a script runs them: start, work, exit, measured from spawn to
// reaped. Goals: `--version` within 2 ms, `to-json` of the largest project (four subnets of 36
// nodes and 128 commands) within 5 ms, and `from-json` of its document.
// Run: cli_process_bench (each figure is the mean wall time of one process).

#include "model/ConfigStore.h"
#include "model/ProjectFile.h"
#include "model/State.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

// Runs tk880-cli with `args`, stdout to `out` (or /dev/null); the exit code.
int runCli(std::vector<std::string> args, const std::string& out = "/dev/null")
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
    waitpid(pid, &status, 0);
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

}  // namespace

BENCHMARK(BM_Version)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ToJsonLargest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FromJsonLargest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

BENCHMARK_MAIN();
