#include "LinkDiagnostics.h"

#include "link/FrameDecoder.h"

#include <iostream>

namespace tk880::cli {

CommandLog::CommandLog(const Args& args, std::string title)
    : title_(std::move(title)), capture_(args.option(kCaptureOption))
{
    if (args.flag(kTraceFlag))
        log_.setListener([](const link::SessionLog& s, const link::FrameEntry& e) {
            std::cerr << link::frameLine(s, e) << '\n';
        });
}

const std::shared_ptr<link::SessionLog>& CommandLog::start(const std::string& device)
{
    if (!session_)
        session_ = log_.begin(title_, device);
    return session_;
}

int CommandLog::finish(int rc)
{
    if (rc == 1 && session_) {
        context_.nowUs = log_.now();
        if (auto hint = link::linkHint(*session_, context_))
            std::cerr << *hint << '\n';
    }
    return rc;
}

std::function<int(const Args&)> logged(const std::string& title, LoggedRun run)
{
    return [title, run](const Args& args) {
        CommandLog log(args, title);
        return log.finish(run(args, log));
    };
}

}  // namespace tk880::cli
