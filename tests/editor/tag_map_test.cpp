/*
 * Checks that map tags agree with the conflict check, and that area bytes turn into the right
 * texts and back. The map tests fill a State with the builder helpers, build a TagMap from its
 * snapshot and read the elements against byte arrays wrapped in AreaData. Decode settings are
 * passed into the build, because they decide how registers are grouped into elements. TagWatch is
 * first reset with the tags and then fed successive datagrams, while TagCsv writes titles and
 * values out and parses them again. Store indexes and conflict slots count from 0; tag numbers and
 * settings keys count from 1.
 */
#include "support/ScratchDir.h"
#include "support/StateBuilders.h"

#include "editor/ConflictMap.h"
#include "editor/TagCsv.h"
#include "editor/TagMap.h"
#include "editor/TagWatch.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace tk880 {
namespace {

using namespace test;

// One owner of a claim: status bit or command, its port and its 0-based slot.
using Owner = std::tuple<bool, int, int>;

// Every kind of item on ports 0 and 1 of the mode, laid out without overlap: status bits, then
// each function code in both areas, with every byte-swap choice on the register commands.
State everyKind(Mode mode)
{
    State s = makeState(mode);
    // Type0 and Kvs600en are filled on port 0 alone; the other modes get the same set of items on
    // port 1 as well.
    const int ports = mode == Mode::Type0 || mode == Mode::Kvs600en ? 1 : 2;
    // Both cursors carry on from port 0 to port 1, so the second port's commands land behind the
    // first's. Inputs start at 0x10 to stay clear of the status bits, which sit at bit 5 of byte 0
    // for port 0 and of byte 1 for port 1.
    int in = 0x10;
    int out = 0x4000;
    const auto hex = [](int v) {
        char t[16];
        std::snprintf(t, sizeof t, "%x", v);
        return std::string(t);
    };
    for (int port = 0; port < ports; ++port) {
        const int node = putNode(s, port, std::to_string(port + 1), {}, true, hex(port), "5");
        struct Kind {
            const char* code;
            const char* swap;
            int count;
            // Picks the area the command is mapped into, not whether its function code writes: the
            // last row is a 16 with false here, so it goes to the input cursor.
            bool write;
            bool bits;
        };
        // In Type3 the 高字节 choice keeps one byte per register, so that row's three registers take
        // 3 map bytes instead of 6. In the other modes the row falls back to a plain
        // three-register read.
        const bool dt3 = mode == Mode::Type3;
        const Kind kinds[] = {
            {"1", "不交换", 11, false, true},     {"2", "不交换", 3, false, true},
            {"3", "不交换", 3, false, false},     {"3", "二字节交换", 2, false, false},
            {"4", "四字节交换", 3, false, false}, {"3", dt3 ? "高字节" : "不交换", 3, false, false},
            {"5", "不交换", 1, true, true},       {"15", "不交换", 10, true, true},
            {"6", "不交换", 1, true, false},      {"16", "四字节交换", 4, true, false},
            {"16", "二字节交换", 2, false, false}};  // a local exchange below 0x4000
        for (const Kind& k : kinds) {
            // A reference, so that the advance at the end of the loop moves the cursor of the area
            // this command was placed in.
            int& at = k.write ? out : in;
            // Bit commands start at bit 2, so the 2 leading bits count before rounding up: 11
            // coils give (11 + 2 + 7) / 8 = 2 bytes, 3 coils give 12 / 8 = 1. Registers take 2
            // bytes, or 1 with the Type3 byte choice.
            const int bytes = k.bits                                   ? (k.count + 2 + 7) / 8
                              : dt3 && std::string(k.swap) == "高字节" ? k.count
                                                                       : 2 * k.count;
            putCommand(s, port, node, k.code, std::to_string(k.count), hex(at), k.bits ? "2" : "0", k.swap);
            // The spare byte keeps neighbours apart. An element that ran one byte too far would
            // reach an address with no claim in the conflict map and fail the owner comparison,
            // instead of blending into the next command.
            at += bytes + 1;
        }
    }
    return s;
}

// Builds both maps from the same state and compares them bit by bit over the whole map, so that a
// change to the address arithmetic in one of them shows up as a mismatch at a printed byte.bit.
TEST(TagMap, EveryClaimedBitHasTheConflictMapsOwner)
{
    for (Mode mode : {Mode::Type0, Mode::Type1, Mode::Type2, Mode::Type3, Mode::Kv610qt, Mode::Kvs600qt,
                      Mode::Kvs600en}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const State s = everyKind(mode);
        TagMap tags;
        tags.build(s.snapshot());
        ConflictMap conflicts;
        conflicts.build(s.model, s.store());
        ASSERT_EQ(tags.tags().size(), conflicts.items().size());

        // Keyed by map byte and bit. The set folds several elements of one command into a single
        // owner, so its size is the number of different items on that bit.
        std::map<std::pair<int, int>, std::set<Owner>> bitOwners;
        for (const TagElement& e : tags.elements()) {
            const Tag& t = tags.tags()[e.tag];
            const Owner owner{t.status, t.port, t.number - 1};
            // A bit element owns just its own bit of the byte, while a register element owns all
            // eight bits of each byte it covers.
            for (int i = 0; i < e.byteCount(); ++i)
                for (int b = 0; b < 8; ++b)
                    if (e.kind != TagKind::Bit || b == e.bit)
                        bitOwners[{e.bytes[static_cast<size_t>(i)], b}].insert(owner);
        }
        int claimedBits = 0;
        for (int a = 0; a < TagMap::kMapBytes; ++a) {
            for (int b = 0; b < 8; ++b) {
                const int counted = conflicts.inputCount(a, b) + conflicts.writeCount(a, b);
                const auto it = bitOwners.find({a, b});
                const size_t owners = it == bitOwners.end() ? 0 : it->second.size();
                // The layout has no overlaps, so a count above 1 means that the state itself is
                // wrong. The comparison after it then finds bits that one map claims and the other
                // does not.
                ASSERT_LE(counted, 1) << a << "." << b;
                ASSERT_EQ(owners, static_cast<size_t>(counted)) << a << "." << b;
                if (owners == 0)
                    continue;
                ++claimedBits;
                // The byte's claimant in the conflict check is this bit's owner.
                const auto items = conflicts.claimants(a >= 0x4000, a % 0x4000);
                // Claimants are listed per byte, not per bit, so the test asks that this bit's
                // owner is among them rather than that the sets are equal.
                std::set<Owner> byteOwners;
                for (size_t i : items) {
                    const ConflictItem& c = conflicts.items()[i];
                    byteOwners.insert({c.functionCode == kStatusFunctionCode, c.port, c.slot});
                }
                EXPECT_TRUE(byteOwners.count(*it->second.begin())) << a << "." << b;
            }
            // Each area is addressed from its own start: map byte 0x4001 is offset 1 of the output
            // area.
            const MapColour painted = a < 0x4000 ? conflicts.inputByte(a) : conflicts.outputByte(a - 0x4000);
            EXPECT_EQ(tags.claimed(a), painted != MapColour::Default) << a;
        }
        // With nothing claimed, the comparisons above would all hold as 0 == 0; this makes sure
        // that there was something to compare.
        EXPECT_GT(claimedBits, 100);
    }
}

TEST(TagMap, NamesAddressesAndElements)
{
    State s = freshState(ModelChoice::Kv610qt);
    const int n1 = putNode(s, 0, "3", {}, true, "0", "2");
    putCommand(s, 0, n1, "1", "4", "1", "6");  // coils: bits 6, 7 of byte 1, bits 0, 1 of byte 2
    // The register start is the Modbus address of the first element and is independent of the map
    // address: the four coils count 100 to 103 while their map bits run from 1.6 to 2.1.
    s.store().ports[0].commands[0].registerStart = "100";
    putCommand(s, 0, n1, "3", "2", "4");
    s.store().ports[0].commands[1].registerStart = "12";
    putCommand(s, 0, n1, "7", "2", "8");  // no such function code: no tag
    TagMap tags;
    tags.build(s.snapshot());
    ASSERT_EQ(tags.tags().size(), 3u);
    EXPECT_EQ(tags.tags()[0].name, "以太网 / 节点-3 / 设备状态");
    EXPECT_EQ(tags.tags()[1].name, "以太网 / 节点-3 / 命令1 01 读线圈状态");
    EXPECT_EQ(tags.tags()[2].name, "以太网 / 节点-3 / 命令2 03 读保持寄存器");
    std::vector<std::tuple<int64_t, int32_t, int>> bits;
    for (size_t i = 0; i < tags.tags()[1].elementCount; ++i) {
        const TagElement& e = tags.elements()[tags.tags()[1].firstElement + i];
        bits.emplace_back(e.modbusAddress, e.bytes[0], e.bit);
    }
    EXPECT_EQ(bits, (std::vector<std::tuple<int64_t, int32_t, int>>{
                        {100, 1, 6}, {101, 1, 7}, {102, 2, 0}, {103, 2, 1}}));
    // The second register of the command: address 12 + 1 = 13, in map bytes 4 + 2 = 6 and 7.
    const TagElement& w1 = tags.elements()[tags.tags()[2].firstElement + 1];
    EXPECT_EQ(w1.modbusAddress, 13);
    EXPECT_EQ(w1.lowestAddress(), 6);
    // The three bytes are edges: 3 lies between the coils, which end in byte 2, and the registers
    // from 4; 7 is the last register byte; 8 belongs to the command whose function code gave no
    // tag.
    EXPECT_FALSE(tags.claimed(3));
    EXPECT_TRUE(tags.claimed(7));
    EXPECT_FALSE(tags.claimed(8));
}

// One register command at byte 0 (input) or 0x4000 (output) with the data given.
struct DecodeCase {
    Mode mode;
    const char* code;
    const char* swap;
    int count;
    CommandDecode decode;
    // Bytes of the area the command is mapped to, from its offset 0. They may be fewer than the
    // registers need.
    std::vector<uint8_t> data;
    // One text per element, so a register pair read as a wide type contributes a single entry.
    std::vector<std::string> texts;
    std::string type;
    std::string order;
};

TEST(TagMap, DecodesEverySwapAndWideType)
{
    using F = WordForm;
    using W = WideType;
    using O = WordOrder;
    // Plain, these are the registers 0x1234 = 4660 and 0x5678 = 22136. Swapping two bytes turns
    // each register in place, giving 0x3412 and 0x7856; swapping four reverses the pair as a
    // whole, giving 0x7856 and 0x3412.
    const std::vector<uint8_t> d1234 = {0x12, 0x34, 0x56, 0x78};
    // The byte swap is undone first and the word order joins the registers afterwards. For the
    // low-first float, words 0x0000 and 0xC049 join as 0xC0490000, which is -3.140625; with the
    // four-byte swap, 00 00 80 3F becomes 3F 80 00 00, which is 1.
    const DecodeCase cases[] = {
        {Mode::Kv610qt, "3", "不交换", 2, {}, d1234, {"4660", "22136"}, "uint16", "不交换"},
        {Mode::Kv610qt, "3", "", 2, {F::Hex}, d1234, {"0x1234", "0x5678"}, "hex16", "不交换"},
        {Mode::Kv610qt, "3", "二字节交换", 2, {F::Hex}, d1234, {"0x3412", "0x7856"}, "hex16", "二字节交换"},
        {Mode::Kvs600en, "4", "双字节交换", 2, {F::Hex}, d1234, {"0x3412", "0x7856"}, "hex16", "双字节交换"},
        {Mode::Kv610qt, "4", "四字节交换", 2, {F::Hex}, d1234, {"0x7856", "0x3412"}, "hex16", "四字节交换"},
        // The last register of an odd count has no partner: only its own two bytes turn.
        {Mode::Kv610qt,
         "3",
         "四字节交换",
         3,
         {F::Hex},
         {1, 2, 3, 4, 5, 6},
         {"0x0403", "0x0201", "0x0605"},
         "hex16",
         "四字节交换"},
        {Mode::Kv610qt,
         "3",
         "不交换",
         2,
         {F::Signed},
         {0xFF, 0xFE, 0x80, 0x00},
         {"-2", "-32768"},
         "int16",
         "不交换"},
        {Mode::Type3, "3", "高字节", 2, {F::Signed}, {0x12, 0xFF}, {"18", "-1"}, "int8", "高字节"},
        {Mode::Type3, "4", "低字节", 2, {F::Hex}, {0x12, 0xFF}, {"0x12", "0xFF"}, "hex8", "低字节"},
        {Mode::Kv610qt,
         "3",
         "不交换",
         2,
         {F::Unsigned, W::Int32, O::HighFirst},
         {0xFF, 0xFF, 0xFF, 0xFE},
         {"-2"},
         "int32",
         "不交换/high-first"},
        {Mode::Kv610qt,
         "3",
         "不交换",
         2,
         {F::Unsigned, W::Uint32, O::HighFirst},
         {0xFF, 0xFF, 0xFF, 0xFE},
         {"4294967294"},
         "uint32",
         "不交换/high-first"},
        {Mode::Kv610qt,
         "3",
         "不交换",
         2,
         {F::Unsigned, W::Int32, O::LowFirst},
         d1234,
         {"1450709556"},
         "int32",
         "不交换/low-first"},  // 0x56781234
        {Mode::Kv610qt,
         "3",
         "不交换",
         3,
         {F::Unsigned, W::Float, O::HighFirst},
         {0x3F, 0x80, 0, 0, 0, 7},
         {"1", "7"},
         "float",
         "不交换/high-first"},  // a third register stays a word
        {Mode::Kv610qt,
         "16",
         "不交换",
         2,
         {F::Unsigned, W::Float, O::LowFirst},
         {0, 0, 0xC0, 0x49},
         {"-3.140625"},
         "float",
         "不交换/low-first"},
        {Mode::Kv610qt,
         "16",
         "二字节交换",
         2,
         {F::Unsigned, W::Float, O::HighFirst},
         {0x80, 0x3F, 0, 0},
         {"1"},
         "float",
         "二字节交换/high-first"},
        {Mode::Kv610qt,
         "3",
         "四字节交换",
         2,
         {F::Unsigned, W::Float, O::HighFirst},
         {0, 0, 0x80, 0x3F},
         {"1"},
         "float",
         "四字节交换/high-first"},
        // Too few bytes arrived for the second register.
        {Mode::Kv610qt, "3", "不交换", 2, {}, {0, 9, 1}, {"9", "--"}, "uint16", "不交换"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.swap + " " + c.type);
        State s = makeState(c.mode);
        const bool write = std::string(c.code) == "16";
        putCommand(s, 0, putNode(s, 0, "1"), c.code, std::to_string(c.count), write ? "4000" : "0", "0",
                   c.swap);
        TagSettings settings;
        // Port 0, command 1: the command number counts from 1, although the command is at index 0
        // in the store.
        settings.set(0, 1, c.decode);
        TagMap tags;
        tags.build(s.snapshot(), settings);
        ASSERT_EQ(tags.tags().size(), 1u);
        // Holds bare pointers into the case's vector, which outlives every text() call below.
        AreaData data;
        (write ? data.output : data.input) = c.data.data();
        (write ? data.outputSize : data.inputSize) = c.data.size();
        std::vector<std::string> texts;
        for (const TagElement& e : tags.elements())
            texts.push_back(tags.text(e, data));
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(tags.typeName(tags.elements().front()), c.type);
        EXPECT_EQ(tags.orderName(tags.elements().front()), c.order);
    }
}

TEST(TagMap, BitsReadFromTheirArea)
{
    State s = freshState(ModelChoice::Kv610qt);
    const int n = putNode(s, 0, "1", {}, true, "3", "7");
    putCommand(s, 0, n, "2", "3", "1", "6");      // bits 6, 7 of byte 1, bit 0 of byte 2
    putCommand(s, 0, n, "15", "2", "4001", "1");  // bits 1, 2 of output byte 1
    TagMap tags;
    tags.build(s.snapshot());
    // Byte 3 bit 7 is the status bit, read as 1. Bits 1.6, 1.7 and 2.0 give 0, 1, 1, and output
    // bits 1.1 and 1.2 of 0x04 give 0, 1. The neighbouring bytes differ, so a wrong area or offset
    // changes the texts.
    const uint8_t in[] = {0, 0x80, 0x01, 0x80};
    const uint8_t out[] = {0xFF, 0x04};
    const AreaData data{in, sizeof in, out, sizeof out};
    std::vector<std::string> texts;
    for (const TagElement& e : tags.elements())
        texts.push_back(tags.text(e, data));
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "0", "1", "1", "0", "1"}));
}

