// GBK conversion of a large Chinese text in both directions, beside iconv over the same bytes
// (the goal: at least 50 MB/s, within 1.5x of iconv).

#include "model/TextCodec.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>

namespace {

using namespace tk880;

// About 16 MB of mixed Chinese and ASCII, as UTF-8.
const std::string& utf8Text()
{
    // Built on the first call and shared from then on. The benchmarks fetch it before their timed
    // loops, so building it is not measured.
    static const std::string text = [] {
        static const char* const kWords[] = {"配置", "节点-", "命令", "地址 12", "映射",
                                             "网关", "端口",  "扫描", "Modbus",  "从站"};
        std::string s;
        // The step of 7 shares no factor with 10, so the words come in the order 0, 7, 4, 1, 8, 5,
        // 2, 9, 6, 3 before repeating. Whole words are appended, so the text may end a few bytes
        // past 16 MiB but never inside a character.
        for (int i = 0; s.size() < (size_t{16} << 20); ++i)
            s += kWords[(i * 7) % 10];
        return s;
    }();
    return text;
}

const std::string& gbkText()
{
    // Every word above must have a GBK form, as the result is dereferenced here.
    static const std::string text = *utf8ToGbk(utf8Text());
    return text;
}

void runIconv(benchmark::State& state, const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    // Twice the input is enough both ways: a two-byte GBK character of this text becomes three
    // bytes of UTF-8, and the other direction shrinks.
    std::string out(in.size() * 2, '\0');
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv advances both pointers and counts down both sizes, so they are set again each
        // pass; otherwise the second would find no input left.
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        benchmark::DoNotOptimize(dst);
    }
    iconv_close(cd);
    // Input bytes are counted, so compare rates within one direction only: "配置" counts as 4 bytes
    // from GBK but 6 from UTF-8.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_GbkToUtf8(benchmark::State& state)
{
    const std::string& in = gbkText();
    for (auto _ : state)
        benchmark::DoNotOptimize(gbkToUtf8(in));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_IconvGbkToUtf8(benchmark::State& state)
{
    runIconv(state, "UTF-8", "CP936", gbkText());
}

void BM_Utf8ToGbk(benchmark::State& state)
{
    const std::string& in = utf8Text();
    for (auto _ : state)
        benchmark::DoNotOptimize(utf8ToGbk(in));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_IconvUtf8ToGbk(benchmark::State& state)
{
    runIconv(state, "CP936", "UTF-8", utf8Text());
}

BENCHMARK(BM_GbkToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvGbkToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf8ToGbk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
