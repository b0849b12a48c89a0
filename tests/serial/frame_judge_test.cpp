// Request frames and the two judges, as byte strings.

#include "SerialLinkTest.h"

#include "serial/SerialFrame.h"
#include "serial/SerialJudge.h"

namespace tk880::serial {
namespace {

// Frames are checked here as plain bytes, without a line or a clock. The request builders are
// compared with hex text, then a table feeds replies to the download and the upload judge, each of
// which returns the reply's code or 0 for a reply it rejects. The remaining tests look at what an
// accepted reply leaves in DownloadReplies or UploadTables, which keep their contents from one
// call to the next.
TEST(SerialFrame, FixedRequestsAndTheirChecksums)
{
    // The last byte is the sum of those before it: 16 + 02 + 01 + 02 = 1b. The second byte is the
    // number of data bytes that follow it.
    const std::pair<Bytes, const char*> cases[] = {
        {readDeviceInfoRequest(), "01 00 01"},
        {readDeviceNetParamsRequest(), "22 00 22"},
        {readProfibusParamsRequest(), "31 00 31"},
        {readModbusParamsRequest(2), "04 01 02 07"},
        {readCommandCountRequest(1), "15 01 01 17"},
        // 0x14 + 3 + 3 + 0x55 + 0xAA = 0x119: the checksum keeps the low byte.
        {clearCommandsRequest(3), "14 03 03 55 aa 19"},
        {readCommandPacketRequest(1, 2), "16 02 01 02 1b"},
    };
    for (const auto& [frame, expected] : cases)
        EXPECT_EQ(hexText(frame), expected);
}

struct JudgeCase {
    const char* what;
    bool upload;
    // Only the upload judge takes the device type; the download rows carry a 0 that is not used.
    int deviceType;
    const char* bytes;
    // 0 means that the reply has to be rejected.
    uint8_t code;
};

class SerialJudgeTable : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(SerialJudgeTable, ReturnsTheCodeOfWellFormedRepliesOnly)
{
    const JudgeCase& c = GetParam();
    const Bytes reply = hex(c.bytes);
    if (c.upload) {
        // New tables for each row, so that no row depends on an earlier reply.
        UploadTables kept;
        EXPECT_EQ(judgeUploadReply(reply.data(), reply.size(), c.deviceType, kept), c.code) << c.what;
    } else {
        DownloadReplies kept;
        EXPECT_EQ(judgeDownloadReply(reply.data(), reply.size(), kept), c.code) << c.what;
    }
}

// L = 0x17 = 23 covers the port byte and 22 block bytes, which makes 26 bytes with code, L and
// checksum. The sum is 0x104, of which 04 is kept.
const char* const kLongBlock =
    "04 17 00 03 05 00 00 00 00 00 00 00 00 00 00 00 01 00 c8 10 01 00 05 01 01 04";
// L = 0x0e = 14 covers the port byte and 13 block bytes, 17 bytes in all. The sum is 0x110, so the
// checksum is 10.
const char* const kShortBlock = "04 0e 00 00 05 00 00 00 00 00 03 e8 0a 01 00 03 10";

// Many rejected rows break a single rule and keep the checksum right, so that only the rule under
// test can reject them: the block for port 5 still adds up to 0x115. An error reply carries the
// request's code with the top bit set, 0x10 becoming 0x90, and each judge accepts only some of
// these codes. The empty row has no first byte at all, so the size must be tested before the code
// is read.
INSTANTIATE_TEST_SUITE_P(
    Replies, SerialJudgeTable,
    ::testing::Values(
        JudgeCase{"ack of WriteModbusParams", false, 0, "03 00 03", 0x03},
        JudgeCase{"ack with L = 1", false, 0, "03 01 03", 0},
        JudgeCase{"ack naming another code", false, 0, "03 00 10", 0},
        JudgeCase{"ack cut short", false, 0, "10 00", 0},
        JudgeCase{"acks of the other writes", false, 0, "21 00 21", 0x21},
        JudgeCase{"ClearCommands ack", false, 0, "14 00 14", 0x14},
        JudgeCase{"a read code is no download reply", false, 0, "04 00 04", 0},
        JudgeCase{"error reply to WriteCommand", false, 0, "90 02 03 00 95", 0x90},
        JudgeCase{"error reply with a bad checksum", false, 0, "90 02 01 00 94", 0},
        JudgeCase{"error reply cut short", false, 0, "90 02 01", 0},
        JudgeCase{"error code the download does not know", false, 0, "84 02 01 00 87", 0},
        JudgeCase{"device information", false, 0, "01 08 02 00 00 00 00 00 00 00 0b", 0x01},
        JudgeCase{"device information with L = 7", false, 0, "01 07 02 00 00 00 00 00 00 0a", 0},
        JudgeCase{"device information with a bad checksum", true, 0, "01 08 02 00 00 00 00 00 00 00 0c", 0},
        JudgeCase{"device information cut short", true, 0, "01 08 02 00 00 00", 0},
        JudgeCase{"long block while DeviceType 0", true, 0, kLongBlock, 0},
        JudgeCase{"long block while DeviceType 2", true, 2, kLongBlock, 0},
        JudgeCase{"long block while DeviceType 3", true, 3, kLongBlock, 0x04},
        JudgeCase{"short block while DeviceType 0", true, 0, kShortBlock, 0x04},
        JudgeCase{"short block while DeviceType 3", true, 3, kShortBlock, 0},
        JudgeCase{"block for a port that does not exist", true, 0,
                  "04 0e 05 00 05 00 00 00 00 00 03 e8 0a 01 00 03 15", 0},
        JudgeCase{"command count", true, 0, "15 03 00 00 07 1f", 0x15},
        JudgeCase{"command count with a bad checksum", true, 0, "15 03 00 00 07 1e", 0},
        JudgeCase{"Profibus on DeviceType 3: L and checksum untested", true, 3, "31 05 10 20 01 ff", 0x31},
        JudgeCase{"Profibus on DeviceType 3 without its three bytes", true, 3, "31 03 01", 0},
        JudgeCase{"Profibus on DeviceType 1", true, 1, "31 02 01 02 36", 0x31},
        JudgeCase{"Profibus on DeviceType 1 with L = 3", true, 1, "31 03 01 02 01 38", 0},
        JudgeCase{"DeviceNet parameters", true, 0, "22 04 05 01 02 03 31", 0x22},
        JudgeCase{"upload error replies", true, 0, "81 02 00 00 83", 0x81},
        JudgeCase{"error reply to ReadCommandCount", true, 0, "95 02 00 00 97", 0x95},
        JudgeCase{"error code the upload does not know", true, 0, "84 02 00 00 86", 0},
        JudgeCase{"an ack is no upload reply", true, 0, "03 00 03", 0},
        JudgeCase{"packet shorter than its L", true, 0, "16 19 00 07 05 03 00 0a", 0},
        JudgeCase{"empty packet", true, 0, "16 01 00 17", 0x16},
        JudgeCase{"nothing received", true, 0, "", 0}));

TEST(SerialJudge, DownloadKeepsDeviceInfoAndErrorBytes)
{
    DownloadReplies kept;
    // The data begins at the third byte: 04 lands in deviceInfo[0] and 77, the last before the
    // checksum, in deviceInfo[7].
    const Bytes info = hex("01 08 04 11 22 33 44 55 66 77 e9");
    ASSERT_EQ(judgeDownloadReply(info.data(), info.size(), kept), 0x01);
    EXPECT_EQ(kept.deviceInfo[0], 4);
    EXPECT_EQ(kept.deviceInfo[7], 0x77);
    const Bytes error = hex("90 02 03 07 9c");
    ASSERT_EQ(judgeDownloadReply(error.data(), error.size(), kept), 0x90);
    EXPECT_EQ(kept.e1, 3);
    EXPECT_EQ(kept.e2, 7);
}

TEST(SerialJudge, PacketRecordsLandAtTheIndexTheyCarry)
{
    UploadTables kept;
    // L = 25: two entries; the first carries index 7, the second index 2.
    const Bytes packet =
        hex("16 19 00 07 05 03 00 0a 00 02 00 1a 03 00 01 02 05 03 00 14 00 04 00 20 00 01 00 ab");
    ASSERT_EQ(judgeUploadReply(packet.data(), packet.size(), 0, kept), 0x16);
    EXPECT_EQ(hexText(Bytes(kept.records[0][7].begin(), kept.records[0][7].end())),
              "05 03 00 0a 00 02 00 1a 03 00 01");
    EXPECT_EQ(kept.records[0][2][kRecRegister + 1], 0x14);
    EXPECT_EQ(kept.records[0][0][kRecSlave], 0) << "slot 0 is not written by the first entry";
}

TEST(SerialJudge, PacketEntriesWithIndexesBeyondTheTableAreIgnored)
{
    UploadTables kept;
    // L = 13 is the port byte, here 1, and one entry with index 0x80 = 128. The packet is still
    // accepted as a whole; only its entry is dropped.
    Bytes packet = hex("16 0d 01 80 05 03 00 0a 00 02 00 1a 03 00 01");
    packet.push_back(checksum(packet));
    ASSERT_EQ(judgeUploadReply(packet.data(), packet.size(), 2, kept), 0x16);
    // The entry's record starts with 05, so an index that was masked or wrapped into the table
    // would show as a slave other than 0.
    for (const Record& r : kept.records[1])
        EXPECT_EQ(r[kRecSlave], 0);
}

TEST(SerialJudge, ParameterBlocksKeepTheirForm)
{
    UploadTables kept;
    const Bytes shortBlock = hex(kShortBlock);
    ASSERT_EQ(judgeUploadReply(shortBlock.data(), shortBlock.size(), 0, kept), 0x04);
    EXPECT_EQ(kept.modbusBlocks[0][1], 5);      // baud code
    EXPECT_EQ(kept.modbusBlocks[0][7], 0x03);   // response timeout high
    EXPECT_EQ(kept.modbusBlocks[0][12], 0x03);  // scan ratio, the last short byte
    // The short block fills 0 to 12. Copying one byte too many would put the checksum 0x10 here.
    EXPECT_EQ(kept.modbusBlocks[0][13], 0) << "the checksum is not kept as t13";

    // The same tables are used again, so the long block has to replace the short one of port 0:
    // entry 0 changes from 0 to 3.
    const Bytes longBlock = hex(kLongBlock);
    ASSERT_EQ(judgeUploadReply(longBlock.data(), longBlock.size(), 3, kept), 0x04);
    EXPECT_EQ(kept.modbusBlocks[0][0], 3);
    EXPECT_EQ(kept.modbusBlocks[0][15], 0xc8);  // frame timeout low
    EXPECT_EQ(kept.modbusBlocks[0][21], 1);     // RS232
}

TEST(SerialJudge, ProfibusThirdByteIsZeroUnlessDeviceType3)
{
    UploadTables kept;
    // Set to 9 beforehand to show that the judge writes the zero. The reply has L = 2 and brings
    // no third byte.
    kept.profibus[2] = 9;
    const Bytes reply = hex("31 02 01 02 36");
    ASSERT_EQ(judgeUploadReply(reply.data(), reply.size(), 1, kept), 0x31);
    EXPECT_EQ(kept.profibus[2], 0);
}

}  // namespace
}  // namespace tk880::serial
