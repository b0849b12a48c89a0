// What `check` passes, a download takes; what it finds, a download stops at or asks about.
// Generated configurations of every model, firmware layout and serial DeviceType go the whole way
// of a download up to its first byte (the image build included for the Ethernet models).

#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "editor/RowTables.h"
#include "ethernet/ImageEncoder.h"
#include "model/FieldText.h"
#include "rules/ConfigProblems.h"
#include "rules/DownloadChecks.h"

#include <gtest/gtest.h>

#include <random>

namespace tk880::test {
namespace {

struct Target {
    const char* name;
    Mode mode;
    const char* firmware;  // "" for the serial types
};

const Target kTargets[] = {
    {"Kv610qtFirmware1", Mode::Kv610qt, "1.3"},
    {"Kv610qtFirmware2", Mode::Kv610qt, "2.1"},
    {"Kvs600qt", Mode::Kvs600qt, "1.0"},
    {"Kvs600en", Mode::Kvs600en, "1.0"},
    {"Type0", Mode::Type0, ""},
    {"Type1", Mode::Type1, ""},
    {"Type2", Mode::Type2, ""},
    {"Type3", Mode::Type3, ""},
};

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    template <size_t N> std::string pick(const char* const (&texts)[N])
    {
        return texts[std::uniform_int_distribution<size_t>(0, N - 1)(rng_)];
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // Always in a sound configuration; three times in four in the others.
    bool often() { return !faults_ || below(4) != 0; }

    // Mostly sound values, with the faults a file or an upload can bring in now and then; one
    // configuration in three has no faulty value at all, so only its size can stop it.
    State make(Mode mode)
    {
        faults_ = below(3) != 0;
        State s = makeState(mode);
        ConfigStore& store = s.store();
        static const char* const kBytes[] = {"8", "16", "32", "48", "64", "112", "160", "96", "244"};
        if (!often())
            store.fieldbus[FieldbusField::BusAddress] = "-1";
        const int ports = s.model.hasFourSubnets() ? kPortCount : (s.model.isKvs600qt() ? 2 : 1);
        for (int p = 0; p < ports; ++p)
            port(s, p);
        // A size the link carries (the serial types have a few), from the middle of the list.
        for (FieldbusField field : {FieldbusField::InputBytes, FieldbusField::OutputBytes}) {
            const std::vector<std::string_view> sizes = carriedFieldbusSizes(s.model, field);
            store.fieldbus[field] = sizes.empty() ? "244" : std::string(sizes[sizes.size() / 2]);
        }
        if (!often()) {
            store.fieldbus[FieldbusField::InputBytes] = pick(kBytes);
            store.fieldbus[FieldbusField::OutputBytes] = pick(kBytes);
        }
        s.flags.conflictChecked = often();
        return s;
    }

private:
    void port(State& s, int p)
    {
        CONFIG& c = s.store().ports[static_cast<size_t>(p)];
        if (s.model.isKvs600en() && p == 0) {
            static const char* const kEipSizes[] = {"2", "4", "2x", "", "-1"};
            if (!often())
                c[Slot::EipInput102] = pick(kEipSizes);
            if (!often())
                c[Slot::EipOutput121] = pick(kEipSizes);
            return;
        }
        static const char* const kTimeouts[] = {"1000", "300", "0", "-1", "60000"};
        static const char* const kRatios[] = {"1", "10", "0", "-1"};
        static const char* const kAddresses[] = {"1", "2", "7", "-1", ""};
        static const char* const kServers[] = {"10.0.0.2", "10.0.0.3", "", "0", "0.0.0.0"};
        static const char* const kCodes[] = {"1", "2", "3", "4", "5", "6", "15", "16"};
        static const char* const kStarts[] = {"0", "100", "", "-1"};
        static const char* const kCounts[] = {"1", "4", "8", "", "-1", "200"};
        static const char* const kMaps[] = {"0", "2", "10", "4000", "4010", "", "-1", "f0", "3ff0"};
        static const char* const kBits[] = {"0", "3", "-1"};
        if (s.model.isSerialGateway()) {
            if (!often())
                c[Slot::MasterResponseTimeout] = pick(kTimeouts);
            if (!often())
                c[Slot::MasterScanRatio] = pick(kRatios);
        } else if (p == 0) {
            if (!often())
                c[Slot::TcpMasterResponseTimeout] = pick(kTimeouts);
            if (!often())
                c[Slot::TcpMasterScanRatio] = pick(kRatios);
            static const char* const kStartsBase[] = {"0", "5", "5a", "x"};
            if (!often())
                c[Slot::ReadOnlyStart] = pick(kStartsBase);
        }
        const int nodes = below(3);
        for (int n = 0; n < nodes; ++n) {
            const std::string address = often() ? std::to_string(n + 1) : pick(kAddresses);
            const bool tcp = s.model.isModbusTcpGateway() && p == 0;
            putNode(s, p, address, tcp ? (often() ? "10.0.0." + std::to_string(n + 2) : pick(kServers)) : "");
        }
        if (nodes == 0)
            return;
        // Now and then more commands than the fixed image holds per port.
        const int commands = below(8) == 0 ? 49 : below(4);
        for (int k = 0; k < commands; ++k) {
            const int node = 1 + below(nodes);
            // Side by side by default, so a clean configuration is common.
            const std::string map = often() ? hexText(static_cast<uint64_t>(k * 2)) : pick(kMaps);
            putCommand(s, p, node, often() ? "3" : pick(kCodes), often() ? "1" : pick(kCounts), map,
                       often() ? "0" : pick(kBits));
            CommandEntry& cmd = c.commands[static_cast<size_t>(c.commandCount - 1)];
            if (!often())
                cmd.registerStart = pick(kStarts);
            if (!often() && s.model.isModbusTcpGateway() && p == 0)
                cmd.nodeIp = pick(kServers);
            if (isOneOf(cmd.functionCode, {"5", "6"}))
                cmd.dataCount = "1";
        }
    }

    static bool isOneOf(const std::string& v, std::initializer_list<const char*> list)
    {
        for (const char* item : list)
            if (v == item)
                return true;
        return false;
    }

    std::mt19937 rng_;
    bool faults_ = true;
};

// The whole way of a download up to the first byte sent, as the program and the CLI go it.
bool downloadGoesThrough(State& state, const std::string& firmware, Prompter& prompter)
{
    if (state.model.isEthernetGateway())
        return runDownloadChecks(state, prompter).go && askRemainingProblems(state, prompter, firmware) &&
               buildDownloadImage(state, firmware, prompter).go;
    return serial::downloadIsComplete(state, prompter) && serial::downloadMayStart(state, prompter) &&
           askRemainingProblems(state, prompter);
}

class CheckCoversDownload : public ::testing::TestWithParam<Target> {};

TEST_P(CheckCoversDownload, ACleanCheckDownloadsAndAnyFindingStopsOrAsks)
{
    const Target& t = GetParam();
    Generator gen(20270102u);
    int clean = 0;
    int refused = 0;
    constexpr int kConfigurations = 400;
    for (int i = 0; i < kConfigurations; ++i) {
        State state = gen.make(t.mode);
        const bool passes = findConfigProblems(state, t.firmware).empty();
        // Without the firmware, check answers for the strictest layout: what it passes, the
        // firmware's own check passes too.
        if (findConfigProblems(state).empty()) {
            EXPECT_TRUE(passes) << t.name << " #" << i;
        }
        if (!passes) {
            // Whatever check finds, the download stops or asks: answered No, nothing goes out.
            ++refused;
            ScriptedPrompter no(Unscripted::AnswerNo);
            EXPECT_FALSE(downloadGoesThrough(state, t.firmware, no)) << t.name << " #" << i;
            continue;
        }
        ++clean;
        // Every question answered Yes: only a stop can refuse the download.
        ScriptedPrompter prompter(Unscripted::Fail);
        prompter.answers.assign(8, true);
        if (state.model.isEthernetGateway()) {
            const DownloadVerdict verdict = runDownloadChecks(state, prompter);
            ASSERT_TRUE(verdict.go) << t.name << " #" << i << ": " << verdict.message;
            ASSERT_TRUE(askRemainingProblems(state, prompter, t.firmware)) << t.name << " #" << i;
            const DownloadImage image = buildDownloadImage(state, t.firmware, prompter);
            ASSERT_TRUE(image.go) << t.name << " #" << i << ": "
                                  << (prompter.shown.empty() ? "" : prompter.shown.back());
        } else {
            ASSERT_TRUE(serial::downloadIsComplete(state, prompter))
                << t.name << " #" << i << ": " << (prompter.shown.empty() ? "" : prompter.shown.back());
            ASSERT_TRUE(serial::downloadMayStart(state, prompter)) << t.name << " #" << i;
            ASSERT_TRUE(askRemainingProblems(state, prompter)) << t.name << " #" << i;
        }
    }
    // Both sides of the rule are exercised.
    EXPECT_GT(clean, 20) << t.name;
    EXPECT_GT(refused, 20) << t.name;
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, CheckCoversDownload, ::testing::ValuesIn(kTargets),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tk880::test
