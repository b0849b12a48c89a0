/*
 * Builds small port, node and command configurations in a State, runs a ConflictCheck over them
 * and compares which input and output map cells are painted, and in which colour. Enabled status
 * bits and listed commands become items, each item claims bits of the map, and a cell is red as
 * soon as one of its bits is. Map addresses are hex text and data counts decimal text, while cell
 * offsets count from the start of their own area, the output area beginning at 0x4000. Results
 * also go into the State's flags, so the tests fill the State first and read the flags after the
 * check.
 */
#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "editor/ConflictMap.h"

#include <gtest/gtest.h>

#include <map>

namespace tk880 {
namespace {

using namespace test;

// Short names keep the expected tables readable. Green marks a read, blue a write into the output
// area, yellow a local write into the input area, and red two claims of one kind on the same bit.
constexpr MapColour D = MapColour::Default;
constexpr MapColour G = MapColour::Green;
constexpr MapColour B = MapColour::Blue;
constexpr MapColour R = MapColour::Red;
constexpr MapColour Y = MapColour::Yellow;

// Every non-default input and output cell, by offset.
std::map<int, MapColour> painted(const ConflictCheck& check, bool output)
{
    // Default cells are left out, so an equality against a map literal also proves that every cell
    // it does not list is unpainted.
    std::map<int, MapColour> cells;
    for (int a = 0; a < ConflictMap::kAreaBytes; ++a) {
        const MapColour c = output ? check.outputCell(a) : check.inputCell(a);
        if (c != D)
            cells[a] = c;
    }
    return cells;
}

std::array<MapColour, 8> inputBits(const ConflictMap& map, int offset)
{
    // The index is the bit number, so the leftmost entry of an expected array is bit 0, not the
    // high bit.
    std::array<MapColour, 8> bits{};
    for (int b = 0; b < 8; ++b)
        bits[static_cast<size_t>(b)] = map.inputBit(offset, b);
    return bits;
}

TEST(ConflictCheck, EmptyConfigurationPaintsNothing)
{
    State s = freshState(ModelChoice::Kv610qt);
    // Set beforehand so that the constructor is seen to clear an old result. conflictChecked ends
    // up true even though nothing was found.
    s.flags.conflictPresent = true;
    ConflictCheck check(s);
    EXPECT_TRUE(check.items().empty());
    EXPECT_TRUE(painted(check, false).empty());
    EXPECT_TRUE(painted(check, true).empty());
    EXPECT_FALSE(s.flags.conflictPresent);
    EXPECT_TRUE(s.flags.conflictChecked);
}

TEST(ConflictCheck, TwoStatusBitsOnTheSameBit)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1", "", true, "0", "3");
    putNode(s, 0, "2", "", true, "0", "3");
    putNode(s, 0, "3", "", false, "0", "3");  // status off: no item
    ConflictCheck check(s);
    ASSERT_EQ(check.items().size(), 2u);
    EXPECT_EQ(check.items()[0].label, "设备状态");
    // One red bit is enough to turn the whole cell red; the seven unclaimed bits beside it keep
    // the default colour.
    EXPECT_EQ(painted(check, false), (std::map<int, MapColour>{{0, R}}));
    EXPECT_EQ(inputBits(check.map(), 0), (std::array<MapColour, 8>{D, D, D, R, D, D, D, D}));
    EXPECT_TRUE(s.flags.conflictPresent);
}

TEST(ConflictCheck, RegisterReadAndCoilReadOverlap)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    // Two registers take four bytes, 0x10 to 0x13, and eight coils from bit 0 of 0x12 take just
    // that byte, so the two reads meet in 0x12 alone.
    putCommand(s, 0, 1, "3", "2", "10");
    putCommand(s, 0, 1, "1", "8", "12", "0");
    ConflictCheck check(s);
    EXPECT_EQ(painted(check, false), (std::map<int, MapColour>{{0x10, G}, {0x11, G}, {0x12, R}, {0x13, G}}));
    EXPECT_TRUE(painted(check, true).empty());
    EXPECT_EQ(check.map().inputCount(0x12, 0), 2);
    EXPECT_TRUE(s.flags.conflictPresent);
    // Each item names its node and command; a cell names the items that claim it.
    ASSERT_EQ(check.items().size(), 2u);
    EXPECT_EQ(check.items()[0].place, "以太网 / 节点-1 / 命令1 03 读保持寄存器 映射地址10H");
    EXPECT_EQ(check.items()[1].place, "以太网 / 节点-1 / 命令2 01 读线圈状态 映射地址12H");
    // Claimants are indexes into items(). The first argument selects the area: false for input,
    // true for output.
    EXPECT_EQ(check.map().claimants(false, 0x12), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(check.map().claimants(false, 0x13), (std::vector<size_t>{0}));
    EXPECT_TRUE(check.map().claimants(false, 0x14).empty());
    EXPECT_TRUE(check.map().claimants(true, 0x12).empty());
    // Excluding an item withdraws its claim from the map as well, so the cell names only the read
    // that is left.
    check.setIncluded(1, false);
    EXPECT_EQ(check.map().claimants(false, 0x12), (std::vector<size_t>{0}));
}

TEST(ConflictCheck, ClaimantsOfLocalWritesStatusBitsAndOutputCells)
{
    State s = freshState(ModelChoice::Kvs600qt);
    putNode(s, 0, "1", "10.0.0.2", true, "20", "3");
    putCommand(s, 0, 1, "16", "1", "20");  // local exchange under the status bit
    putCommand(s, 0, 1, "5", "1", "4001", "2");
    putCommand(s, 0, 1, "6", "1", "4000");  // 4000 and 4001
    putNode(s, 1, "7");
    putCommand(s, 1, 1, "16", "1", "4001");
    ConflictCheck check(s);
    // One status item and four commands, as the node on port 1 has its status off. The indexes run
    // on across both ports, and both ports claim cells in the same map.
    ASSERT_EQ(check.items().size(), 5u);
    EXPECT_EQ(check.items()[0].place, "以太网 / 节点-10.0.0.2-1 / 设备状态 映射地址20H 位3");
    EXPECT_EQ(check.items()[4].place, "串口 / 节点-7 / 命令1 16 预置多个寄存器 映射地址4001H");
    // The status bit and the local write share bit 3 but are claims of different kinds, so the
    // cell is yellow, not red.
    EXPECT_EQ(check.inputCell(0x20), Y);
    EXPECT_EQ(check.map().claimants(false, 0x20), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(check.map().claimants(true, 0), (std::vector<size_t>{3}));
    // Offset 1 is address 4001: item 2 claims one bit of it, item 3 the second byte of its
    // register, and item 4, from the other port, the first byte of its own.
    EXPECT_EQ(check.map().claimants(true, 1), (std::vector<size_t>{2, 3, 4}));
    EXPECT_EQ(check.map().claimants(true, 2), (std::vector<size_t>{4}));
    // The same offset in the input area is a different cell, which nobody claims.
    EXPECT_TRUE(check.map().claimants(false, 1).empty());
}

TEST(ConflictCheck, LocalDataExchangePaintsTheInputAreaYellow)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    // Function 16 with an address below 0x4000 writes into the input area. One register covers
    // both bytes, 0x20 and 0x21, with all their bits.
    putCommand(s, 0, 1, "16", "1", "20");
    ConflictCheck check(s);
    EXPECT_EQ(painted(check, false), (std::map<int, MapColour>{{0x20, Y}, {0x21, Y}}));
    EXPECT_TRUE(painted(check, true).empty());
    EXPECT_EQ(inputBits(check.map(), 0x21), (std::array<MapColour, 8>{Y, Y, Y, Y, Y, Y, Y, Y}));
    EXPECT_FALSE(s.flags.conflictPresent);
}

TEST(ConflictCheck, WritesInTheOutputArea)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    putCommand(s, 0, 1, "6", "1", "4000");
    putCommand(s, 0, 1, "5", "1", "4002", "7");
    putCommand(s, 0, 1, "15", "2", "4002", "6");  // bits 6 and 7 of 4002: bit 7 twice
    ConflictCheck check(s);
    // The register written at 4000 fills offsets 0 and 1. Offset 2 is red through bit 7 alone; bit
    // 6 has a single claim and stays blue.
    EXPECT_EQ(painted(check, true), (std::map<int, MapColour>{{0, B}, {1, B}, {2, R}}));
    EXPECT_TRUE(painted(check, false).empty());
    EXPECT_EQ(check.map().outputBit(2, 6), B);
    EXPECT_EQ(check.map().outputBit(2, 7), R);
    EXPECT_EQ(check.map().outputBit(2, 5), D);
    EXPECT_TRUE(s.flags.conflictPresent);
}

