/*
 * Collects CPU and wall times by benchmark name while the library reports runs, then divides pairs
 * of them and holds each quotient against an upper limit. ReportRuns fills the maps that
 * printRatios reads, so the ratios come after the whole run. An unmet goal changes only the
 * printed text, not the exit code.
 */
#pragma once
// The console table, then each ratio a goal is about with the goal beside it. With repetitions
// (run them interleaved: --benchmark_repetitions=N --benchmark_enable_random_interleaving=true)
// a benchmark's median stands for it; otherwise its single run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace tk880::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Both names must equal the registered benchmark names, and both benchmarks need the same
    // Unit, because the stored times are in each run's own unit.
    struct Goal {
        std::string measured;
        std::string baseline;
        double atMost;
        bool cpuTime;  // else wall time
    };

    explicit RatioReporter(std::vector<Goal> goals)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), goals_(std::move(goals))
    {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            // The function name lacks the suffixes for repetitions and aggregates, so single runs
            // and their median share one key.
            const std::string name = r.run_name.function_name;
            const Times t{r.GetAdjustedCPUTime(), r.GetAdjustedRealTime()};
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times_[name] = t;
                // Once a median is in, later single runs of that name no longer replace it.
                medians_.insert(name);
            } else if (r.run_type == Run::RT_Iteration && !medians_.count(name)) {
                times_[name] = t;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        for (const Goal& g : goals_) {
            const auto x = times_.find(g.measured);
            const auto y = times_.find(g.baseline);
            // A benchmark that was filtered out or failed has no time, so its goal is passed over
            // silently.
            if (x == times_.end() || y == times_.end())
                continue;
            const double a = g.cpuTime ? x->second.cpu : x->second.real;
            const double b = g.cpuTime ? y->second.cpu : y->second.real;
            if (b <= 0)
                continue;
            // The verdict uses the unrounded quotient: 1.104 against 1.10 prints as 1.10 but is
            // NOT met.
            std::printf("%s / %s = %.2f (%s time%s; goal: at most %.2f, %s)\n", g.measured.c_str(),
                        g.baseline.c_str(), a / b, g.cpuTime ? "CPU" : "wall",
                        medians_.count(g.measured) ? ", medians" : "", g.atMost,
                        a / b <= g.atMost ? "met" : "NOT met");
        }
    }

private:
    struct Times {
        double cpu;
        double real;
    };
    std::vector<Goal> goals_;
    std::map<std::string, Times> times_;
    std::set<std::string> medians_;
};

// Runs the registered benchmarks with the reporter and prints the ratios after the table.
inline int runWithRatios(int& argc, char** argv, std::vector<RatioReporter::Goal> goals)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever remains is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(goals));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tk880::bench
