// Copying an Ethernet gateway with tk880-cli against tk880-sim on loopback: every model at every
// image layout, each at four generated sizes, goes download -> upload -> download -> upload. The
// project must pass `check` before it is sent, the first upload must pass it too, the second
// upload must give the first back unchanged, and the first differs from what was sent only in
// the parts the shared list says an upload cannot give back.

#include "support/CliRunner.h"
#include "support/EthernetSimProcess.h"
#include "support/GeneratedConfigs.h"

#include "cli/StateJson.h"
#include "model/ProjectFile.h"
#include "model/UploadLimits.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace tk880::test;
using Strings = std::vector<std::string>;

struct Layout {
    const char* name;
    ModelChoice model;
    const char* firmware;
    LinkKind link;
};

struct TableCase {
    Layout layout;
    ConfigSize size;
};

void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.layout.name << sizeName(c.size);
}

class EthernetRoundTrip : public ::testing::TestWithParam<TableCase> {
protected:
    CliResult cli(Strings args)
    {
        if (sim_)
            args.insert(args.end(), {"--gateway-port", std::to_string(sim_->port()), "--local-port", "0"});
        return runCli(TK880_CLI_PATH, args, dir.path());
    }

    std::string toJson(const std::string& file)
    {
        const CliResult r = runCli(TK880_CLI_PATH, {"to-json", file}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    // Download `file`, then upload into `out`. The questions are answered Yes as a user who ran
    // the conflict check would: `check` has found no conflict by then.
    void copyThroughGateway(const std::string& file, const std::string& out)
    {
        const CliResult down = cli({"download", file, "--ip", "127.0.0.1", "--yes"});
        ASSERT_EQ(down.exitCode, 0) << down.err;
        const CliResult up = cli({"upload", "--ip", "127.0.0.1", "-o", dir.at(out)});
        ASSERT_EQ(up.exitCode, 0) << up.err;
    }

    ScratchDir dir{"tk880-eth-roundtrip"};
    std::unique_ptr<EthernetSimProcess> sim_;
};

nlohmann::ordered_json forgotten(const std::string& file, LinkKind link)
{
    State state;
    std::string error;
    EXPECT_TRUE(loadProjectFile(state, file, error)) << error;
    forgetUncarried(state, link);
    return cli::stateToJson(state);
}

TEST_P(EthernetRoundTrip, SecondUploadGivesTheFirstBack)
{
    const TableCase c = GetParam();
    const std::string sent = dir.at("sent.chg");
    {
        State state = ethernetConfig(c.layout.model, c.layout.firmware, c.size);
        std::string error;
        ASSERT_TRUE(saveProjectFile(state, sent, error)) << error;
    }
    // The gateway's firmware decides the layout check answers for.
    const CliResult checked =
        runCli(TK880_CLI_PATH, {"check", sent, "--firmware", c.layout.firmware}, dir.path());
    ASSERT_EQ(checked.exitCode, 0) << "the generated configuration must pass check:\n" << checked.out;

    sim_ = std::make_unique<EthernetSimProcess>(
        TK880_SIM_PATH,
        Strings{"--model", std::string(modelName(c.layout.model)), "--firmware", c.layout.firmware});
    ASSERT_NE(sim_->port(), 0);

    ASSERT_NO_FATAL_FAILURE(copyThroughGateway(sent, "first.chg"));
    const CliResult firstChecked =
        runCli(TK880_CLI_PATH, {"check", dir.at("first.chg"), "--firmware", c.layout.firmware}, dir.path());
    EXPECT_EQ(firstChecked.exitCode, 0) << "the upload must pass check:\n" << firstChecked.out;
    EXPECT_EQ(
        cli::firstDifference(forgotten(dir.at("first.chg"), c.layout.link), forgotten(sent, c.layout.link)),
        "");

    ASSERT_NO_FATAL_FAILURE(copyThroughGateway(dir.at("first.chg"), "second.chg"));
    EXPECT_EQ(toJson(dir.at("second.chg")), toJson(dir.at("first.chg")));
}

std::vector<TableCase> everyLayoutAndSize()
{
    const Layout layouts[] = {
        {"Kv610qtFixed", ModelChoice::Kv610qt, "1.3", LinkKind::EthernetFixed},
        {"Kv610qtCompact", ModelChoice::Kv610qt, "2.1", LinkKind::EthernetCompact},
        {"Kvs600qt", ModelChoice::Kvs600qt, "2.0", LinkKind::EthernetFixed},
        {"Kvs600en", ModelChoice::Kvs600en, "2.0", LinkKind::EtherNetIp},
    };
    std::vector<TableCase> cases;
    for (const Layout& layout : layouts)
        for (ConfigSize size : {ConfigSize::New, ConfigSize::Small, ConfigSize::Typical, ConfigSize::Max})
            cases.push_back({layout, size});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryModelAndLayout, EthernetRoundTrip, ::testing::ValuesIn(everyLayoutAndSize()),
                         [](const ::testing::TestParamInfo<TableCase>& p) {
                             return std::string(p.param.layout.name) + sizeName(p.param.size);
                         });

}  // namespace
}  // namespace tk880