TEST(ConflictCheck, BitRunsCrossBytes)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    // Four coils from bit 6 of 0x30 take bits 6 and 7 there and go on with bits 0 and 1 of 0x31.
    putCommand(s, 0, 1, "1", "4", "30", "6");
    ConflictCheck check(s);
    EXPECT_EQ(inputBits(check.map(), 0x30), (std::array<MapColour, 8>{D, D, D, D, D, D, G, G}));
    EXPECT_EQ(inputBits(check.map(), 0x31), (std::array<MapColour, 8>{G, G, D, D, D, D, D, D}));
    EXPECT_EQ(painted(check, false).size(), 2u);
}

TEST(ConflictCheck, WordByteMappingHalvesRegisterReadsOnTypeThreeOnly)
{
    // With type 3, a register mapped by its high or low byte takes one byte, so the three reads
    // paint 2 + 2 + 2 cells. With type 1 the setting has no effect on the size and they paint 4 +
    // 4 + 2. The ranges start far enough apart not to overlap.
    for (const int type : {3, 1}) {
        State s = serialState(type);
        putNode(s, 0, "1");
        putCommand(s, 0, 1, "3", "2", "0", "0", "高字节");
        putCommand(s, 0, 1, "4", "2", "10", "0", "低字节");
        putCommand(s, 0, 1, "4", "1", "20", "0", "全字");
        ConflictCheck check(s);
        const size_t expected = type == 3 ? 2 + 2 + 2 : 4 + 4 + 2;
        EXPECT_EQ(painted(check, false).size(), expected) << type;
    }
}

