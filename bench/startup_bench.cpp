// Start-up and idle memory of the program, each beside a bare Qt Widgets baseline, all started
// as processes with startup_probe preloaded (no hook in the programs themselves):
//   StartToFirstPaint  spawn -> the first window painted: tk880's model selection vs one dialog
//                      (app_object_ms: spawn -> the application object, loading and linking)
//   IdleRss            resident memory 1 s after the main window is painted: tk880 with the
//                      largest configuration open (four subnets, 36 nodes and 128 commands each)
//                      vs a tree beside a 40-row table
// The baselines run twice: with ASCII texts and with Chinese ones (the same fonts as tk880).
// Run: startup_bench (QT_QPA_PLATFORM=offscreen when there is no display, or under xvfb-run).
// Start-up is "cold" for the process only: the page cache stays warm.
// startup_bench --write-largest=FILE.chg writes that configuration and ends.

#include "model/ConfigStore.h"
#include "model/ProjectFile.h"
#include "model/State.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using namespace tk880;

namespace {

std::string g_scratch;
std::string g_project;
std::map<std::string, std::vector<double>> g_samples;

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Starts `argv` with the probe in `mode` and returns its one line of output ("" on failure).
std::string runProbed(std::vector<std::string> argv, const std::string& mode)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        if (kv.rfind("LD_PRELOAD=", 0) != 0 && kv.rfind("TK880_PROBE=", 0) != 0 && kv.rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(kv);
    }
    env.push_back(std::string("LD_PRELOAD=") + TK880_STARTUP_PROBE);
    env.push_back("TK880_PROBE=" + mode);
    // The program's settings (recent files) go to a scratch folder, not the user's.
    env.push_back("XDG_CONFIG_HOME=" + g_scratch + "/config");
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    if (rc == 0) {
        char buf[256];
        ssize_t n = 0;
        while ((n = read(out[0], buf, sizeof buf)) > 0)
            line.append(buf, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(out[0]);
    return line;
}

void startToFirstPaint(benchmark::State& run, const std::string& key, std::vector<std::string> argv)
{
    double appReady = 0;
    for (auto _ : run) {
        const long long start = monotonicNs();
        std::istringstream line(runProbed(argv, "paint"));
        std::string word, appWord;
        long long painted = 0, app = 0;
        if (!(line >> word >> painted >> appWord >> app) || word != "painted") {
            run.SkipWithError("the program reported no painted window");
            return;
        }
        const double seconds = static_cast<double>(painted - start) / 1e9;
        run.SetIterationTime(seconds);
        g_samples[key].push_back(seconds * 1000.0);
        appReady += static_cast<double>(app - start) / 1e6;
    }
    run.counters["app_object_ms"] = appReady / static_cast<double>(run.iterations());
}

void idleRss(benchmark::State& run, const std::string& key, std::vector<std::string> argv)
{
    double rss = 0, anon = 0, file = 0;
    for (auto _ : run) {
        const long long start = monotonicNs();
        std::istringstream line(runProbed(argv, "idle"));
        std::string k1, k2, k3;
        long r = 0, a = 0, f = 0;
        if (!(line >> k1 >> r >> k2 >> a >> k3 >> f) || k1 != "rss") {
            run.SkipWithError("the program reported no idle window");
            return;
        }
        run.SetIterationTime(static_cast<double>(monotonicNs() - start) / 1e9);
        rss += static_cast<double>(r) / 1024.0;
        anon += static_cast<double>(a) / 1024.0;
        file += static_cast<double>(f) / 1024.0;
        g_samples[key].push_back(static_cast<double>(r) / 1024.0);
    }
    const double n = static_cast<double>(run.iterations());
    run.counters["rss_MiB"] = rss / n;
    run.counters["anon_MiB"] = anon / n;
    run.counters["file_MiB"] = file / n;
}

// Four subnets of 36 nodes (the most the editor adds) and 128 commands each.
bool writeLargestProject(const std::string& path)
{
    State state;
    state.model.deviceType = 2;
    state.store().reset(state.model, state.flags);
    static const char* const kCodes[] = {"1", "2", "3", "4", "5", "6", "15", "16"};
    for (CONFIG& port : state.store().ports) {
        port[Slot::Protocol] = "Modbus主站";
        port.nodeCount = 36;
        for (int i = 0; i < 36; ++i) {
            NodeEntry& node = port.nodes[static_cast<size_t>(i)];
            node = defaultNodeEntry();
            node.address = std::to_string(i + 1);
            node.name = "节点-" + node.address;
        }
        port.commandCount = kMaxCommands;
        for (int j = 0; j < kMaxCommands; ++j) {
            CommandEntry& command = port.commands[static_cast<size_t>(j)];
            command = defaultCommandEntry();
            command.nodeNumber = j % 36 + 1;
            command.functionCode = kCodes[j % 8];
            command.mapAddress = "1A";
        }
    }
    std::string error;
    return saveProjectFile(state, path, error);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void summary(const char* what, const std::string& program, const std::string& baseline, const char* unit,
             double goal)
{
    const double p = median(g_samples[program]);
    const double b = median(g_samples[baseline]);
    if (p <= 0 || b <= 0)
        return;
    std::printf("%-18s %-42s %8.2f %s / %8.2f %s = %.2fx (goal <= %.1fx)\n", what, baseline.c_str(), p, unit, b,
                unit, p / b, goal);
}

}  // namespace

int main(int argc, char** argv)
{
    // --write-largest=FILE only writes the largest configuration, to look at by hand.
    const std::string writeOnly = "--write-largest=";
    if (argc > 1 && std::string(argv[1]).rfind(writeOnly, 0) == 0)
        return writeLargestProject(argv[1] + writeOnly.size()) ? 0 : 1;
    char tmpl[] = "/tmp/tk880-startup-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    g_scratch = tmpl;
    g_project = g_scratch + "/largest.chg";
    if (!writeLargestProject(g_project))
        return 1;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    using Runner = void (*)(benchmark::State&, const std::string&, std::vector<std::string>);
    auto add = [](const std::string& name, Runner runner, int iterations, std::vector<std::string> command) {
        benchmark::RegisterBenchmark(name.c_str(), runner, name, std::move(command))
            ->UseManualTime()
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond);
    };
    const int starts = 30;
    const int idles = 3;
    add("StartToFirstPaint/tk880", startToFirstPaint, starts, {TK880_PROGRAM});
    add("StartToFirstPaint/bare_dialog", startToFirstPaint, starts, {TK880_BARE_DIALOG});
    add("StartToFirstPaint/bare_dialog_chinese", startToFirstPaint, starts, {TK880_BARE_DIALOG, "--chinese"});
    add("IdleRss/tk880_largest", idleRss, idles, {TK880_PROGRAM, g_project});
    add("IdleRss/bare_tree_table", idleRss, idles, {TK880_BARE_TREE_TABLE});
    add("IdleRss/bare_tree_table_chinese", idleRss, idles, {TK880_BARE_TREE_TABLE, "--chinese"});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nMedians (platform %s):\n", std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "xcb");
    for (const char* b : {"StartToFirstPaint/bare_dialog", "StartToFirstPaint/bare_dialog_chinese"})
        summary("start to paint", "StartToFirstPaint/tk880", b, "ms", 1.1);
    for (const char* b : {"IdleRss/bare_tree_table", "IdleRss/bare_tree_table_chinese"})
        summary("idle resident", "IdleRss/tk880_largest", b, "MiB", 1.2);
    std::filesystem::remove_all(g_scratch);
    return 0;
}
