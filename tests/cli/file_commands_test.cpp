// new / to-json / from-json, run as a user runs them: the real binary in a scratch directory.

#include "support/CliRunner.h"

#include "model/ProjectFile.h"
#include "model/State.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// The names given to --model; the byte comparison and the format version tests go through all
// three.
const char* const kModels[] = {"KV-610QT", "KVS-600EN", "KVS-600QT"};

using Result = tk880::test::CliResult;

std::string slurp(const fs::path& p)
{
    return tk880::test::readFile(p);
}

// Replaces what the file held. Binary mode passes NUL and newline bytes through unchanged, and the
// stream closes on return, so a command started next sees the full content.
void spit(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
size_t lineCount(const std::string& s)
{
    size_t n = 0;
    for (char c : s)
        n += c == '\n';
    return n;
}

class FileCommands : public tk880::test::CliFixture {
protected:
    // For the test's own file access. Commands are given the bare name instead, since they run
    // inside work_.
    fs::path at(const std::string& name) const { return work_ / name; }

    // Takes names alone, so a file whose content changed looks the same; a test that cares about
    // content must compare it itself.
    std::set<std::string> workFiles() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(work_))
            names.insert(e.path().filename().string());
        return names;
    }

    // Runs a command that must succeed silently on stderr.
    std::string ok(const std::vector<std::string>& args) const
    {
        // The checks record a failure without stopping, so stdout is returned even after a failed
        // run.
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    }

    ordered_json toJson(const std::string& file, const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> args = {"to-json", file};
        args.insert(args.end(), extra.begin(), extra.end());
        const std::string out = ok(args);
        // Empty output becomes a null value instead of a parse exception, since ok() has already
        // recorded the failure. ordered_json keeps the keys as written, which lets callers compare
        // their order.
        return out.empty() ? ordered_json() : ordered_json::parse(out);
    }

    // Expects a failure with one line on stderr that mentions `needle`, nothing on stdout, and no
    // file left behind.
    void expectRefused(const std::vector<std::string>& args, const std::string& needle) const
    {
        // Comparing the listings before and after also catches a temporary file left behind, not
        // just the named output.
        const std::set<std::string> before = workFiles();
        const Result r = run(args);
        EXPECT_NE(r.exitCode, 0);
        // Exactly one newline: a message spread over two lines fails, and so does one that does
        // not end its line.
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(needle), std::string::npos) << "stderr: " << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(workFiles(), before);
    }
};

TEST_F(FileCommands, NewToJsonFromJsonGivesTheSameBytesForEveryModel)
{
    // The same file names serve each model, so every round also writes over the files of the
    // previous one.
    for (const char* model : kModels) {
        SCOPED_TRACE(model);
        ok({"new", "--model", model, "-o", "a.chg"});
        spit(at("a.json"), ok({"to-json", "a.chg"}));
        ok({"from-json", "a.json", "-o", "b.chg"});
        const std::string a = slurp(at("a.chg"));
        // Keeps two empty files from passing as equal.
        EXPECT_GT(a.size(), 100u);
        EXPECT_EQ(a, slurp(at("b.chg")));
    }
}

