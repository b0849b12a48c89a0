#pragma once
// The checks a gateway's read answer (header included) must pass before it is decoded. The
// Ethernet upload and `tk880-cli decode-image` run the same checks, so a damaged answer never
// reaches the decoder and never touches the store.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tk880 {

// The message that stops the upload, or nothing when the answer may be decoded: the code in
// bytes 0..3 must be 5 ("读取配置失败!"), and the bytes given must be 8 plus the 16-bit length
// in bytes 6..7 ("上载配置报文数据长度不对！"; bytes 4..5 are not compared).
std::optional<std::string> checkReadAnswer(const uint8_t* data, size_t size);

}  // namespace tk880