TEST(ConflictCheck, AddressesOutsideTheMapAreNotCounted)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1", "", true, "4000", "1");   // status beyond the input area
    putNode(s, 0, "2", "", true, "-3", "-1");    // negative: nothing
    putNode(s, 0, "3", "", true, "3fff", "15");  // bit 15 mod 8 = 7
    putCommand(s, 0, 1, "3", "4", "3ffe");       // runs past 0x3FFF: only 3ffe, 3fff
    putCommand(s, 0, 1, "16", "3", "7ffe");      // runs past 0x7FFF
    putCommand(s, 0, 1, "16", "2", "3fff");      // local write running into the output area
    // Start addresses and counts this large must neither wrap round into the map nor stop the
    // check; this read and the next write paint nothing.
    putCommand(s, 0, 1, "1", "100000000", "ffffffffffffff");
    putCommand(s, 0, 1, "15", "99999999999999999999", "-ffffffffffffffffff", "3");
    // Bits 0 to 7 of the run fall on byte -1 and are dropped, bits 8 to 15 fill byte 0, and byte 1
    // is not reached.
    putCommand(s, 0, 1, "2", "16", "-1", "0");  // only the bits from byte 0 on
    ConflictCheck check(s);
    const ConflictMap& m = check.map();
    EXPECT_EQ(check.items().size(), 9u);
    EXPECT_EQ(painted(check, false),
              (std::map<int, MapColour>{{0, G}, {0x3ffe, G}, {0x3fff, R}}));  // read + status + local write
    // Bit 7 is counted for the read and for the status bit. The local write on the same byte is
    // not part of inputCount, which is why bit 6 gives 1.
    EXPECT_EQ(m.inputCount(0x3fff, 7), 2);
    EXPECT_EQ(m.inputCount(0x3fff, 6), 1);
    EXPECT_EQ(m.inputCount(1, 0), 0);
    // Offsets 0 to 2 are the tail of the local write from 3fff, which covers four bytes. The last
    // two are all that fits of the write from 7ffe.
    EXPECT_EQ(painted(check, true),
              (std::map<int, MapColour>{{0, B}, {1, B}, {2, B}, {0x3ffe, B}, {0x3fff, B}}));
    // Whatever part of a claim lies past the map marks its item; a conflict it is not.
    std::vector<bool> outside;
    for (const ConflictItem& item : check.items())
        outside.push_back(item.outsideMap);
    // Three status items come first, then the six commands. The status at 3fff fits, and the local
    // write from 3fff merely crosses from one area into the other, so neither is marked.
    EXPECT_EQ(outside, (std::vector<bool>{true, true, false, true, true, false, true, true, true}));
    EXPECT_EQ(m.outsideMapCount(), 7u);
}

