#pragma once
// The frame log of one link command: `--trace` prints each frame as it is recorded, the hint
// follows the command's own message when it fails, `--capture FILE.pcapng` writes the frames.

#include "Cli.h"

#include "ethernet/Transport.h"

#include "link/FrameLog.h"
#include "link/LinkHints.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tk880::cli {

inline const char* kTraceFlag = "--trace";
inline const char* kCaptureOption = "--capture";

class CommandLog {
public:
    CommandLog(const Args& args, std::string title);

    // The command's session, begun on the first call; `device` names the serial device.
    const std::shared_ptr<link::SessionLog>& start(const std::string& device = {});
    link::FrameLog& log() { return log_; }
    link::HintContext& context() { return context_; }
    // The program's addresses, for the capture's packets: one per interface.
    void setLocalAddresses(std::vector<NetworkInterface> interfaces) { interfaces_ = std::move(interfaces); }
    // After the command: the hint when it failed, the capture file when one was asked for.
    int finish(int rc);

private:
    link::FrameLog log_;
    std::string title_;
    std::shared_ptr<link::SessionLog> session_;
    std::optional<std::string> capture_;
    link::HintContext context_;
    std::vector<NetworkInterface> interfaces_;
};

// tk880-cli log FILE.pcapng
extern const char* const kLogUsage;
int runLog(const Args& args);

using LoggedRun = int (*)(const Args&, CommandLog&);
// The command's run with its frame log around it.
std::function<int(const Args&)> logged(const std::string& title, LoggedRun run);

}  // namespace tk880::cli
