#include "ReadAnswer.h"

#include "protocol/EthernetProtocol.h"

#include <array>
#include <cstring>

namespace tk880 {

std::optional<std::string> checkReadAnswer(const uint8_t* data, size_t size)
{
    // The answer is received into a zeroed buffer: bytes that did not arrive read as zero.
    std::array<uint8_t, kFrameHeaderSize> head{};
    if (data)
        std::memcpy(head.data(), data, size < head.size() ? size : head.size());
    const uint32_t code =
        (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) | (uint32_t{head[2]} << 8) | uint32_t{head[3]};
    if (code != kCodeReadConfig)
        return std::string("读取配置失败!");
    const size_t announced = kFrameHeaderSize + ((size_t{head[6]} << 8) | size_t{head[7]});
    if (size != announced)
        return std::string("上载配置报文数据长度不对！");
    return std::nullopt;
}

}  // namespace tk880