TEST(ConflictCheck, ClaimsInsideTheMapAreNotMarked)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1", "", true, "3ffd", "7");
    putCommand(s, 0, 1, "3", "1", "3ffe");  // ends on the last input byte
    putCommand(s, 0, 1, "6", "1", "7ffe");  // ends on the last output byte
    // A count of zero leaves nothing to lie outside, even though 5000 is no input address for a
    // read.
    putCommand(s, 0, 1, "1", "0", "5000");  // claims no bit at all
    ConflictCheck check(s);
    EXPECT_EQ(check.map().outsideMapCount(), 0u);
    EXPECT_FALSE(s.flags.conflictPresent);
}

TEST(ConflictCheck, AnOverlongBitWriteFillsTheOutputAreaAndStops)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    // The count has more digits than a 64-bit integer can hold, yet painting must end at the last
    // output byte.
    putCommand(s, 0, 1, "15", "99999999999999999999", "4000", "0");
    // Only the first byte of this register, 7fff, is inside the map; it meets the long bit write
    // there.
    putCommand(s, 0, 1, "6", "1", "7fff");
    ConflictCheck check(s);
    EXPECT_TRUE(painted(check, false).empty());
    const auto out = painted(check, true);
    EXPECT_EQ(out.size(), static_cast<size_t>(ConflictMap::kAreaBytes));
    EXPECT_EQ(check.outputCell(0), B);
    EXPECT_EQ(check.outputCell(0x3fff), R);
    // writeCount takes the full map address, unlike outputCell, which takes the offset within the
    // area: 0x7fff and 0x3fff mean the same cell here.
    EXPECT_EQ(check.map().writeCount(0x7fff, 7), 2);
}

TEST(ConflictCheck, CommandsWithoutAListedCodeGetNoRow)
{
    State s = freshState(ModelChoice::Kvs600qt);
    putNode(s, 0, "1", "", true, "0", "0");
    putCommand(s, 0, 1, "0", "1");
    putCommand(s, 0, 1, "", "1");
    putCommand(s, 0, 1, "7", "1");
    putCommand(s, 0, 1, "20", "1");
    putCommand(s, 0, 1, "4", "1", "8");
    putNode(s, 1, "1", "", true, "1", "0");
    putCommand(s, 1, 1, "2", "1", "9");
    ConflictCheck check(s);
    // Codes 0, empty, 7 and 20 give no item. What remains is the two status items, port 0 before
    // port 1, and then the two listed commands in the same port order.
    ASSERT_EQ(check.items().size(), 4u);
    EXPECT_EQ(check.items()[0].functionCode, kStatusFunctionCode);
    EXPECT_EQ(check.items()[1].functionCode, kStatusFunctionCode);
    EXPECT_EQ(check.items()[1].port, 1);
    EXPECT_EQ(check.items()[2].functionCode, 4);
    // The slot is the zero-based place among the port's commands, so the four skipped commands
    // still count.
    EXPECT_EQ(check.items()[2].slot, 4);
    EXPECT_EQ(check.items()[2].label, "读输入寄存器");
    EXPECT_EQ(check.items()[3].port, 1);
    EXPECT_EQ(check.items()[3].label, "读输入状态");
}