TEST_F(FileCommands, ToJsonOfNewProjects)
{
    // The values in which the models differ; what they share is checked directly in the loop.
    struct Case {
        const char* model;
        int deviceType, modelVariant, modelFlag;
        const char* port0Protocol;
        const char* port1Protocol;
        const char* readFunctionCode;  // only a KV-610QT file carries it
    };
    const Case cases[] = {
        {"KV-610QT", 4, 0, 1, "Modbus TCP主站", "Modbus主站", "04 读取DP到以太网数据，03 回读写入数据"},
        {"KVS-600EN", 5, 0, 0, "EtherNet/IP从站", "EtherNet/IP从站", ""},
        {"KVS-600QT", 4, 1, 0, "Modbus TCP主站", "Modbus主站", ""},
    };
    // Taken from the first model and then demanded of the others, so the slot order must not
    // depend on the model.
    std::vector<std::string> slotOrder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ok({"new", "--model", c.model, "-o", "p.chg"});
        const ordered_json j = toJson("p.chg");
        ASSERT_TRUE(j.is_object());
        EXPECT_EQ(j["formatVersion"], 200);
        EXPECT_EQ(j["deviceType"], c.deviceType);
        EXPECT_EQ(j["modelVariant"], c.modelVariant);
        EXPECT_EQ(j["modelFlag"], c.modelFlag);
        EXPECT_EQ(j["fieldbus"]["BusType"], "Profibus");
        EXPECT_EQ(j["fieldbus"]["DoubleErrorClear"], "开启");
        // The indexing below relies on there being four ports.
        ASSERT_EQ(j["ports"].size(), 4u);
        const ordered_json& p0 = j["ports"][0];
        EXPECT_EQ(p0["slots"]["Protocol"], c.port0Protocol);
        EXPECT_EQ(j["ports"][1]["slots"]["Protocol"], c.port1Protocol);
        EXPECT_EQ(p0["slots"]["TcpSlaveNetStatus"], "两端网络相互监视");
        EXPECT_EQ(p0["slots"]["ReadFunctionCode"], c.readFunctionCode);
        EXPECT_EQ(p0["NodeCount"], 0);
        EXPECT_EQ(p0["nodes"], ordered_json::array());
        EXPECT_EQ(p0["commands"], ordered_json::array());
        // Slot values are texts even where they hold a number; from-json refuses a number in their
        // place.
        for (const auto& port : j["ports"])
            for (const auto& item : port["slots"].items())
                EXPECT_TRUE(item.value().is_string()) << item.key();
        std::vector<std::string> keys;
        for (const auto& item : p0["slots"].items())
            keys.push_back(item.key());
        if (slotOrder.empty())
            slotOrder = keys;
        EXPECT_EQ(keys, slotOrder);
    }
    // 79 slots without the two reserved ones, in slot order.
    ASSERT_EQ(slotOrder.size(), 77u);
    EXPECT_EQ(slotOrder.front(), "Protocol");
    EXPECT_EQ(slotOrder[1], "MasterBaud");
    EXPECT_EQ(slotOrder[18], "CustomBaud");
    EXPECT_EQ(slotOrder.back(), "EipByteSwap");
}

// A project with nodes and commands, built from a new KV-610QT one.
ordered_json editedProject(ordered_json j)
{
    ordered_json& p0 = j["ports"][0];
    p0["slots"]["TcpMasterIp"] = "10.0.0.7";
    p0["slots"]["ReadOnlyStart"] = "100";
    const std::string longName = [] {
        std::string s;
        for (int i = 0; i < 100; ++i)
            s += "泵站";  // 400 GBK bytes: the longer length prefix
        return s;
    }();
    const char* names[] = {"一号泵", longName.c_str()};
    for (int i = 0; i < 2; ++i)
        p0["nodes"].push_back({{"Address", std::to_string(i + 1)},
                               {"Name", names[i]},
                               {"ServerIp", "10.0.0." + std::to_string(20 + i)},
                               {"StatusEnabled", "开启"},
                               {"StatusAddress", "10"},
                               {"StatusBit", std::to_string(i)}});
    p0["NodeCount"] = 2;
    ordered_json& p1 = j["ports"][1];
    p1["nodes"].push_back({{"Address", "5"},
                           {"Name", "新节点"},
                           {"ServerIp", ""},
                           {"StatusEnabled", "关闭"},
                           {"StatusAddress", ""},
                           {"StatusBit", ""}});
    p1["NodeCount"] = 1;
    p1["commands"].push_back({{"NodeAddress", "5"},
                              {"FunctionCode", "3"},
                              {"RegisterStart", "0"},
                              {"DataCount", "10"},
                              {"MapAddress", "0"},
                              {"MapBit", "0"},
                              {"ByteCount", "20"},
                              {"ByteSwap", "二字节交换"},
                              {"CheckType", "CRC"},
                              {"ScanMode", "慢速扫描"},
                              {"NodeIp", "0"},
                              {"NodeNumber", 1}});
    p1["CommandCount"] = 1;
    return j;
}

