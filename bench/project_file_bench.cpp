// Load and save of a maximal project, each beside its baseline: the bare walk over the file's
// length-prefixed texts with the GBK conversion and nothing else. The goal is each within 3x.

#include "model/ProjectFile.h"
#include "model/State.h"
#include "model/TextCodec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace tk880;

// Each word is two characters, four bytes in GBK, so 40 chars give 20 words and 80 bytes after the
// "T<seed>-" prefix. An odd count is rounded down. The running seed keeps the texts different from
// one another.
std::string chinese(int chars, int seed)
{
    static const char* const kWords[] = {"配置", "节点", "命令", "地址", "映射", "网关", "端口", "扫描"};
    std::string s = "T" + std::to_string(seed) + "-";
    for (int i = 0; i < chars / 2; ++i)
        s += kWords[(seed + i) % 8];
    return s;
}

// Four ports of 128 nodes and 128 commands, Chinese text in every text field; node names are
// long enough for the three-byte length prefix.
State maximalState()
{
    State state;
    state.model.deviceType = 4;
    state.model.modelVariant = 0;
    state.model.modelFlag = 1;  // KV-610QT: the three trailing texts are written too
    ConfigStore& store = state.store();
    int seed = 0;
    for (std::string& f : store.fieldbus.fields)
        f = chinese(40, seed++);
    for (CONFIG& port : store.ports) {
        for (std::string& s : port.slots)
            s = chinese(40, seed++);
        port.nodeCount = kMaxNodes;
        port.commandCount = kMaxCommands;
        for (NodeEntry& n : port.nodes)
            for (int f = 0; f < NodeEntry::kFieldCount; ++f)
                n.field(f) = chinese(f == 1 ? 150 : 40, seed++);
        for (CommandEntry& c : port.commands) {
            for (int f = 0; f < CommandEntry::kTextFieldCount; ++f)
                c.field(f) = chinese(40, seed++);
            c.nodeNumber = 1;
        }
    }
    return state;
}

// Walks the texts of a trusted format-200 file of a KV-610QT project in file order. No checks:
// this is the floor the real reader is measured against.
template <typename OnText> size_t walkTexts(std::string_view b, OnText onText)
{
    size_t pos = 0;
    // The unsigned cast matters where char is signed: a 0xFF byte would otherwise turn negative
    // and never match the length marker.
    auto byte = [&] { return static_cast<uint8_t>(b[pos++]); };
    auto word = [&] {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation.
        const uint16_t w = static_cast<uint16_t>(byte());
        return static_cast<uint16_t>(w | (byte() << 8));
    };
    auto int32 = [&] {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(u);
    };
    auto text = [&] {
        uint32_t n = byte();
        // Lengths widen by escape values: one byte, then a word after 0xFF, then four bytes after
        // 0xFFFF. A text of 300 bytes is stored as FF 2C 01 and its bytes.
        if (n == 0xFF) {
            n = word();
            if (n == 0xFFFF)
                n = static_cast<uint32_t>(int32());
        }
        onText(b.substr(pos, n));
        pos += n;
    };
    // A tag is a single word unless that word is 0xFFFF; then a second word, a length word and
    // that many bytes follow.
    auto tag = [&] {
        if (word() == 0xFFFF) {
            word();
            // In C++17 the right side is evaluated first, so the skip starts behind the length
            // word.
            pos += word();
        }
    };
    auto texts = [&](int n) {
        for (int i = 0; i < n; ++i)
            text();
    };
    pos += 8;  // version, DeviceType
    tag();
    texts(kFieldbusFieldCount);
    for (int p = 0; p < kPortCount; ++p) {
        tag();
        texts(60);  // the record's slots before the counters
        const int32_t nodes = int32();
        const int32_t commands = int32();
        texts(nodes * NodeEntry::kFieldCount);
        for (int c = 0; c < commands; ++c) {
            texts(10);
            pos += 4;  // NodeNumber
            text();
        }
        texts(14);  // EtherNet/IP block
    }
    pos += 4;  // ModelVariant
    texts(3);
    return pos;
}

// The state is built by its initializer before the constructor encodes it. A failed encoding, or a
// walk that does not end exactly at the last byte, ends the program, so no baseline is timed on a
// misread layout.
struct Fixture {
    State state = maximalState();
    std::string bytes;
    std::vector<std::string> utf8Texts;  // the file's texts in file order

