/*
 * Checks how checkReadAnswer judges a reply handed to it as a pointer and a size: std::nullopt
 * means the reply is accepted, and a text names what is wrong. Replies from answer() and a few raw
 * byte lists go through one table, with rows just inside and just outside the exact length.
 */
#include "ethernet/ReadAnswer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tk880 {
namespace {

// Code in bytes 0..3 (big-endian), bytes 4..5 not compared, length in bytes 6..7, then the body.
std::vector<uint8_t> answer(uint32_t code, uint16_t length, size_t bodyBytes)
{
    std::vector<uint8_t> b = {static_cast<uint8_t>(code >> 24),
                              static_cast<uint8_t>(code >> 16),
                              static_cast<uint8_t>(code >> 8),
                              static_cast<uint8_t>(code),
                              0xAB,
                              0xCD,
                              static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length)};
    // The body size does not depend on the announced length, so answer(5, 300, 299) announces 01
    // 2C but carries 299 bytes.
    b.resize(b.size() + bodyBytes, 0x11);
    return b;
}

TEST(ReadAnswer, CodeFiveAndTheAnnouncedLengthPass)
{
    const std::string badCode = "读取配置失败!";
    const std::string badLength = "上载配置报文数据长度不对！";
    // The code is judged before the length: three bytes give badCode, four give badLength. Length
    // 0x0100 with no body would pass if only its low byte were read.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<std::string> expected;
    } cases[] = {
        {"whole answer", answer(5, 300, 300), std::nullopt},
        {"empty body", answer(5, 0, 0), std::nullopt},
        {"longest length", answer(5, 0xFFFF, 0xFFFF), std::nullopt},
        {"nothing", {}, badCode},
        {"code in the low byte only of another word", answer(0x05000000, 0, 0), badCode},
        {"write code", answer(6, 10, 10), badCode},
        {"three bytes of the code", {0, 0, 0}, badCode},
        {"code without length", {0, 0, 0, 5}, badLength},
        {"body short by one", answer(5, 300, 299), badLength},
        {"body long by one", answer(5, 300, 301), badLength},
        {"length high byte counts", answer(5, 0x0100, 0), badLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkReadAnswer(c.bytes.data(), c.bytes.size()), c.expected);
    }
    // An empty vector may return a non-null data(), so the null pointer gets its own call.
    EXPECT_EQ(checkReadAnswer(nullptr, 0), badCode);
}

}  // namespace
}  // namespace tk880
