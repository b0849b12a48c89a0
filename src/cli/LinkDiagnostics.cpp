#include "LinkDiagnostics.h"

#include "link/FrameDecoder.h"

#include <iostream>

namespace tk880::cli {

const char* const kDiagnosticOptions = "[--trace] [--capture FILE.pcapng]";

CommandLog::CommandLog(const Args& args, const std::string& title, const std::string& device)
    : capture_(args.option(kCaptureOption))
{
    session_ = log_.begin(title, device);
    if (args.flag(kTraceFlag))
        log_.setListener([](const link::SessionLog& s, const link::FrameEntry& e) {
            std::cerr << link::frameLine(s, e) << '\n';
        });
}

bool CommandLog::writeCapture()
{
    return true;
}

}  // namespace tk880::cli
