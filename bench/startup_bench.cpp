// Start-up and idle memory of the program, each beside a bare Qt Widgets baseline, all started
// as processes with startup_probe preloaded (no hook in the programs themselves):
//   StartToFirstPaint  spawn -> the first window painted: tk880's model selection vs one dialog
//   IdleRss            resident memory 1 s after the main window is painted: tk880 with the
//                      largest configuration open (four subnets, 36 nodes and 128 commands each)
//                      vs a tree beside a 40-row table
// The stated baselines show Chinese texts, as tk880 does, so they load the same fonts; the same
// programs with English texts are shown beside them for reference. The idle baseline draws every
// distinct character tk880's window shows (the probe lists them in a first run), since each one
// costs font pages and glyph cache; the one with only its own few Chinese texts stays beside it.
// The machine may be busy: each iteration is one round that starts every program once, in an
// order that turns from round to round, so a change of load falls on all of them alike. Ratios
// are taken within a round; the summary gives their median and quartiles (the spread shows how
// noisy the run was), and the same for the processes' CPU time (user + system).
// Run: startup_bench (QT_QPA_PLATFORM=offscreen when there is no display, or under xvfb-run).
// Start-up is "cold" for the process only: the page cache stays warm.
// startup_bench --write-largest=FILE.chg writes that configuration and ends; --program=PATH
// measures another build of tk880 in place of this one; --rounds=N sets the start-up rounds.

#include "model/ConfigStore.h"
#include "model/ProjectFile.h"
#include "model/State.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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
std::vector<std::string> g_probeEnv;  // more of the probe's settings, for every program started

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Probed {
    std::string line;  // the probe's one line ("" on failure)
    double cpuMs = 0;  // user + system time of the process
};

// Starts `argv` with the probe in `mode` and waits for it to end.
Probed runProbed(std::vector<std::string> argv, const std::string& mode)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        if (kv.rfind("LD_PRELOAD=", 0) != 0 && kv.rfind("TK880_PROBE=", 0) != 0 &&
            kv.rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(kv);
    }
    env.push_back(std::string("LD_PRELOAD=") + TK880_STARTUP_PROBE);
    env.push_back("TK880_PROBE=" + mode);
    // The program's settings (recent files) go to a scratch folder, not the user's.
    env.push_back("XDG_CONFIG_HOME=" + g_scratch + "/config");
    env.insert(env.end(), g_probeEnv.begin(), g_probeEnv.end());
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);

    Probed result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc == 0) {
        char buf[256];
        ssize_t n = 0;
        while ((n = read(out[0], buf, sizeof buf)) > 0)
            result.line.append(buf, static_cast<size_t>(n));
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        auto ms = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        };
        result.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    close(out[0]);
    return result;
}

