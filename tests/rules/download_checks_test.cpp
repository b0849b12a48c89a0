/*
 * Runs the checks that come before a download on states built in memory, with a ScriptedPrompter
 * that gives prepared answers and records what was shown. The tests pin the order of
 * runDownloadChecks: completeness first, then the conflict questions, then the new byte counts for
 * port 0, and last the address ranges. Where a run stops can be read from the verdict, the
 * recorded messages and the byte counts left in the store. The last tests cover
 * askRemainingProblems, which puts the findings still open into a single question.
 */
#include "ethernet/EthernetFixtures.h"

#include "rules/DownloadChecks.h"

#include <functional>

namespace tk880::test {
namespace {

// The texts are compared in full, so a change of wording in the checks shows up here. The mapping
// address message is only a suffix: the name or address of the node is put in front of it.
const std::string kNodeAddressEmpty = "节点地址不能为空!";
const std::string kMapAddressSuffix = "的映射地址为空，请补充完整后重新下载!";
const std::string kOutOfRange = "数据映射地址超出最大有效值";
const std::string kConflictQuestion = "内存映射有冲突!是否下载配置?";
const std::string kUncheckedQuestion =
    "未进行冲突检测！是否下载配置？\r\n如协议类型为Modbus TCP从站则无需冲突检测";

// A KVS-600QT with one server and one serial node, each with a command that passes every check.
std::unique_ptr<State> validQt()
{
    // The Ethernet command keeps the byte count "0" that addCommand gives it, and tests use this
    // to see whether the counts were recomputed. The serial command gets its "4" by hand, two
    // registers of two bytes, because a download reads that count as stored.
    auto state = downloadState(ModelChoice::Kvs600qt);
    CONFIG& eth = state->store().ports[0];
    addNode(eth, "1", "192.168.0.20");
    addCommand(eth, 1, "3", "4", "0");
    CONFIG& serial = state->store().ports[1];
    addNode(serial, "3").name = "泵站";
    addCommand(serial, 1, "16", "2", "4000").byteCount = "4";
    return state;
}

// damage changes a valid store just before the checks run, and message is the exact text expected
// to stop them.
struct CompletenessCase {
    const char* name;
    std::function<void(ConfigStore&)> damage;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const CompletenessCase& c, std::ostream* os)
{
    *os << c.name;
}

class Completeness : public ::testing::TestWithParam<CompletenessCase> {};

TEST_P(Completeness, StopsWithTheFirstFailingMessageAndLeavesByteCounts)
{
    auto state = validQt();
    // The state is valid until this call, so the message that follows can only come from the
    // damage.
    GetParam().damage(state->store());
    ScriptedPrompter prompter;
    const DownloadVerdict verdict = runDownloadChecks(*state, prompter);
    EXPECT_FALSE(verdict.go);
    EXPECT_EQ(verdict.message, GetParam().message);
    // Comparing the whole list also proves that the checks stop at the first failure and do not go
    // on to show a second message.
    EXPECT_EQ(prompter.shown, std::vector<std::string>{GetParam().message});
    // The byte counts are recomputed only after these checks pass.
    EXPECT_EQ(state->store().ports[0].commands[0].byteCount, "0");
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Messages, Completeness,
    ::testing::Values(CompletenessCase{"EmptyServerAddressOfPort0",
                                       [](ConfigStore& s) { s.ports[0].nodes[0].address.clear(); },
                                       kNodeAddressEmpty},
                      CompletenessCase{"UnsetNodeAddressOfPort1",
                                       [](ConfigStore& s) { s.ports[1].nodes[0].address = "-1"; },
                                       kNodeAddressEmpty},
                      CompletenessCase{"NodeAddressBeatsLaterChecks",
                                       [](ConfigStore& s) {
                                           // Three faults on two ports at once. The serial node's
                                           // address wins over the server IP and mapping address
                                           // of port 0, so the node addresses of both ports are
                                           // looked at before the other fields.
                                           s.ports[1].nodes[0].address = "-1";
                                           s.ports[0].nodes[0].serverIp.clear();
                                           s.ports[0].commands[0].mapAddress.clear();
                                       },
                                       kNodeAddressEmpty},
                      CompletenessCase{"EmptyServerIp",
                                       [](ConfigStore& s) {
                                           // The address is changed to 5 so that the expected text
                                           // shows where the number in the message comes from.
                                           s.ports[0].nodes[0].address = "5";
                                           s.ports[0].nodes[0].serverIp.clear();
                                       },
                                       "节点-5的IP地址为空，请补充完整后重新下载!"},
                      CompletenessCase{"EmptyMapAddressOfPort0NamesTheNodeAddress",
                                       [](ConfigStore& s) { s.ports[0].commands[0].mapAddress.clear(); },
                                       "1" + kMapAddressSuffix},
                      CompletenessCase{"EmptyMapAddressOfPort1NamesTheOwningNode",
                                       [](ConfigStore& s) { s.ports[1].commands[0].mapAddress.clear(); },
                                       "泵站" + kMapAddressSuffix},
                      CompletenessCase{"EmptyMapAddressOfPort1WithoutOwner",
                                       [](ConfigStore& s) {
                                           // Address 9 belongs to no node on this port, so there
                                           // is no name to show and the message falls back to the
                                           // address stored in the command. With the owner present
                                           // it would say 泵站.
                                           s.ports[1].commands[0].mapAddress.clear();
                                           s.ports[1].commands[0].nodeAddress = "9";
                                       },
                                       "9" + kMapAddressSuffix}),
    [](const auto& test) { return std::string(test.param.name); });

// With no nodes and no commands there is nothing to complain about, and the prompter must stay
// untouched.
TEST(DownloadChecks, EmptyConfigurationPasses)
{
    auto state = downloadState(ModelChoice::Kv610qt);
    ScriptedPrompter prompter;
    EXPECT_TRUE(runDownloadChecks(*state, prompter).go);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(DownloadChecks, NodesBeyondTheCountAreNotChecked)
{
    auto state = validQt();
    // The node array has room beyond the nodes in use. The value -1 would stop a download on a
    // real node, but here it must go unnoticed.
    state->store().ports[0].nodes[1].address = "-1";  // slot not in use
    ScriptedPrompter prompter;
    EXPECT_TRUE(runDownloadChecks(*state, prompter).go);
}

TEST(DownloadChecks, ConflictQuestionNoStopsYesGoesOn)
{
    // The question depends on the stored flag, which the test sets by hand. After Yes the run goes
    // on and four registers become 8 bytes; after No it stops before the counts are touched, so
    // "0" remains.
    for (bool yes : {false, true}) {
        auto state = validQt();
        state->flags.conflictPresent = true;
        ScriptedPrompter prompter({yes});
        const DownloadVerdict verdict = runDownloadChecks(*state, prompter);
        EXPECT_EQ(verdict.go, yes);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.kinds[0], ScriptedPrompter::Kind::YesNo);
        EXPECT_EQ(prompter.shown[0], kConflictQuestion);
        EXPECT_EQ(state->store().ports[0].commands[0].byteCount, yes ? "8" : "0");
    }
}

TEST(DownloadChecks, UncheckedQuestionOnlyForKv610qt)
{
    // Both flags call for a question. The conflict question comes first, and the No to the second
    // one is enough to stop the download.
    auto kv = downloadState(ModelChoice::Kv610qt);
    kv->flags.conflictChecked = false;
    kv->flags.conflictPresent = true;
    ScriptedPrompter both({true, false});
    EXPECT_FALSE(runDownloadChecks(*kv, both).go);
    EXPECT_EQ(both.shown, (std::vector<std::string>{kConflictQuestion, kUncheckedQuestion}));

    // On the KVS-600QT the same unchecked state raises no question at all.
    auto qt = validQt();
    qt->flags.conflictChecked = false;
    ScriptedPrompter none;
    EXPECT_TRUE(runDownloadChecks(*qt, none).go);
    EXPECT_TRUE(none.shown.empty());
}

TEST(DownloadChecks, RecomputesPort0ByteCountsWithTheDownloadRule)
{
    // Coils count as n / 8 + 1 in whole numbers, so 7 gives 1 but 8 already gives 2 and 16 gives
    // 3. Registers count double. Codes 5 and 6 have a fixed 1 and 2 bytes whatever the data count
    // says, and an unknown code leaves the stored text alone.
    struct Case {
        const char* functionCode;
        const char* dataCount;
        const char* expected;
    };
    const Case cases[] = {{"1", "7", "1"},   {"2", "8", "2"}, {"15", "16", "3"},
                          {"3", "10", "20"}, {"4", "1", "2"}, {"16", "4", "8"},
                          {"5", "9", "1"},   {"6", "9", "2"}, {"0", "9", "kept"}};
    auto state = downloadState(ModelChoice::Kvs600qt);
    // Very large sizes keep the range check, which runs after the recount, from stopping this
    // test.
    state->store().fieldbus[FieldbusField::InputBytes] = "9999";
    state->store().fieldbus[FieldbusField::OutputBytes] = "9999";
    CONFIG& eth = state->store().ports[0];
    addNode(eth, "1", "10.0.0.1");
    for (const Case& c : cases)
        addCommand(eth, 1, c.functionCode, c.dataCount, "0").byteCount = "kept";
    CONFIG& serial = state->store().ports[1];
    addNode(serial, "2");
    // Ten registers would make 20 bytes. The 7 is deliberately different, so a recount of port 1
    // would be noticed.
    addCommand(serial, 1, "3", "10", "0").byteCount = "7";

    ScriptedPrompter prompter;
    ASSERT_TRUE(runDownloadChecks(*state, prompter).go);
    // eth refers to the store itself, so it shows the new counts. The commands were added in table
    // order, which lets one index serve both lists.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(eth.commands[i].byteCount, cases[i].expected) << "FC " << cases[i].functionCode;
    EXPECT_EQ(serial.commands[0].byteCount, "7");
}

// mapAddress is hexadecimal text as in the grid; the data count is decimal.
struct RangeCase {
    const char* name;
    ModelChoice model;
    const char* functionCode;
    const char* dataCount;
    const char* mapAddress;
    bool accepted;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class RangeCheck : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeCheck, EndEqualToTheLimitIsAccepted)
{
    const RangeCase& c = GetParam();
    auto state = downloadState(c.model);
    // The sizes are set for every model, so the KV-610QT cases also show that it ignores them: 244
    // written bytes pass although OutputBytes is 16.
    state->store().fieldbus[FieldbusField::InputBytes] = "32";
    state->store().fieldbus[FieldbusField::OutputBytes] = "16";
    CONFIG& eth = state->store().ports[0];
    addNode(eth, "1", "10.0.0.1");
    addCommand(eth, 1, c.functionCode, c.dataCount, c.mapAddress);
    ScriptedPrompter prompter;
    const DownloadVerdict verdict = runDownloadChecks(*state, prompter);
    EXPECT_EQ(verdict.go, c.accepted);
    EXPECT_EQ(prompter.shown,
              c.accepted ? std::vector<std::string>{} : std::vector<std::string>{kOutOfRange});
}

// The cases come in pairs around a limit. Eight registers are 16 bytes: from 10H, which is 16,
// they end exactly at 32 and pass, from 11H they end at 33 and do not. Writes count from 4000H, so
// one register at 400eH ends at 16 and at 400fH at 17.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, RangeCheck,
    ::testing::Values(
        // KV-610QT: 244 bytes each way whatever the fieldbus sizes say.
        RangeCase{"Kv8CoilsAtF3Refused", ModelChoice::Kv610qt, "1", "8", "F3", false},
        RangeCase{"Kv7CoilsAtF3Accepted", ModelChoice::Kv610qt, "1", "7", "F3", true},
        RangeCase{"KvWrite244BytesAccepted", ModelChoice::Kv610qt, "16", "122", "4000", true},
        RangeCase{"KvWrite246BytesRefused", ModelChoice::Kv610qt, "16", "123", "4000", false},
        // Other models: the fieldbus InputBytes and OutputBytes.
        RangeCase{"QtReadEndsAtInputBytes", ModelChoice::Kvs600qt, "3", "8", "10", true},
        RangeCase{"QtReadOnePast", ModelChoice::Kvs600qt, "3", "8", "11", false},
        RangeCase{"QtWriteEndsAtOutputBytes", ModelChoice::Kvs600qt, "6", "1", "400e", true},
        RangeCase{"QtWriteOnePast", ModelChoice::Kvs600qt, "6", "1", "400f", false},
        RangeCase{"QtUnknownCodeNotChecked", ModelChoice::Kvs600qt, "7", "100", "ffff", true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DownloadChecks, Port1RangeUsesTheStoredByteCount)
{
    // The command has two registers, which would be 4 bytes, yet the verdict changes between a
    // stored 224 and 225. The stored count alone decides on this port, and it is not corrected on
    // the way.
    auto state = validQt();
    state->store().ports[1].commands[0].byteCount = "224";
    ScriptedPrompter accepted;
    EXPECT_TRUE(runDownloadChecks(*state, accepted).go);
    state->store().ports[1].commands[0].byteCount = "225";
    ScriptedPrompter refused;
    EXPECT_FALSE(runDownloadChecks(*state, refused).go);
    EXPECT_EQ(refused.shown, std::vector<std::string>{kOutOfRange});
    EXPECT_EQ(state->store().ports[1].commands[0].byteCount, "225");
}

// The recount is written before the ranges are checked and is not rolled back: 200 registers leave
// 400 in the store even though the download is refused.
TEST(DownloadChecks, ByteCountsStayRecomputedWhenTheRangeCheckStops)
{
    auto state = downloadState(ModelChoice::Kv610qt);
    CONFIG& eth = state->store().ports[0];
    addNode(eth, "1", "10.0.0.1");
    addCommand(eth, 1, "3", "200", "0");
    ScriptedPrompter prompter;
    EXPECT_FALSE(runDownloadChecks(*state, prompter).go);
    EXPECT_EQ(eth.commands[0].byteCount, "400");
}

TEST(DownloadChecks, QuestionsDefaultToNo)
{
    auto kv = downloadState(ModelChoice::Kv610qt);
    kv->flags.conflictChecked = false;
    kv->flags.conflictPresent = true;
    // Both questions are answered Yes so that the second one is reached and its default can be
    // recorded too.
    ScriptedPrompter prompter({true, true});
    EXPECT_TRUE(runDownloadChecks(*kv, prompter).go);
    EXPECT_EQ(prompter.defaultNo, (std::vector<std::string>{kConflictQuestion, kUncheckedQuestion}));
}

TEST(DownloadChecks, TheByteCountStepGetsTheChangesOnlyOnceTheQuestionsArePast)
{
    auto state = validQt();
    CONFIG& eth = state->store().ports[0];
    // Two registers make 4 bytes, the value already stored, so this command must not appear among
    // the changes.
    addCommand(eth, 1, "3", "2", "8").byteCount = "4";  // already what a download stores
    std::vector<ByteCountChange> seen;
    int calls = 0;
    // The changes are copied out so they can be examined after the run. The step itself leaves the
    // store alone, which the last expectation relies on.
    const ByteCountStep step = [&](State&, const std::vector<ByteCountChange>& changes) {
        ++calls;
        seen = changes;
    };

    state->flags.conflictPresent = true;
    ScriptedPrompter declined({false});
    EXPECT_FALSE(runDownloadChecks(*state, declined, step).go);
    // A declined question ends the run before the step, so a caller's step never sees changes for
    // a download the user refused.
    EXPECT_EQ(calls, 0);

    ScriptedPrompter accepted({true});
    EXPECT_TRUE(runDownloadChecks(*state, accepted, step).go);
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(seen.size(), 1u);
    // The command here is an index counted from 0, unlike the command number in a ConfigProblem.
    EXPECT_EQ(seen[0].command, 0);
    EXPECT_EQ(seen[0].byteCount, "8");
    // The step decides how the counts enter the store: the checks themselves wrote nothing.
    EXPECT_EQ(eth.commands[0].byteCount, "0");
}

// validQt with the nodes' status mapping off, so check has nothing to say about it.
std::unique_ptr<State> cleanQt()
{
    auto state = validQt();
    // Each port of this state has exactly one node, so switching off the first node of both ports
    // covers them all.
    for (size_t p = 0; p < 2; ++p)
        state->store().ports[p].nodes[0].statusEnabled = "关闭";
    return state;
}

TEST(DownloadChecks, WhatCheckStillFindsIsListedAndAskedWithNoAsTheDefault)
{
    auto state = cleanQt();
    CONFIG& eth = state->store().ports[0];
    // Two independent faults that the earlier download checks do not stop at: an empty register
    // start and a command without a usable server.
    eth.commands[0].registerStart.clear();
    eth.commands[0].nodeIp = "0";
    const std::vector<std::string> lines = remainingProblemLines(*state);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "以太网 / 新节点 / 命令1 03 读保持寄存器 映射地址0H: Modbus寄存器起始地址未填");

    for (bool yes : {false, true}) {
        ScriptedPrompter prompter({yes});
        EXPECT_EQ(askRemainingProblems(*state, prompter), yes);
        ASSERT_EQ(prompter.shown.size(), 1u);
        // All findings go into one question, one per line, followed by a blank line and the
        // question itself, so the user answers once however many there are.
        EXPECT_EQ(prompter.shown[0], lines[0] + "\n" + lines[1] + "\n\n仍要下载吗?");
        EXPECT_EQ(prompter.defaultNo, prompter.shown);
    }

    // Nothing left: no question.
    auto clean = cleanQt();
    ScriptedPrompter none;
    EXPECT_TRUE(askRemainingProblems(*clean, none));
    EXPECT_TRUE(none.shown.empty());
}

TEST(DownloadChecks, AConflictAlreadyAcceptedIsNotAskedAgain)
{
    auto state = cleanQt();
    // Four registers at address 0 cover exactly the bytes of command 1. The register start is
    // filled in so that the conflict is the only finding.
    addCommand(state->store().ports[0], 1, "3", "4", "0").registerStart = "0";  // over command 1
    EXPECT_FALSE(remainingProblemLines(*state).empty());
    // With this flag set the conflict question has already been put by runDownloadChecks, so
    // conflicts are left out of the remaining lines. Other kinds of finding would still be listed.
    state->flags.conflictPresent = true;  // the conflict question was answered Yes
    EXPECT_TRUE(remainingProblemLines(*state).empty());
}

}  // namespace
}  // namespace tk880::test