TEST_F(FileCommands, EditedJsonSurvivesTheProjectFile)
{
    ok({"new", "--model", "KV-610QT", "-o", "new.chg"});
    const ordered_json edited = editedProject(toJson("new.chg"));
    // The indented dump also shows that from-json does not depend on the layout to-json prints.
    spit(at("edited.json"), edited.dump(2));
    ok({"from-json", "edited.json", "-o", "edited.chg"});
    EXPECT_EQ(toJson("edited.chg"), edited);  // ordered: same keys in the same order

    // Writing the same document again gives the same bytes.
    ok({"from-json", "edited.json", "-o", "again.chg"});
    EXPECT_EQ(slurp(at("edited.chg")), slurp(at("again.chg")));
}

// ModelFlag follows the file; for other files it is the run's.
TEST_F(FileCommands, ModelFlagAfterLoading)
{
    struct Case {
        const char* fileModel;
        const char* runModel;  // nullptr: a fresh run
        int modelFlag;
        const char* readFunctionCode;
    };
    const char* const kvText = "04 读取DP到以太网数据，03 回读写入数据";
    const Case cases[] = {
        {"KV-610QT", nullptr, 1, kvText},     {"KV-610QT", "KVS-600QT", 1, kvText},
        {"KVS-600QT", "KV-610QT", 0, kvText},  // slots 62-64 stay as the run's reset left them
        {"KVS-600QT", nullptr, 0, ""},        {"KVS-600EN", nullptr, 0, ""},
        {"KVS-600EN", "KV-610QT", 1, kvText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileModel) + " in a run of " + (c.runModel ? c.runModel : "(fresh)"));
        ok({"new", "--model", c.fileModel, "-o", "m.chg"});
        std::vector<std::string> extra;
        if (c.runModel)
            extra = {"--run-model", c.runModel};
        const ordered_json j = toJson("m.chg", extra);
        EXPECT_EQ(j["modelFlag"], c.modelFlag);
        EXPECT_EQ(j["ports"][0]["slots"]["ReadFunctionCode"], c.readFunctionCode);
    }
}

TEST_F(FileCommands, RunModelBeforeNew)
{
    // Choosing KVS-600EN keeps the ModelVariant of the run's earlier choice, and the file holds it.
    ok({"new", "--model", "KVS-600EN", "-o", "fresh.chg"});
    // The earlier choice of KVS-600QT leaves variant 1 behind, which the check on modelVariant
    // below finds in the file; the fresh run gives 0.
    ok({"new", "--model", "KVS-600EN", "-o", "after-qt.chg", "--run-model", "KVS-600QT"});
    EXPECT_EQ(toJson("fresh.chg")["modelVariant"], 0);
    const ordered_json j = toJson("after-qt.chg");
    EXPECT_EQ(j["deviceType"], 5);
    EXPECT_EQ(j["modelVariant"], 1);

    // An unknown run model, an unknown model and a missing -o are refused alike, and x.chg must
    // not appear.
    expectRefused({"new", "--model", "KV-610QT", "-o", "x.chg", "--run-model", "KV-999"}, "KV-999");
    expectRefused({"new", "--model", "KV-999", "-o", "x.chg"}, "KV-999");
    expectRefused({"new", "--model", "KV-610QT"}, "usage");
}

