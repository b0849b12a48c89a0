// Export then import gives the configuration back, through the workbook and through CSV, for
// every model and layout: over the configuration itself (nothing changes) and over a copy whose
// node and command tables are empty, so every node and command row passes the checks again.

#include "ImportFixtures.h"

namespace tk880::importtest {
namespace {

struct RoundTripCase {
    NamedConfig config;
    bool csv;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The configuration with the tables of the exported ports emptied, as a new project's are.
ConfigSnapshot withoutTables(const State& state)
{
    ConfigSnapshot s = state.snapshot();
    for (int p = 0; p < 2; ++p) {
        CONFIG& c = s.store().ports[static_cast<size_t>(p)];
        c.nodeCount = 0;
        c.commandCount = 0;
        c.nodes.fill(defaultNodeEntry());
        c.commands.fill(defaultCommandEntry());
    }
    return s;
}

TEST_P(RoundTrip, GivesTheConfigurationBack)
{
    const State& original = *GetParam().config.state;
    test::ScratchDir dir("tk880-import");
    const std::string path = dir.at(GetParam().csv ? "out.csv" : "out.xlsx");
    exportTo(original, path, GetParam().csv);

    const ImportResult same = importFile(original.snapshot(), path);
    ASSERT_TRUE(same.ok()) << ::testing::PrintToString(errorLines(same));
    EXPECT_TRUE(same.changes.empty()) << same.changes.front().line();
    EXPECT_TRUE(same.config.store() == original.store());
    EXPECT_EQ(same.encoding, GetParam().csv ? "UTF-8 BOM" : "");

    // Over empty tables every node and command comes from the file's rows.
    const ConfigSnapshot empty = withoutTables(original);
    const ImportResult filled = importFile(empty, path);
    ASSERT_TRUE(filled.ok()) << ::testing::PrintToString(errorLines(filled));
    State back;
    back.restore(filled.config);
    EXPECT_EQ(cellsNotIn(exportCells(back), exportCells(original)), std::vector<std::string>());
    EXPECT_EQ(exportCells(back).size(), exportCells(original).size());
    const ExportLayout layout = exportLayoutOf(original.model);
    const int ports = layout == ExportLayout::Kvs600en ? 0 : layout == ExportLayout::Kv610qt ? 1 : 2;
    for (int p = 0; p < ports; ++p) {
        const CONFIG& a = original.store().ports[static_cast<size_t>(p)];
        const CONFIG& b = back.store().ports[static_cast<size_t>(p)];
        ASSERT_EQ(b.nodeCount, a.nodeCount) << "port " << p;
        ASSERT_EQ(b.commandCount, a.commandCount) << "port " << p;
        for (int i = 0; i < a.nodeCount; ++i)
            EXPECT_EQ(b.nodes[static_cast<size_t>(i)].name, a.nodes[static_cast<size_t>(i)].name)
                << "node " << i + 1;
        for (int j = 0; j < a.commandCount; ++j)
            EXPECT_EQ(b.commands[static_cast<size_t>(j)].nodeNumber,
                      a.commands[static_cast<size_t>(j)].nodeNumber)
                << "command " << j + 1;
    }
    // The preview lists the rows as added, and nothing as removed.
    int nodes = 0;
    for (int p = 0; p < ports; ++p)
        nodes += original.store().ports[static_cast<size_t>(p)].nodeCount;
    EXPECT_EQ(filled.changes.empty(), nodes == 0);
    for (const ImportChange& c : filled.changes)
        EXPECT_NE(c.kind, ChangeKind::Removed) << c.line();
}

std::vector<RoundTripCase> cases()
{
    std::vector<RoundTripCase> out;
    for (const NamedConfig& c : roundTripConfigs()) {
        out.push_back({c, false});
        out.push_back({c, true});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryModel, RoundTrip, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& param) {
                             return param.param.config.name + (param.param.csv ? "_csv" : "_xlsx");
                         });

}  // namespace
}  // namespace tk880::importtest
