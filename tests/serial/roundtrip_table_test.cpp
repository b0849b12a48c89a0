// Copying a serial gateway: every DeviceType at every generated size goes download -> upload ->
// download -> upload through the simulated gateway on the fake line. The first upload must pass
// `check`, the second must give the first back unchanged, and what the link does not carry back
// is exactly what the shared list names.

#include "SerialFixtures.h"
#include "support/FakeSerialLine.h"
#include "support/GeneratedConfigs.h"
#include "support/ScriptedPrompter.h"

#include "cli/StateJson.h"
#include "editor/ConflictMap.h"
#include "model/UploadLimits.h"
#include "rules/ConfigProblems.h"
#include "rules/DownloadChecks.h"
#include "serial/SerialDownload.h"
#include "serial/SerialUpload.h"
#include "sim/serial/SerialGatewayCore.h"

#include <gtest/gtest.h>

namespace tk880::serial {
namespace {

using test::ConfigSize;

State copyOf(const State& s)
{
    State c;
    c.model = s.model;
    c.flags = s.flags;
    c.store() = s.store();
    c.formatVersion = s.formatVersion;
    return c;
}

std::string problemsOf(const State& state)
{
    std::string text;
    for (const ConfigProblem& p : findConfigProblems(state))
        text += p.kind + " " + std::to_string(p.port) + "/" + std::to_string(p.node) + "/" +
                std::to_string(p.command) + " " + p.field + "=" + p.value + ": " + p.message + "\n";
    return text;
}

class Gateway {
public:
    explicit Gateway(int type)
        : core_(type), line_(clock_, [this](const Bytes& q) {
              std::vector<test::Arrival> arrivals;
              if (auto r = core_.handle(q))
                  arrivals.push_back({r->delay, r->bytes});
              return arrivals;
          })
    {}

    // The download as the program runs it: the checks (every question answered No), then the
    // frames. Empty when the gateway took it, else what stopped it.
    std::string download(const State& sent)
    {
        State state = copyOf(sent);
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        if (!downloadIsComplete(state, prompter))
            return "incomplete: " + (prompter.shown.empty() ? std::string() : prompter.shown.back());
        ConflictCheck{state};
        if (!downloadMayStart(state, prompter))
            return "refused: " + (prompter.shown.empty() ? std::string() : prompter.shown.back());
        NoProgress progress;
        const SerialOutcome o = SerialDownload(state.snapshot(), line_, clock_, progress).run();
        return o.done() ? std::string() : "failed: " + o.message;
    }

    // An upload in the mode the download left the program in; the result is the new project.
    std::optional<State> upload(int typeInForce, std::string& message)
    {
        NoProgress progress;
        SerialUpload run(typeInForce, line_, clock_, progress);
        const SerialOutcome o = run.run();
        message = o.message;
        if (!o.done())
            return std::nullopt;
        State state = test::serialState(typeInForce);
        decodeUpload(run.tables(), state);
        return state;
    }

private:
    sim::SerialGatewayCore core_;
    FakeClock clock_;
    test::FakeSerialLine line_;
};

struct TableCase {
    int type;
    ConfigSize size;
};

void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << "DeviceType " << c.type << " " << test::sizeName(c.size);
}

class SerialRoundTrip : public ::testing::TestWithParam<TableCase> {};

TEST_P(SerialRoundTrip, SecondUploadGivesTheFirstBack)
{
    const TableCase c = GetParam();
    const State sent = test::serialConfig(c.type, c.size);
    ASSERT_EQ(problemsOf(sent), "") << "the generated configuration must pass check";

    Gateway gateway(c.type);
    ASSERT_EQ(gateway.download(sent), "");
    std::string message;
    const std::optional<State> first = gateway.upload(c.type, message);
    ASSERT_TRUE(first) << message;
    EXPECT_EQ(problemsOf(*first), "") << "the upload must pass check";

    // What the link carries comes back as it went; the rest takes the upload's values.
    State expected = copyOf(sent);
    forgetUncarried(expected, LinkKind::Serial);
    State firstForgotten = copyOf(*first);
    forgetUncarried(firstForgotten, LinkKind::Serial);
    EXPECT_EQ(cli::firstDifference(cli::stateToJson(firstForgotten), cli::stateToJson(expected)), "");

    ASSERT_EQ(gateway.download(*first), "");
    const std::optional<State> second = gateway.upload(c.type, message);
    ASSERT_TRUE(second) << message;
    EXPECT_EQ(cli::firstDifference(cli::stateToJson(*second), cli::stateToJson(*first)), "");
    EXPECT_EQ(cli::stateToJson(*second), cli::stateToJson(*first));
}

std::vector<TableCase> everyTypeAndSize()
{
    std::vector<TableCase> cases;
    for (int type = 0; type <= 3; ++type)
        for (ConfigSize size : {ConfigSize::New, ConfigSize::Small, ConfigSize::Typical, ConfigSize::Max})
            cases.push_back({type, size});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryDeviceType, SerialRoundTrip, ::testing::ValuesIn(everyTypeAndSize()),
                         [](const ::testing::TestParamInfo<TableCase>& p) {
                             return "DeviceType" + std::to_string(p.param.type) +
                                    test::sizeName(p.param.size);
                         });

}  // namespace
}  // namespace tk880::serial