TEST_F(FileCommands, ToJsonRefusesBadFiles)
{
    ok({"new", "--model", "KV-610QT", "-o", "good.chg"});
    const std::string good = slurp(at("good.chg"));
    spit(at("truncated.chg"), good.substr(0, good.size() / 2));
    spit(at("short-tail.chg"), good.substr(0, good.size() - 1));  // last KV-610QT text cut
    spit(at("garbage.chg"), "not a project file at all");
    std::string wrongClass = good;
    wrongClass.replace(wrongClass.find("FIELDBUS"), 8, "FIELDBUX");
    spit(at("wrong-class.chg"), wrongClass);

    for (const char* file :
         {"missing.chg", "truncated.chg", "short-tail.chg", "garbage.chg", "wrong-class.chg"}) {
        SCOPED_TRACE(file);
        expectRefused({"to-json", file}, file);
    }
    // Model values that from-json would refuse are refused when the file is read, field named.
    ok({"new", "--model", "KVS-600EN", "-o", "en.chg"});
    const std::string en = slurp(at("en.chg"));  // ends with ModelVariant
    const struct {
        size_t at;
        char value;
        const char* field;
    } patches[] = {{0, '\xFF', "FormatVersion"}, {4, 6, "DeviceType"}, {en.size() - 4, 2, "ModelVariant"}};
    for (const auto& p : patches) {
        SCOPED_TRACE(p.field);
        std::string b = en;
        b.replace(p.at, 4, p.value == '\xFF' ? std::string(4, '\xFF') : std::string({p.value, 0, 0, 0}));
        spit(at("model-value.chg"), b);
        expectRefused({"to-json", "model-value.chg"}, std::string(p.field) + "）为 ");
    }
    expectRefused({"to-json"}, "usage");
}