TEST(TagWatch, KeepsValuesChangeTimesAndTheBytesNothingClaims)
{
    State s = freshState(ModelChoice::Kvs600qt);
    const int n1 = putNode(s, 0, "1", {}, true, "0", "0");
    putCommand(s, 0, n1, "3", "1", "2");
    const int n2 = putNode(s, 1, "2");
    putCommand(s, 1, n2, "16", "1", "4000");
    TagMap tags;
    tags.build(s.snapshot());
    TagWatch watch;
    watch.reset(tags);
    ASSERT_EQ(watch.rows().size(), 3u);

    const uint8_t in1[] = {1, 9, 0, 5};
    const uint8_t out1[] = {0, 7};
    // The first update reports every row as changed, including row 3, which is added for the
    // unclaimed input byte 1.
    EXPECT_EQ(watch.update({in1, 4, out1, 2}, "10:00:00"), (std::vector<size_t>{0, 1, 2, 3}));
    ASSERT_EQ(watch.rows().size(), 4u);  // byte 1 is nobody's
    EXPECT_EQ(watch.name(3), "未映射");
    EXPECT_EQ(watch.mapAddress(3), "0001H");
    EXPECT_EQ(watch.rows()[3].value, "09");
    EXPECT_EQ(watch.rows()[1].value, "5");

    // Only the register changes; the others keep the time they last changed.
    const uint8_t in2[] = {1, 9, 1, 5};
    // The register now holds 0x0105 = 261 instead of 5. The return value lists just the rows whose
    // text changed.
    EXPECT_EQ(watch.update({in2, 4, out1, 2}, "10:00:01"), (std::vector<size_t>{1}));
    EXPECT_EQ(watch.rows()[1].value, "261");
    EXPECT_EQ(watch.rows()[1].changedAt, "10:00:01");
    EXPECT_EQ(watch.rows()[0].changedAt, "10:00:00");
    EXPECT_TRUE(watch.fresh(1));
    EXPECT_FALSE(watch.fresh(0));
    // A shorter datagram: the register's bytes are missing.
    EXPECT_EQ(watch.update({in2, 2, out1, 2}, "10:00:02"), (std::vector<size_t>{1}));
    // Missing bytes count as a change to "--" and do not leave the last value standing.
    EXPECT_EQ(watch.rows()[1].value, "--");

    const auto shown = [&](TagFilter f) {
        std::vector<size_t> rows;
        for (size_t r = 0; r < watch.rows().size(); ++r)
            if (watch.matches(r, f))
                rows.push_back(r);
        return rows;
    };
    EXPECT_EQ(shown({}), (std::vector<size_t>{0, 1, 2, 3}));
    // -1 leaves a field open. The unmapped row belongs to no port, so it drops out as soon as a
    // port is chosen, even with the last flag set; with that flag false it is hidden for an open
    // filter too.
    EXPECT_EQ(shown({0, -1, -1, true}), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(shown({1, -1, -1, true}), (std::vector<size_t>{2}));
    EXPECT_EQ(shown({0, 1, 1, true}), (std::vector<size_t>{1}));  // the status bit has no command
    EXPECT_EQ(shown({-1, -1, -1, false}), (std::vector<size_t>{0, 1, 2}));
}

TEST(TagCsv, TitlesAndValuesReadBackToTheBytes)
{
    State s = freshState(ModelChoice::Kv610qt);
    const int n = putNode(s, 0, "1");
    s.store().ports[0].nodes[0].name = "泵, \"A\" | 1";  // a name with a comma, quotes and the separator
    putCommand(s, 0, n, "3", "4", "0", "0", "二字节交换");
    putCommand(s, 0, n, "1", "2", "8", "0");
    TagSettings settings;
    settings.set(0, 1, {WordForm::Unsigned, WideType::Float, WordOrder::LowFirst});
    TagMap tags;
    tags.build(s.snapshot(), settings);
    ASSERT_EQ(tags.elements().size(), 4u);  // two floats, two coils
    const std::vector<size_t> columns = {0, 1, 2, 3};
    // The swapped words 0x0000 and 0x3FC0 join low-first as 0x3FC00000 = 1.5. The second float is
    // 0x3EAAAAAB, about a third, which has no short decimal form, so its text needs enough digits
    // to lead back to the same bits.
    const uint8_t in[] = {0x00, 0x00, 0xC0, 0x3F, 0xAB, 0xAA, 0xAA, 0x3E, 0x02};
    const AreaData data{in, sizeof in, nullptr, 0};

    const auto header = TagCsv::splitLine(TagCsv::headerLine(tags, columns));
    const auto row = TagCsv::splitLine(TagCsv::rowLine(tags, columns, "10:00:00", data));
    ASSERT_EQ(header.size(), 5u);
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0], "10:00:00");
    EXPECT_EQ(row[1], "1.5");
    for (size_t c = 0; c < columns.size(); ++c) {
        const auto title = TagCsv::parseTitle(header[c + 1]);
        ASSERT_TRUE(title) << header[c + 1];
        EXPECT_EQ(title->name, tags.tags()[tags.elements()[c].tag].name);
        // Compares raw bits rather than texts, so a value rounded on its way out would fail here.
        EXPECT_EQ(TagCsv::rawOf(title->type, row[c + 1]), TagMap::raw(tags.elements()[c], data))
            << header[c + 1];
    }
    EXPECT_EQ(TagCsv::parseTitle(header[1])->order, "二字节交换/low-first");
    EXPECT_EQ(TagCsv::parseTitle(header[3])->mapAddress, "0008H.0");
    // Values that are none of their type's.
    for (const auto& [type, value] : std::vector<std::pair<std::string, std::string>>{{"bit", "2"},
                                                                                      {"int16", "40000"},
                                                                                      {"uint8", "-1"},
                                                                                      {"hex16", "1234"},
                                                                                      {"float", "x"},
                                                                                      {"int24", "1"}})
        EXPECT_FALSE(TagCsv::rawOf(type, value)) << type << " " << value;
    // The raw value keeps the width of its type: -2 comes back as 16 bits, not sign-extended to
    // 32.
    EXPECT_EQ(TagCsv::rawOf("int16", "-2"), 0xFFFEu);
    EXPECT_EQ(TagCsv::rawOf("hex8", "0x7F"), 0x7Fu);
}

