#pragma once
// The frame log of one link command: `--trace` prints each frame as it is recorded, the hint
// follows the command's own message when it fails, `--capture FILE.pcapng` writes the frames.

#include "Cli.h"

#include "link/FrameLog.h"

#include <memory>
#include <optional>
#include <string>

namespace tk880::cli {

// The options every link command takes for its frame log.
extern const char* const kDiagnosticOptions;
inline const char* kTraceFlag = "--trace";
inline const char* kCaptureOption = "--capture";

class CommandLog {
public:
    // `device` names the serial device; empty on Ethernet.
    CommandLog(const Args& args, const std::string& title, const std::string& device = {});

    link::FrameLog& log() { return log_; }
    const std::shared_ptr<link::SessionLog>& session() const { return session_; }
    // Writes the capture; false (and a line on stderr) when it cannot be written.
    bool writeCapture();

private:
    link::FrameLog log_;
    std::shared_ptr<link::SessionLog> session_;
    std::optional<std::string> capture_;
};

}  // namespace tk880::cli