TEST_F(FileCommands, FromJsonRefusesBadDocuments)
{
    ok({"new", "--model", "KV-610QT", "-o", "new.chg"});
    const ordered_json base = editedProject(toJson("new.chg"));
    const std::string baseText = base.dump(2);

    auto replaceFirst = [&](const std::string& from, const std::string& to) {
        std::string s = baseText;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    auto edit = [&](const std::function<void(ordered_json&)>& change) {
        ordered_json j = base;
        change(j);
        return j.dump(2);
    };

    struct Case {
        const char* name;
        std::string text;
        const char* needle;
    };
    const std::vector<Case> cases = {
        {"syntax", baseText.substr(0, baseText.size() / 2), "JSON 无效"},
        {"not an object", "[1, 2]", "顶层：应为对象"},
        {"duplicate top key", replaceFirst("\"deviceType\": 4,", "\"deviceType\": 4, \"deviceType\": 5,"),
         "deviceType：键重复"},
        {"duplicate slot",
         replaceFirst("\"MasterBaud\": \"19200\",", "\"MasterBaud\": \"19200\", \"MasterBaud\": \"9600\","),
         "ports[0].slots.MasterBaud：键重复"},
        {"unknown top key", edit([](ordered_json& j) { j["comment"] = "x"; }), "未知的键“comment”"},
        {"reserved slot", edit([](ordered_json& j) { j["ports"][2]["slots"]["Reserved19"] = ""; }),
         "ports[2].slots：未知的键“Reserved19”"},
        {"missing command field",
         edit([](ordered_json& j) { j["ports"][1]["commands"][0].erase("MapAddress"); }),
         "ports[1].commands[0]：缺少键 “MapAddress”"},
        {"missing top key", edit([](ordered_json& j) { j.erase("modelFlag"); }), "缺少键 “modelFlag”"},
        {"number for text", edit([](ordered_json& j) { j["ports"][0]["slots"]["MasterBaud"] = 19200; }),
         "ports[0].slots.MasterBaud：应为字符串"},
        {"text for count", edit([](ordered_json& j) { j["ports"][0]["NodeCount"] = "2"; }),
         "ports[0].NodeCount：应为整数"},
        {"fraction", edit([](ordered_json& j) { j["ports"][1]["commands"][0]["NodeNumber"] = 1.5; }),
         "ports[1].commands[0].NodeNumber：应为整数"},
        {"null text", edit([](ordered_json& j) { j["fieldbus"]["BusBaud"] = nullptr; }),
         "fieldbus.BusBaud：应为字符串"},
        {"count above 128", edit([](ordered_json& j) { j["ports"][3]["CommandCount"] = 129; }),
         "ports[3].CommandCount：129 超出 0..128"},
        {"negative count", edit([](ordered_json& j) { j["ports"][0]["NodeCount"] = -1; }),
         "ports[0].NodeCount：-1 超出 0..128"},
        {"count mismatch", edit([](ordered_json& j) { j["ports"][0]["NodeCount"] = 3; }),
         "ports[0].NodeCount：3 与 ports[0].nodes 的 2 项不符"},
        {"int beyond 32 bits", edit([](ordered_json& j) { j["deviceType"] = 4294967296LL; }),
         "deviceType：4294967296 超出"},
        {"three ports", edit([](ordered_json& j) { j["ports"].erase(3); }), "ports：应有 4 项，实有 3 项"},
        {"emoji", edit([](ordered_json& j) { j["ports"][0]["nodes"][1]["Name"] = "泵😀"; }),
         "ports[0].nodes[1].Name：字符 U+1F600"},
        {"KV-610QT without its flag", edit([](ordered_json& j) { j["modelFlag"] = 0; }), "modelFlag"},
        {"KVS-600QT with the KV-610QT flag", edit([](ordered_json& j) {
             j["modelVariant"] = 1;
             j["modelFlag"] = 1;
         }),
         "须 modelFlag 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit(at("in.json"), c.text);
        expectRefused({"from-json", "in.json", "-o", "out.chg"}, c.needle);
    }
    expectRefused({"from-json", "missing.json", "-o", "out.chg"}, "missing.json");
    expectRefused({"from-json", "in.json"}, "usage");

    // A refused document leaves an existing target as it was.
    spit(at("out.chg"), "previous");
    spit(at("in.json"), "{");
    expectRefused({"from-json", "in.json", "-o", "out.chg"}, "JSON 无效");
    EXPECT_EQ(slurp(at("out.chg")), "previous");
}

}  // namespace

namespace {

// Documents a hostile user gives from-json: each is refused in one line naming the place, and
// nothing raw (control characters, 100,000 digits) reaches the terminal.
TEST_F(FileCommands, FromJsonRefusesHostileDocuments)
{
    ok({"new", "--model", "KVS-600QT", "-o", "new.chg"});
    const std::string base = ok({"to-json", "new.chg"});
    auto replacedIn = [](std::string s, const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    auto replaced = [&](const std::string& from, const std::string& to) {
        return replacedIn(base, from, to);
    };
    // KVS-600QT as a KVS-600EN document (deviceType 5, variant 0).
    const std::string en =
        replaced("\"deviceType\": 4,\n  \"modelVariant\": 1", "\"deviceType\": 5,\n  \"modelVariant\": 0");
    const std::string digits(100000, '7');
    const std::string escChar = "\x1B[2J";
    struct Case {
        const char* name;
        std::string text;
        std::string needle;
    };
    const std::vector<Case> cases = {
        {"1e400", replaced("\"deviceType\": 4", "\"deviceType\": 1e400"), "deviceType：数字 1e400 超出范围"},
        {"-1e400", replaced("\"NodeCount\": 0", "\"NodeCount\": -1e400"), "ports[0].NodeCount：数字 -1e400"},
        {"digits", replaced("\"modelFlag\": 0", "\"modelFlag\": " + digits), "modelFlag：数字 7777777"},
        {"under an unknown key", replaced("\"modelFlag\": 0", "\"modelFlag\": 0, \"x\": [1e400]"),
         "顶层：未知的键“x”"},
        {"beyond 64 bits", replaced("\"deviceType\": 4", "\"deviceType\": 99999999999999999999"),
         "deviceType：应为整数，实为数字 99999999999999999999"},
        {"fraction", replaced("\"deviceType\": 4", "\"deviceType\": 4.0"),
         "deviceType：应为整数，实为数字 4.0"},
        {"NUL and garbage", base + std::string("\0garbage", 8), "NUL 字节"},
        {"trailing text", base + " x", "expected end of input"},
        {"second document", base + base, "expected end of input"},
        // Refused where the shape ends, before anything of it is kept.
        {"deep nesting", replaced("\"modelFlag\": 0", "\"modelFlag\": " + std::string(100000, '[')),
         "modelFlag：应为整数，实为数组"},
        {"object for a text", replaced("\"BusAddress\": \"0\"", "\"BusAddress\": {\"a\": 1}"),
         "fieldbus.BusAddress：应为字符串，实为对象"},
        {"array for the ports' object", replaced("\"slots\": {", "\"slots\": [{"),
         "ports[0].slots：应为对象，实为数组"},
        {"a fifth port", replaced("\"ports\": [", "\"ports\": [{}, {}, {}, {}, "), "ports：多于 4 项"},
        {"129 nodes",
         replaced(
             "\"nodes\": []", "\"nodes\": [" +
                                  [] {
                                      std::string many;
                                      for (int i = 0; i < 129; ++i)
                                          many += std::string(i ? "," : "") + "{\"Address\": \"1\"}";
                                      return many;
                                  }() +
                                  "]"),
         "ports[0].nodes：多于 128 项"},
        {"format 201", replaced("\"formatVersion\": 200", "\"formatVersion\": 201"),
         "formatVersion：201 超出 1..200"},
        {"format -7", replaced("\"formatVersion\": 200", "\"formatVersion\": -7"), "formatVersion：-7 超出"},
        {"format 100 with MasterInterface",
         replacedIn(en, "\"formatVersion\": 200", "\"formatVersion\": 100"),
         "ports[0].slots.MasterInterface：格式 100 的项目文件保存不了这个值"},
        {"format 129 with ModelVariant 1", replaced("\"formatVersion\": 200", "\"formatVersion\": 129"),
         "modelVariant：格式 129 的项目文件保存不了这个值，读回为 0，而不是 1"},
        {"deviceType 99", replaced("\"deviceType\": 4", "\"deviceType\": 99"), "deviceType：99 超出 0..5"},
        {"deviceType -1", replaced("\"deviceType\": 4", "\"deviceType\": -1"), "deviceType：-1 超出"},
        {"deviceType -2^31", replaced("\"deviceType\": 4", "\"deviceType\": -2147483648"),
         "deviceType：-2147483648"},
        {"modelVariant 7", replaced("\"modelVariant\": 1", "\"modelVariant\": 7"),
         "modelVariant：7 超出 0..1"},
        {"modelFlag 1 on deviceType 5", replacedIn(en, "\"modelFlag\": 0", "\"modelFlag\": 1"),
         "modelFlag：格式 200 的项目文件保存不了这个值"},
        {"escape in a key", replaced("\"modelFlag\": 0", "\"modelFlag\": 0, \"k\\u001b[2J\": 1"),
         "未知的键“k\\x1B[2J”"},
        {"long key", replaced("\"modelFlag\": 0", "\"modelFlag\": 0, \"" + std::string(500, 'k') + "\": 1"),
         "未知的键“" + std::string(60, 'k') + "…”"},
        {"U+0085 in a text", replaced("\"BusAddress\": \"0\"", "\"BusAddress\": \"\\u0085\""),
         "U+0085 “\\u0085”"},
        {"slot not stored", replaced("\"ReadOnlyStart\": \"\"", "\"ReadOnlyStart\": \"5\""),
         "ports[0].slots.ReadOnlyStart：格式 200 的项目文件保存不了这个值"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit(at("in.json"), c.text);
        const Result r = run({"from-json", "in.json", "-o", "out.chg"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(c.needle), std::string::npos) << r.err.substr(0, 400);
        EXPECT_LT(r.err.size(), 700u);
        EXPECT_EQ(r.err.find(escChar), std::string::npos);
        EXPECT_EQ(r.err.find("\xC2\x85"), std::string::npos);
        EXPECT_FALSE(fs::exists(at("out.chg")));
    }
}

// The CLI's -o saves only over a regular file or a new name.
TEST_F(FileCommands, OutputRefusesWhatIsNoRegularFile)
{
    ok({"new", "--model", "KVS-600EN", "-o", "p.chg"});
    spit(at("p.json"), ok({"to-json", "p.chg"}));
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    fs::create_directory(at("folder"));
    fs::create_symlink("loop2", at("loop1"));
    fs::create_symlink("loop1", at("loop2"));
    fs::create_symlink("made.chg", at("dangling"));
    const struct {
        const char* target;
        const char* reason;
    } refused[] = {{"fifo", "管道"}, {"folder", "Is a directory"}, {"loop1", "Too many levels"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.target);
        const Result r = run({"from-json", "p.json", "-o", c.target});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(std::string("无法保存文件“") + c.target + "”："), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    EXPECT_EQ(fs::status(at("fifo")).type(), fs::file_type::fifo);
    ok({"from-json", "p.json", "-o", "dangling"});
    EXPECT_TRUE(fs::is_symlink(at("dangling")));
    EXPECT_EQ(slurp(at("made.chg")), slurp(at("p.chg")));
    // Reads say why in the same form.
    const Result missing = run({"from-json", "none.json", "-o", "x.chg"});
    EXPECT_NE(missing.err.find("无法打开文件“none.json”："), std::string::npos) << missing.err;
    const Result zero = run({"to-json", "/dev/zero"});
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_NE(zero.err.find("无法读取文件“/dev/zero”：文件大于"), std::string::npos) << zero.err;
}

// Every file to-json reads converts back to the same bytes and the same document, for every
// format version's layout, in the kind of run that read it.
TEST_F(FileCommands, ToJsonFromJsonRoundTripOverEveryFormatVersion)
{
    struct Case {
        const char* model;
        int version;
        const char* runModel;
    };
    std::vector<Case> cases;
    // The versions sit on both sides of the points where the layout changes: 130 and 129, 120 and
    // 119, 101 and 100, plus the newest two and the oldest. That makes 27 cases, and the three
    // below add a run model.
    for (const char* model : kModels)
        for (int version : {200, 199, 130, 129, 120, 119, 101, 100, 1})
            cases.push_back({model, version, nullptr});
    cases.push_back({"KV-610QT", 200, "KV-610QT"});
    cases.push_back({"KV-610QT", 120, "KV-610QT"});
    cases.push_back({"KVS-600QT", 110, "KV-610QT"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " format " + std::to_string(c.version) +
                     (c.runModel ? std::string(" in a run of ") + c.runModel : ""));
        tk880::State state;
        tk880::chooseModel(state.model, state.flags, *tk880::modelFromName(c.model));
        // Comes after the choice of model because the reset takes the model and flags as input for
        // the defaults it fills in.
        state.store().reset(state.model, state.flags);
        // A format-100 file keeps no MasterInterface, so the slot is emptied to leave nothing the
        // file cannot hold. At version 110 this step is skipped and just the next one applies.
        if (c.version <= 100)
            for (auto& port : state.store().ports)
                port[tk880::Slot::MasterInterface].clear();
        // Slots 65 to 78, both included, are the last 14 of the 79. They are emptied for versions
        // below 120, so 120 keeps them and 119 does not.
        if (c.version < 120)
            for (auto& port : state.store().ports)
                for (int s = 65; s <= 78; ++s)
                    port.slots[static_cast<size_t>(s)].clear();
        std::string bytes;
        std::string error;
        // Stops here on failure, since the comparisons below need a complete file in bytes.
        ASSERT_TRUE(tk880::encodeProjectVersion(state, c.version, bytes, error)) << error;
        spit(at("old.chg"), bytes);
        std::vector<std::string> run = {};
        // Both directions get the same run model, because what a file leaves out is taken from the
        // run, and the document would otherwise not match.
        if (c.runModel)
            run = {"--run-model", c.runModel};
        // Holds what the file kept, which can be less than the state had: a KVS-600QT has variant
        // 1, but a format-129 file reads back as 0.
        const ordered_json first = toJson("old.chg", run);
        spit(at("old.json"), first.dump(2));
        std::vector<std::string> args = {"from-json", "old.json", "-o", "back.chg"};
        args.insert(args.end(), run.begin(), run.end());
        ok(args);
        // The document is compared before the bytes, so a failure shows first which value was lost
        // and not just that the files differ.
        EXPECT_EQ(toJson("back.chg", run), first);
        EXPECT_EQ(slurp(at("back.chg")), bytes);
    }
}

}  // namespace

namespace {

// Every command that reads a file gives up on a FIFO that nobody writes to, saying why, instead of
// waiting for ever; the test bounds each run and the wait is shortened through the environment.
TEST_F(FileCommands, ReadingCommandsGiveUpOnAFifoWithoutAWriter)
{
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    ok({"new", "--model", "KVS-600EN", "-o", "p.chg"});
    ASSERT_EQ(setenv("TK880_INPUT_WAIT_MS", "300", 1), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"to-json", "fifo"},
        {"from-json", "fifo", "-o", "out.chg"},
        {"layout", "fifo", "-o", "out.chg"},
        {"conflicts", "fifo"},
        {"check", "fifo"},
        {"image", "fifo", "--firmware", "2.0", "-o", "out.bin"},
        {"decode-image", "fifo", "--into", "p.chg", "--firmware", "2.0", "-o", "out.chg"},
        {"decode-image", "p.chg", "--into", "fifo", "--firmware", "2.0", "-o", "out.chg"},
        {"export", "fifo", "-o", "out.xlsx"},
        {"export-cells", "fifo"},
        {"download", "fifo", "--ip", "127.0.0.1"},
        {"serial-download", "fifo", "--port", at("no-such-port").string()},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const std::string errPath = (io_ / "fifo-stderr").string();
        tk880::test::SpawnActions actions;
        actions.chdir(work_);
        actions.writeTo(1, "/dev/null");
        actions.writeTo(2, errPath);
        const pid_t pid = tk880::test::spawnChild(TK880_CLI, args, actions);
        ASSERT_GT(pid, 0);
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 500 && done == 0; ++i) {  // 10 s at most
            done = waitpid(pid, &status, WNOHANG);
            if (done == 0)
                usleep(20000);
        }
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "still waiting after 10 s";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        const std::string err = slurp(errPath);
        EXPECT_NE(err.find("无法读取文件“fifo”：等待 300 毫秒仍未收到数据"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(at("out.chg")) || fs::exists(at("out.bin")) || fs::exists(at("out.xlsx")));
    }
    unsetenv("TK880_INPUT_WAIT_MS");

    // A writer that shows up within the wait is read to its end, as a pipe from a script is.
    const std::string expected = ok({"to-json", "p.chg"});
    const std::string bytes = slurp(at("p.chg"));
    std::thread writer([&] {
        usleep(100000);
        std::ofstream(at("fifo"), std::ios::binary) << bytes;
    });
    const Result fromFifo = run({"to-json", "fifo"});
    writer.join();
    EXPECT_EQ(fromFifo.exitCode, 0) << fromFifo.err;
    EXPECT_EQ(fromFifo.out, expected);
}

}  // namespace