TEST(TagSettings, SideFileRoundTripAndErrors)
{
    TagSettings t;
    t.set(0, 2, {WordForm::Signed, WideType::None, WordOrder::HighFirst});
    t.set(1, 7, {WordForm::Unsigned, WideType::Float, WordOrder::LowFirst});
    t.set(0, 3, {});  // the default is not written
    ScratchDir dir;
    const std::string path = TagSettings::pathFor(dir.at("plant.chg"));
    EXPECT_EQ(path, dir.at("plant.tags"));
    ASSERT_TRUE(t.save(path));
    TagSettings back;
    EXPECT_EQ(back.load(path), std::nullopt);
    EXPECT_EQ(back.entries(), t.entries());
    EXPECT_EQ(back.decode(1, 7).wide, WideType::Float);
    EXPECT_EQ(back.decode(0, 3), CommandDecode{});
    // A side file that does not exist is no error, but it does clear the entries loaded before.
    EXPECT_EQ(back.load(dir.at("missing.tags")), std::nullopt);
    EXPECT_TRUE(back.entries().empty());

    // In turn: an unknown type, a port that does not exist, a missing port, a word without "=",
    // and an unknown key.
    for (const char* bad : {"port=0 command=1 type=double", "port=4 command=1", "command=1",
                            "port=0 command=1 x", "port=0 command=1 colour=red"}) {
        TagSettings kept = t;
        const auto error = kept.fromText(std::string("# ok\n") + bad + "\n");
        ASSERT_TRUE(error.has_value()) << bad;
        EXPECT_EQ(error->rfind("第2行：", 0), 0u) << *error;
        EXPECT_EQ(kept.entries(), t.entries());  // a bad file changes nothing
    }
}

}  // namespace
}  // namespace tk880
