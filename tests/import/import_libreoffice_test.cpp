// Files a real spreadsheet program wrote: LibreOffice (headless) saves the exported workbook
// again, and turns the exported CSV into a workbook and back into CSV, with every column read
// as text as a careful user imports it. The import takes both back to the same configuration,
// also over empty node and command tables, where every row passes the checks again.

#include "ImportFixtures.h"

#include "support/CliRunner.h"

#include <unistd.h>

namespace tk880::importtest {
namespace {

std::string soffice()
{
    for (const char* p : {"/usr/bin/soffice", "/usr/lib/libreoffice/program/soffice"})
        if (access(p, X_OK) == 0)
            return p;
    return {};
}

// Runs LibreOffice headless in its own profile, bounded in time; the converted file's path.
std::string convert(const test::ScratchDir& dir, const std::string& in, const std::string& to,
                    const std::string& outDir)
{
    std::filesystem::create_directories(outDir);
    const test::CliResult r =
        test::runCli("/usr/bin/timeout",
                     {"120", soffice(), "-env:UserInstallation=file://" + dir.at("profile"), "--headless",
                      "--norestore", "--convert-to", to, "--outdir", outDir, in},
                     dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string ext = to.substr(0, to.find(':'));
    const std::string stem = std::filesystem::path(in).stem().string();
    return outDir + "/" + stem + "." + ext;
}

// Every column as text, UTF-8, comma-separated, quoted with ".
std::string csvFilter(bool import)
{
    std::string options = "44,34,76,1,";
    if (import)
        for (int column = 1; column <= 20; ++column)
            options += (column > 1 ? "/" : "") + std::to_string(column) + "/2";
    return "Text - txt - csv (StarCalc):" + options;
}

ConfigSnapshot withoutTables(const State& state)
{
    ConfigSnapshot s = state.snapshot();
    for (int p = 0; p < 2; ++p) {
        s.store().ports[static_cast<size_t>(p)].nodeCount = 0;
        s.store().ports[static_cast<size_t>(p)].commandCount = 0;
    }
    return s;
}

void expectSameConfiguration(const State& original, const std::string& path)
{
    const ImportResult same = importFile(original.snapshot(), path);
    ASSERT_TRUE(same.ok()) << path << ::testing::PrintToString(errorLines(same));
    EXPECT_TRUE(same.changes.empty()) << same.changes.front().line();

    const ImportResult filled = importFile(withoutTables(original), path);
    ASSERT_TRUE(filled.ok()) << path << ::testing::PrintToString(errorLines(filled));
    State back;
    back.restore(filled.config);
    EXPECT_EQ(cellsNotIn(exportCells(back), exportCells(original)), std::vector<std::string>());
    EXPECT_EQ(exportCells(back).size(), exportCells(original).size());
}

class LibreOffice : public ::testing::TestWithParam<NamedConfig> {
protected:
    void SetUp() override
    {
        if (soffice().empty())
            GTEST_SKIP()
                << "LibreOffice (soffice) is not installed here: the files a spreadsheet program writes "
                   "are not tested (.ci/run installs libreoffice-calc-nogui)";
    }
};

TEST_P(LibreOffice, SavedWorkbookAndCsvThroughAWorkbookImportBack)
{
    const State& original = *GetParam().state;
    test::ScratchDir dir("tk880-libreoffice");
    exportTo(original, dir.at("book.xlsx"), false);
    expectSameConfiguration(original, convert(dir, dir.at("book.xlsx"), "xlsx", dir.at("saved")));

    exportTo(original, dir.at("table.csv"), true);
    // The CSV's import filter is named on the way in through the infilter option.
    std::filesystem::create_directories(dir.at("sheet"));
    const test::CliResult r =
        test::runCli("/usr/bin/timeout",
                     {"120", soffice(), "-env:UserInstallation=file://" + dir.at("profile"), "--headless",
                      "--norestore", "--infilter=" + csvFilter(true), "--convert-to", "xlsx", "--outdir",
                      dir.at("sheet"), dir.at("table.csv")},
                     dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string csv =
        convert(dir, dir.at("sheet") + "/table.xlsx", "csv:" + csvFilter(false), dir.at("back"));
    expectSameConfiguration(original, csv);
}

std::vector<NamedConfig> configs()
{
    return {{"KVS600QT_Typical",
             shared(test::ethernetConfig(ModelChoice::Kvs600qt, "2.0", test::ConfigSize::Typical))},
            {"KV610QT_Max", shared(test::ethernetConfig(ModelChoice::Kv610qt, "2.0", test::ConfigSize::Max))},
            {"KVS600EN_Typical",
             shared(test::ethernetConfig(ModelChoice::Kvs600en, "2.0", test::ConfigSize::Typical))},
            {"Type2_Typical", shared(test::serialConfig(2, test::ConfigSize::Typical))},
            {"RandomKVS600QT", shared(randomConfig(ModelChoice::Kvs600qt, 7))}};
}

INSTANTIATE_TEST_SUITE_P(Layouts, LibreOffice, ::testing::ValuesIn(configs()),
                         [](const ::testing::TestParamInfo<NamedConfig>& param) { return param.param.name; });

}  // namespace
}  // namespace tk880::importtest