    Fixture()
    {
        std::string error;
        if (!encodeProject(state, bytes, error)) {
            std::fprintf(stderr, "encode failed: %s\n", error.c_str());
            std::exit(1);
        }
        const size_t end = walkTexts(bytes, [&](std::string_view t) { utf8Texts.push_back(gbkToUtf8(t)); });
        if (end != bytes.size()) {
            std::fprintf(stderr, "baseline walk ended at %zu of %zu bytes\n", end, bytes.size());
            std::exit(1);
        }
    }
};

// Built on the first call and then shared. The benchmarks call it ahead of their timed loops,
// which keeps the encoding and the walk out of the figures.
const Fixture& fixture()
{
    static const Fixture f;
    return f;
}

void setBytes(benchmark::State& s)
{
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * static_cast<int64_t>(fixture().bytes.size()));
    s.counters["texts"] = static_cast<double>(fixture().utf8Texts.size());
}

void Load(benchmark::State& s)
{
    const Fixture& f = fixture();
    // Declared outside the loop, so from the second iteration on the load runs into a State that
    // is already filled.
    State state;
    std::string error;
    for (auto _ : s) {
        if (!loadProject(state, f.bytes, error)) {
            s.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(state.store().ports[3].commands[127].nodeIp.data());
    }
    setBytes(s);
}

void LoadBaseline(benchmark::State& s)
{
    const Fixture& f = fixture();
    for (auto _ : s) {
        walkTexts(f.bytes, [](std::string_view t) {
            std::string utf8 = gbkToUtf8(t);
            benchmark::DoNotOptimize(utf8.data());
        });
    }
    setBytes(s);
}

void Save(benchmark::State& s)
{
    const Fixture& f = fixture();
    std::string error;
    for (auto _ : s) {
        // A fresh string in each iteration makes the growth of the output part of the cost, as in
        // SaveBaseline.
        std::string bytes;
        if (!encodeProject(f.state, bytes, error)) {
            s.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    setBytes(s);
}

void SaveBaseline(benchmark::State& s)
{
    const Fixture& f = fixture();
    for (auto _ : s) {
        std::string bytes;
        for (const std::string& t : f.utf8Texts) {
            const std::optional<std::string> gbk = utf8ToGbk(t);
            const size_t n = gbk->size();
            // A length of exactly 255 takes the long form too, since that byte value is the
            // marker. Two length bytes suffice for the fixture's long names of little more than
            // 300 bytes.
            if (n < 0xFF) {
                bytes += static_cast<char>(n);
            } else {
                bytes += '\xFF';
                bytes += static_cast<char>(n & 0xFF);
                bytes += static_cast<char>(n >> 8);
            }
            bytes += *gbk;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    setBytes(s);
}

// The function names registered here are the keys printRatios looks up, so a renamed benchmark
// silently loses its ratio.
BENCHMARK(Load)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBaseline)->Unit(benchmark::kMillisecond);

// Prints the two ratios the goal is about after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour is left out when the output goes to a pipe or a file.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the benchmark; otherwise its single run.
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string name = r.run_name.function_name;
            // Once a name has a median, later single runs no longer overwrite its time; a median
            // replaces whatever single run was stored before.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times_[name] = r.GetAdjustedCPUTime();
                medians_.insert(name);
            } else if (r.run_type == Run::RT_Iteration && !medians_.count(name)) {
                times_[name] = r.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        auto ratio = [&](const char* a, const char* b) {
            auto x = times_.find(a), y = times_.find(b);
            // A benchmark that was filtered out or failed has no entry, and its ratio is then not
            // printed. Times of 6 and 2 print 3.00, just within the goal.
            if (x != times_.end() && y != times_.end() && y->second > 0)
                std::printf("%s / %s = %.2f (goal: at most 3)\n", a, b, x->second / y->second);
        };
        ratio("Load", "LoadBaseline");
        ratio("Save", "SaveBaseline");
        std::printf("file: %zu bytes, %zu texts\n", fixture().bytes.size(), fixture().utf8Texts.size());
    }

private:
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Initialize removes the flags it knows from argv, so what remains beyond the program name is
    // reported as unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The times are collected while the benchmarks run, so the ratios can only be printed
    // afterwards.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