TEST(ConflictCheck, ToggleRepaintsButKeepsConflictPresent)
{
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    // The reads cover 0x10 to 0x11 and 0x11 to 0x14, the writes output offsets 0 to 1 and 1 to 2,
    // so each area has one shared byte.
    putCommand(s, 0, 1, "3", "1", "10");
    putCommand(s, 0, 1, "4", "2", "11");
    putCommand(s, 0, 1, "16", "1", "4000");
    putCommand(s, 0, 1, "6", "1", "4001");
    ConflictCheck check(s);
    EXPECT_EQ(check.inputCell(0x11), R);
    EXPECT_EQ(check.outputCell(1), R);
    ASSERT_TRUE(s.flags.conflictPresent);

    // The returned range tells what to repaint. Its last value is one past the final byte: bytes
    // 0x10 and 0x11 give 0x10 and 0x12.
    const std::vector<OffsetRange> ranges = check.setIncluded(0, false);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, 0x10);
    EXPECT_EQ(ranges[0].last, 0x12);
    EXPECT_EQ(check.inputCell(0x10), D);
    EXPECT_EQ(check.inputCell(0x11), G);
    EXPECT_FALSE(check.items()[0].included);
    EXPECT_TRUE(s.flags.conflictPresent);

    const std::vector<OffsetRange> out = check.setIncluded(3, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].first, 1);
    EXPECT_EQ(out[0].last, 3);
    EXPECT_EQ(check.outputCell(1), B);
    EXPECT_EQ(check.outputCell(2), D);

    // Checking again brings the conflict back; a repeated toggle changes nothing.
    check.setIncluded(0, true);
    EXPECT_TRUE(check.setIncluded(0, true).empty());
    EXPECT_EQ(check.inputCell(0x11), R);
    // A count of 2, not 3, shows that the repeated include did not claim the bits again.
    EXPECT_EQ(check.map().inputCount(0x11, 4), 2);
    // An index past the end of the items is ignored and gives no range to repaint.
    EXPECT_TRUE(check.setIncluded(99, false).empty());
}

TEST(ConflictCheck, ToggleFindsAConflictAfterOpening)
{
    // Excluded then included again: the repaint alone sets ConflictPresent.
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1", "", true, "5", "0");
    putNode(s, 0, "2", "", true, "5", "0");
    ConflictCheck check(s);
    check.setIncluded(0, false);
    // Cleared by hand after the exclusion, so only the repaint on the next line can set it again.
    s.flags.conflictPresent = false;
    check.setIncluded(0, true);
    EXPECT_TRUE(s.flags.conflictPresent);
}

TEST(ConflictCheck, ALocalWriteOverARead)
{
    // A read and a local write on the same bit paint yellow: only two claims of one kind are red.
    State s = freshState(ModelChoice::Kv610qt);
    putNode(s, 0, "1");
    putCommand(s, 0, 1, "3", "1", "0");
    putCommand(s, 0, 1, "6", "1", "0");
    putCommand(s, 0, 1, "6", "1", "1");
    ConflictCheck check(s);
    // Byte 0 has one read and one write, byte 1 has one read and two writes, and byte 2 has one
    // write. The second write is what makes byte 1 red.
    EXPECT_EQ(check.inputCell(0), Y);
    EXPECT_EQ(check.inputCell(1), R);
    EXPECT_EQ(check.inputCell(2), Y);
}

}  // namespace
}  // namespace tk880