struct Program {
    std::string key;
    std::vector<std::string> argv;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// Samples by measure ("wall", "cpu", "rss", ...) and program key, one per round, in round order.
std::map<std::string, std::map<std::string, std::vector<double>>> g_samples;

// One round per iteration; programs[0] is the one under measurement, whose time is the
// iteration's.
void startToFirstPaint(benchmark::State& run, std::vector<Program> programs)
{
    size_t round = 0;
    for (auto _ : run) {
        for (size_t k = 0; k < programs.size(); ++k) {
            const Program& p = programs[(round + k) % programs.size()];
            const long long start = monotonicNs();
            const Probed probed = runProbed(p.argv, "paint");
            std::istringstream line(probed.line);
            std::string word, appWord;
            long long painted = 0, app = 0;
            if (!(line >> word >> painted >> appWord >> app) || word != "painted") {
                run.SkipWithError((p.key + " reported no painted window").c_str());
                return;
            }
            g_samples["wall"][p.key].push_back(static_cast<double>(painted - start) / 1e6);
            g_samples["cpu"][p.key].push_back(probed.cpuMs);
            g_samples["app"][p.key].push_back(static_cast<double>(app - start) / 1e6);
        }
        run.SetIterationTime(g_samples["wall"][programs[0].key].back() / 1e3);
        ++round;
    }
    for (const Program& p : programs) {
        run.counters[p.key + "_ms"] = median(g_samples["wall"][p.key]);
        // spawn -> the application object: loading and linking
        run.counters[p.key + "_app_object_ms"] = median(g_samples["app"][p.key]);
    }
}

void idleRss(benchmark::State& run, std::vector<Program> programs)
{
    size_t round = 0;
    for (auto _ : run) {
        const long long start = monotonicNs();
        for (size_t k = 0; k < programs.size(); ++k) {
            const Program& p = programs[(round + k) % programs.size()];
            std::istringstream line(runProbed(p.argv, "idle").line);
            std::string k1, k2, k3;
            long r = 0, a = 0, f = 0;
            if (!(line >> k1 >> r >> k2 >> a >> k3 >> f) || k1 != "rss") {
                run.SkipWithError((p.key + " reported no idle window").c_str());
                return;
            }
            g_samples["rss"][p.key].push_back(static_cast<double>(r) / 1024.0);
            g_samples["anon"][p.key].push_back(static_cast<double>(a) / 1024.0);
            g_samples["file"][p.key].push_back(static_cast<double>(f) / 1024.0);
        }
        run.SetIterationTime(static_cast<double>(monotonicNs() - start) / 1e9);
        ++round;
    }
    for (const Program& p : programs) {
        run.counters[p.key + "_rss_MiB"] = median(g_samples["rss"][p.key]);
        run.counters[p.key + "_anon_MiB"] = median(g_samples["anon"][p.key]);
        run.counters[p.key + "_file_MiB"] = median(g_samples["file"][p.key]);
    }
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

// The measure of `program` beside `baseline`: both medians, and the median and quartiles of the
// ratios within a round.
void summary(const char* what, const std::string& measure, const std::string& program,
             const std::string& baseline, const char* unit, double goal)
{
    const std::vector<double>& p = g_samples[measure][program];
    const std::vector<double>& b = g_samples[measure][baseline];
    if (p.empty() || p.size() != b.size())
        return;
    std::vector<double> ratios;
    for (size_t i = 0; i < p.size(); ++i)
        ratios.push_back(p[i] / b[i]);
    const double ratio = median(ratios);
    std::printf("%-14s %-24s %8.2f %s / %8.2f %s = %.2fx (quartiles %.2f-%.2f, %zu rounds)", what,
                baseline.c_str(), median(p), unit, median(b), unit, ratio, quantile(ratios, 0.25),
                quantile(ratios, 0.75), ratios.size());
    if (goal > 0)
        std::printf(" goal <= %.2fx: %s", goal, ratio <= goal ? "met" : "NOT met");
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // --write-largest=FILE only writes the largest configuration, to look at by hand.
    const std::string writeOnly = "--write-largest=";
    if (argc > 1 && std::string(argv[1]).rfind(writeOnly, 0) == 0)
        return writeLargestProject(argv[1] + writeOnly.size()) ? 0 : 1;
    // --program=PATH measures another build of tk880 (an older one, to compare) beside the same
    // baselines; --rounds=N sets the number of start-up rounds.
    std::string program = TK880_PROGRAM;
    int rounds = 40;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--program=", 0) == 0)
            program = arg.substr(10);
        else if (arg.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    char tmpl[] = "/tmp/tk880-startup-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    g_scratch = tmpl;
    g_project = g_scratch + "/largest.chg";
    if (!writeLargestProject(g_project))
        return 1;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const std::vector<Program> starts = {
        {"tk880", {program}},
        {"bare_dialog_chinese", {TK880_BARE_DIALOG, "--chinese"}},
        {"bare_dialog", {TK880_BARE_DIALOG}},
    };
    // The characters tk880 shows with the largest configuration open, for the idle baseline.
    const std::string chars = g_scratch + "/shown-characters.txt";
    g_probeEnv = {"TK880_PROBE_CHARS=" + chars};
    runProbed({program, g_project}, "idle");
    g_probeEnv.clear();
    std::error_code sizeError;
    std::printf("tk880 shows %ju bytes of distinct characters (UTF-8)\n",
                static_cast<uintmax_t>(std::filesystem::file_size(chars, sizeError)));
    const std::vector<Program> idles = {
        {"tk880_largest", {program, g_project}},
        {"bare_tree_table_same_chars", {TK880_BARE_TREE_TABLE, "--chinese", "--chars=" + chars}},
        {"bare_tree_table_chinese", {TK880_BARE_TREE_TABLE, "--chinese"}},
        {"bare_tree_table", {TK880_BARE_TREE_TABLE}},
    };
    benchmark::RegisterBenchmark("StartToFirstPaint", startToFirstPaint, starts)
        ->UseManualTime()
        ->Iterations(rounds)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("IdleRss", idleRss, idles)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\ntk880 beside each baseline (platform %s):\n",
                std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "xcb");
    summary("start to paint", "wall", "tk880", "bare_dialog_chinese", "ms", 1.1);
    summary("  CPU time", "cpu", "tk880", "bare_dialog_chinese", "ms", 0);
    summary("  reference", "wall", "tk880", "bare_dialog", "ms", 0);
    summary("idle resident", "rss", "tk880_largest", "bare_tree_table_same_chars", "MiB", 1.15);
    summary("  anonymous", "anon", "tk880_largest", "bare_tree_table_same_chars", "MiB", 0);
    summary("  file-backed", "file", "tk880_largest", "bare_tree_table_same_chars", "MiB", 0);
    summary("  reference", "rss", "tk880_largest", "bare_tree_table_chinese", "MiB", 0);
    summary("  reference", "rss", "tk880_largest", "bare_tree_table", "MiB", 0);
    std::filesystem::remove_all(g_scratch);
    return 0;
}
