/*
 * Generates configurations, writes them out as workbook or CSV, and turns exports and import
 * results into strings a test can compare. A configuration is built as a State by value, `shared`
 * puts it behind a pointer, and a NamedConfig carries it with a name into a parameterized test.
 * The test writes it with `exportTo`, imports the file and compares the cells with `cellsNotIn`,
 * while `errorLines` flattens what was refused. The helpers keep no state between calls.
 */
#pragma once
// Configurations and helpers of the import tests: every model and size of the generated
// configurations, random ones from a fixed seed, and exports of them to workbook and CSV.

#include "support/GeneratedConfigs.h"
#include "support/ScratchDir.h"

#include "editor/CellRules.h"
#include "editor/RowTables.h"
#include "editor/ValueChecks.h"
#include "export/ExportLayout.h"
#include "export/WorkbookExport.h"
#include "import/ConfigImport.h"
#include "import/CsvFormat.h"
#include "model/CommandBytes.h"
#include "model/FileIo.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tk880::importtest {

// The name becomes part of a googletest name, which must be unique and without dots, so firmware
// 1.0 enters it as `fw1`.
struct NamedConfig {
    std::string name;
    std::shared_ptr<State> state;
};

inline std::shared_ptr<State> shared(State s)
{
    auto p = std::make_shared<State>();
    p->restore(s.snapshot());
    return p;
}

// A configuration drawn from `seed`: random nodes and commands within the grid's rules on the
// ports the layout carries, and a few typed and chosen port settings.
inline State randomConfig(ModelChoice model, unsigned seed)
{
    State s = test::freshState(model);
    std::mt19937 rng(seed);
    // Each draw advances the one generator, so a draw added or moved changes those after it. The
    // distributions and std::shuffle are left to the library: a seed repeats its configuration
    // only under the same toolchain.
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    CONFIG& eth = s.store().ports[0];
    if (model == ModelChoice::Kvs600en) {
        eth[Slot::EipIp] = "10.0." + std::to_string(pick(0, 255)) + "." + std::to_string(pick(1, 254));
        eth[Slot::EipInput102] = std::to_string(pick(5, 248));
        eth[Slot::EipOutput121] = std::to_string(pick(1, 244));
        return s;
    }
    eth[Slot::TcpMasterResponseTimeout] = std::to_string(pick(300, 60000));
    eth[Slot::TcpMasterPollDelay] = std::to_string(pick(0, 2500));
    eth[Slot::TcpMasterIp] = "192.168." + std::to_string(pick(0, 255)) + "." + std::to_string(pick(1, 254));
    const int ports = model == ModelChoice::Kvs600qt ? 2 : 1;
    for (int p = 0; p < ports; ++p) {
        // At least one node, because a command picks its node from 1 to `nodes` and that range
        // must not be empty.
        const int nodes = pick(1, kNodeLimit);
        std::vector<int> addresses(255);
        for (int i = 0; i < 255; ++i)
            addresses[static_cast<size_t>(i)] = i + 1;
        // Shuffling 1 to 255 and taking the first `nodes` entries gives addresses that never
        // repeat. Port 1 needs this, as its nodes have no IP address to tell them apart.
        std::shuffle(addresses.begin(), addresses.end(), rng);
        for (int n = 0; n < nodes; ++n) {
            const bool status = pick(0, 1) == 1;
            const int limit = static_cast<int>(statusAddressLimit(s.model, p));
            test::putNode(s, p, std::to_string(addresses[static_cast<size_t>(n)]),
                          p == 0 ? "172.16.0." + std::to_string(pick(1, 254)) : std::string(), status,
                          test::lowerHexText(pick(0, limit)), std::to_string(pick(0, 7)));
        }
        static const char* const codes[] = {"1", "2", "3", "4", "5", "6", "15", "16"};
        const int commands = pick(0, kCommandLimit);
        for (int j = 0; j < commands; ++j) {
            const std::string fc = codes[pick(0, 7)];
            const bool read = commandDirection(fc) == CommandDirection::Input;
            const int64_t limit = dataCountLimit(s.model, fc).value_or(1);
            const std::string count =
                fc == "5" || fc == "6" ? "1" : std::to_string(pick(1, static_cast<int>(limit)));
            // A read maps into 0000H to 01FFH; a write takes that window or 4000H to 41FFH, for
            // example 0x4000 + 0x6A = 406aH.
            const int address =
                read ? pick(0, 0x1FF) : (pick(0, 1) ? pick(0, 0x1FF) : 0x4000 + pick(0, 0x1FF));
            test::putCommand(s, p, pick(1, nodes), fc, count, test::lowerHexText(address),
                             std::to_string(pick(0, 7)), pick(0, 1) ? "不交换" : "二字节交换");
            CommandEntry& c = s.store().ports[static_cast<size_t>(p)].commands[static_cast<size_t>(j)];
            c.registerStart = std::to_string(pick(0, 65535));
            // Derived, because the import refuses a byte count that disagrees with the data count:
            // function code 3 with count 1 needs 2.
            if (auto bytes = followingByteCount(c.functionCode, c.dataCount, c.mapBit))
                c.byteCount = std::to_string(*bytes);
            // Scan mode is drawn on the serial port only; on Ethernet the grid locks it.
            if (p == 1) {
                c.scanMode = pick(0, 1) ? "快速扫描" : "慢速扫描";
                c.checkType = "CRC";
            }
        }
    }
    return s;
}

