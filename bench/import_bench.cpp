// Import of the largest KVS-600QT configuration's workbook (two ports of 36 nodes, 128 and 48
// commands) beside the export of the same: the goal is within 1.5x of the export. Imported over
// the configuration itself (every cell as exported) and over the same with empty node and
// command tables (every row added and checked), and the same through CSV.

#include "support/GeneratedConfigs.h"

#include "export/WorkbookExport.h"
#include "import/ConfigImport.h"
#include "import/CsvFormat.h"
#include "model/FileIo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace tk880;
namespace fs = std::filesystem;

const State& largest()
{
    static const State s = test::ethernetConfig(ModelChoice::Kvs600qt, "2.0", test::ConfigSize::Max);
    return s;
}

ConfigSnapshot withoutTables()
{
    ConfigSnapshot s = largest().snapshot();
    for (CONFIG& c : s.store().ports) {
        c.nodeCount = 0;
        c.commandCount = 0;
    }
    return s;
}

struct Files {
    std::string dir;
    std::string xlsx;
    std::string csv;
    Files()
    {
        std::string tmpl = (fs::temp_directory_path() / "tk880-import-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        dir = tmpl;
        xlsx = dir + "/in.xlsx";
        csv = dir + "/in.csv";
        std::string error;
        const TemplateFolders folders{{}, fs::read_symlink("/proc/self/exe").parent_path().string()};
        if (!exportWorkbook(largest(), folders, xlsx, error) ||
            !writeFileAtomically(csv, exportCsv(largest()), error))
            std::abort();
    }
    ~Files() { fs::remove_all(dir); }
};

const Files& files()
{
    static const Files f;
    return f;
}

void BM_ExportLargest(benchmark::State& st)
{
    const TemplateFolders folders{{}, fs::read_symlink("/proc/self/exe").parent_path().string()};
    const std::string out = files().dir + "/out.xlsx";
    for (auto _ : st) {
        std::string error;
        if (!exportWorkbook(largest(), folders, out, error)) {
            st.SkipWithError(error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_ExportLargest)->Unit(benchmark::kMillisecond);

void importBench(benchmark::State& st, const ConfigSnapshot& base, const std::string& path)
{
    for (auto _ : st) {
        const ImportResult r = importFile(base, path);
        if (!r.ok()) {
            st.SkipWithError("the import refused the export");
            break;
        }
        benchmark::DoNotOptimize(r.changes.size());
    }
}

void BM_ImportLargestWorkbookUnchanged(benchmark::State& st)
{
    importBench(st, largest().snapshot(), files().xlsx);
}
BENCHMARK(BM_ImportLargestWorkbookUnchanged)->Unit(benchmark::kMillisecond);

void BM_ImportLargestWorkbookEveryRow(benchmark::State& st)
{
    importBench(st, withoutTables(), files().xlsx);
}
BENCHMARK(BM_ImportLargestWorkbookEveryRow)->Unit(benchmark::kMillisecond);

void BM_ImportLargestCsvEveryRow(benchmark::State& st)
{
    importBench(st, withoutTables(), files().csv);
}
BENCHMARK(BM_ImportLargestCsvEveryRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
