// Serial replies and requests from the line: where each reply ends, both judges in every mode, the
// line the error message adds, the decoding of what the upload judge kept, and the simulated
// gateway's request handling.
#include "serial/SerialJudge.h"
#include "serial/SerialUpload.h"
#include "sim/serial/SerialGatewayCore.h"

#include "model/State.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tk880;
    serial::DownloadReplies replies;
    (void)serial::downloadReplyLength(data, size);
    serial::judgeDownloadReply(data, size, replies);
    (void)serial::replyFault(data, size, size > 0 ? data[size - 1] : 0);
    for (int type = 0; type <= 3; ++type) {
        serial::UploadTables tables;
        (void)serial::uploadReplyLength(data, size, type);
        if (serial::judgeUploadReply(data, size, type, tables) != 0 && size > 0) {
            tables.deviceInfo[0] = static_cast<uint8_t>(1 + data[0] % 4);
            State state;
            serial::decodeUpload(tables, state);
        }
        sim::SerialGatewayCore gateway(type);
        gateway.handle(serial::Bytes(data, data + size));
    }
    return 0;
}