// 44 configurations: 16 Ethernet ones (two firmwares times four sizes for the KV610QT, four sizes
// for each other model), 16 serial ones and 12 random ones.
inline std::vector<NamedConfig> roundTripConfigs()
{
    using test::ConfigSize;
    using tk880::ModelChoice;
    std::vector<NamedConfig> out;
    const ConfigSize sizes[] = {ConfigSize::New, ConfigSize::Small, ConfigSize::Typical, ConfigSize::Max};
    const std::pair<ModelChoice, const char*> models[] = {{ModelChoice::Kv610qt, "KV610QT"},
                                                          {ModelChoice::Kvs600qt, "KVS600QT"},
                                                          {ModelChoice::Kvs600en, "KVS600EN"}};
    for (const auto& [model, name] : models)
        for (ConfigSize size : sizes)
            for (const char* firmware : {"1.0", "2.0"}) {
                if (model != ModelChoice::Kv610qt && std::string(firmware) == "1.0")
                    continue;
                out.push_back({std::string(name) + "_" + test::sizeName(size) + "_fw" + firmware[0],
                               shared(test::ethernetConfig(model, firmware, size))});
            }
    for (int type = 0; type <= 3; ++type)
        for (ConfigSize size : sizes)
            out.push_back({"Type" + std::to_string(type) + "_" + test::sizeName(size),
                           shared(test::serialConfig(type, size))});
    for (unsigned seed = 1; seed <= 4; ++seed)
        for (const auto& [model, name] : models)
            out.push_back({std::string("Random") + name + "_" + std::to_string(seed),
                           shared(randomConfig(model, seed))});
    return out;
}

// The export of `state` as a workbook (with the built templates) or as CSV, at `path`.
inline void exportTo(const State& state, const std::string& path, bool csv)
{
    std::string error;
    // A failed ASSERT leaves this helper but not the calling test, which goes on and may report
    // further failures.
    if (csv)
        ASSERT_TRUE(writeFileAtomically(path, exportCsv(state), error)) << error;
    else
        ASSERT_TRUE(exportWorkbook(state, TemplateFolders{"", TK880_TEMPLATE_DIR}, path, error)) << error;
}

// The cells of `a` that `b` does not have, as "sheet!row:column=text", to show a difference.
inline std::vector<std::string> cellsNotIn(const std::vector<ExportCell>& a, const std::vector<ExportCell>& b)
{
    // One direction only, and repeats are not counted, so equality takes a call each way or a
    // comparison of sizes beside it.
    std::vector<std::string> out;
    for (const ExportCell& c : a)
        if (std::find(b.begin(), b.end(), c) == b.end())
            out.push_back(std::string(c.sheet) + "!" + std::to_string(c.row) + ":" +
                          std::to_string(c.column) + "=" + c.text);
    return out;
}

inline std::vector<std::string> errorLines(const ImportResult& r)
{
    std::vector<std::string> out;
    // A refusal of the whole file comes first; an empty result means nothing was refused.
    if (!r.fileError.empty())
        out.push_back(r.fileError);
    for (const ImportError& e : r.errors)
        out.push_back(e.line());
    return out;
}

}  // namespace tk880::importtest
