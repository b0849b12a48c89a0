// The command record both links carry, from its one field table, and the mapping-address
// readings.

#include "model/CommandRecord.h"
#include "model/ConfigStore.h"
#include "model/MapAddress.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace tk880 {
namespace {

// Takes the fields as text, as CommandEntry holds them, so the cases can also state values that do
// not fit, such as "-1" or "65536".
CommandEntry command(const char* node, const char* code, const char* reg, const char* count, const char* map,
                     const char* bit, const char* scan, const char* swap)
{
    CommandEntry c = defaultCommandEntry();
    c.nodeAddress = node;
    c.functionCode = code;
    c.registerStart = reg;
    c.dataCount = count;
    c.mapAddress = map;
    c.mapBit = bit;
    c.scanMode = scan;
    c.byteSwap = swap;
    return c;
}

TEST(CommandRecord, FieldsLieEndToEndOverElevenBytes)
{
    // `next` is the end of the field before; a gap or an overlap shows up as an offset that
    // differs from it.
    size_t next = 0;
    for (const RecordField& f : kCommandRecordFields) {
        EXPECT_EQ(f.offset, next) << f.name;
        next = f.offset + f.width;
    }
    EXPECT_EQ(next, kCommandRecordSize);
}

TEST(CommandRecord, EncodesBigEndianAndDecodesBackPerDialect)
{
    const CommandEntry c = command("247", "16", "40001", "125", "40aB", "7", "慢速扫描", "高字节");
    uint8_t r[kCommandRecordSize] = {};
    ASSERT_FALSE(encodeCommandRecord(c, r));
    // 40001 is 0x9C41, sent high byte first, and 125 fills two bytes as 0, 125. The mapping
    // address is read as hex, so "40aB" becomes 0x40, 0xAB. The last two bytes are the codes of
    // the chosen scan mode and byte swap.
    EXPECT_EQ(std::vector<uint8_t>(r, r + kCommandRecordSize),
              (std::vector<uint8_t>{247, 16, 0x9C, 0x41, 0, 125, 0x40, 0xAB, 7, 1, 1}));

    CommandEntry serial = defaultCommandEntry();
    decodeCommandRecord(r, RecordDialect::SerialWordParts, serial);
    // Decoding writes the hex in lower case, so the "B" typed above does not come back.
    EXPECT_EQ(serial.mapAddress, "40ab");
    EXPECT_EQ(serial.registerStart, "40001");
    EXPECT_EQ(serial.scanMode, "慢速扫描");
    EXPECT_EQ(serial.byteSwap, "高字节");

    // Unlisted choice codes: the Ethernet images read the last choice, the serial upload keeps
    // the field.
    r[9] = 7;
    r[10] = 9;
    CommandEntry ethernet = defaultCommandEntry();
    decodeCommandRecord(r, RecordDialect::Ethernet, ethernet);
    EXPECT_EQ(ethernet.scanMode, "慢速扫描");
    EXPECT_EQ(ethernet.byteSwap, "四字节交换");
    CommandEntry kept = defaultCommandEntry();
    decodeCommandRecord(r, RecordDialect::Serial, kept);
    // `kept` started from the defaults, so a field the decoder leaves alone still equals them.
    EXPECT_EQ(kept.scanMode, defaultCommandEntry().scanMode);
    EXPECT_EQ(kept.byteSwap, defaultCommandEntry().byteSwap);
}

TEST(CommandRecord, RefusesWhatDoesNotFitAndWritesNothing)
{
    // Each case breaks one field: 256 is one more than a byte holds, 65536 one more than two
    // bytes, and "10000" is hex for that same 65536.
    const std::tuple<CommandEntry, const char*, const char*> cases[] = {
        {command("256", "3", "0", "1", "0", "0", "快速扫描", "不交换"), "NodeAddress", "256"},
        {command("-1", "3", "0", "1", "0", "0", "快速扫描", "不交换"), "NodeAddress", "-1"},
        {command("1", "3", "65536", "1", "0", "0", "快速扫描", "不交换"), "RegisterStart", "65536"},
        {command("1", "3", "0", "1", "10000", "0", "快速扫描", "不交换"), "MapAddress", "10000"},
        {command("1", "3", "0", "1", "0", "256", "快速扫描", "不交换"), "MapBit", "256"},
    };
    for (const auto& [c, field, value] : cases) {
        // The marker sits in the node address byte, the first of the record. It must survive even
        // when a later field is the one refused, so the whole entry has to be checked before the
        // first byte is written.
        uint8_t r[kCommandRecordSize] = {0xEE};
        const auto refusal = encodeCommandRecord(c, r);
        ASSERT_TRUE(refusal) << field;
        EXPECT_EQ(refusal->field, field);
        EXPECT_EQ(refusal->value, value);
        EXPECT_EQ(r[0], 0xEE) << "nothing written";
    }
    // The command index counts from zero, so 3 is shown as command 4.
    EXPECT_EQ(commandRefusalText("子网2", 3, {"MapAddress", "10000"}),
              "子网2命令4的内存映射起始地址(十六进制)“10000”超出配置报文能携带的范围，未下载配置");
    // The lenient reading stays: a trailing "H" or text after the number is not refused.
    EXPECT_FALSE(commandRecordRefusal(command("1", "3", "0", "1", "1aH", "0", "快速扫描", "不交换")));
}

TEST(MapAddress, StrictTypedAndLenientReadings)
{
    // In these cases the typed reading accepts what the strict one does, plus the "0x" prefix. The
    // lenient one refuses nothing: it stops at the first character that is no hex digit, so "1a
    // zz" gives 0x1a and "0x1a" gives 0.
    const std::tuple<const char*, bool, bool, int64_t> cases[] = {
        // text, strict accepts, typed accepts, lenient value
        {"1a", true, true, 0x1a},     {"1AH", true, true, 0x1a},     {"001a", false, false, 0x1a},
        {"0x1a", false, true, 0},     {"1a zz", false, false, 0x1a}, {"zz", false, false, 0},
        {"4000", true, true, 0x4000}, {"0", true, true, 0},
    };
    for (const auto& [text, strict, typed, lenient] : cases) {
        EXPECT_EQ(MapAddress::parse(text).has_value(), strict) << text;
        EXPECT_EQ(MapAddress::parseTyped(text).has_value(), typed) << text;
        EXPECT_EQ(MapAddress::lenient(text), lenient) << text;
    }
    // An accepted address is kept in normal form, without the "H" and in lower case.
    EXPECT_EQ(MapAddress::parse("1AH")->text, "1a");
    EXPECT_EQ(MapAddress::textOf(0x40ab), "40ab");
}

}  // namespace
}  // namespace tk880
