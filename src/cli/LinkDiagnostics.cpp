/*
 * Keeps a frame log around one run of a link command and prints saved captures again. logged
 * builds a CommandLog, passes it to the command and hands the exit code to finish, which may write
 * the capture and add a hint. The log's session exists only once the command has called start, so
 * a command that ends earlier leaves nothing to write. runLog goes the other way and replays a
 * capture file through a new log.
 */
#include "LinkDiagnostics.h"

#include "link/FrameDecoder.h"
#include "link/Pcapng.h"

#include "model/FileIo.h"

#include <chrono>
#include <iostream>
#include <map>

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
    // The session is created once; later calls return it and ignore their device argument.
    if (!session_)
        session_ = log_.begin(title_, device);
    return session_;
}

namespace {

// The address this machine has on the interface whose subnet holds `peer`.
uint32_t interfaceFor(uint32_t peer, const std::vector<NetworkInterface>& interfaces)
{
    // The first matching interface wins, and 0 stands for no match.
    for (const NetworkInterface& i : interfaces)
        if (i.holds(peer))
            return i.address;
    return 0;
}

}  // namespace

int CommandLog::finish(int rc)
{
    if (capture_ && session_) {
        using namespace std::chrono;
        link::CaptureOptions options;
        // Wall clock minus log clock. At wall time 5000000 and log time 2000000 the offset is
        // 3000000, so a frame logged at 1500000 is dated 4500000.
        options.epochOffsetUs =
            duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() - log_.now();
        // A connection knows its own address; datagrams to the same peer left from it too.
        std::map<uint32_t, uint32_t> known;
        for (const link::FrameEntry& e : session_->frames())
            if (e.local.address != 0)
                known[e.peer.address] = e.local.address;
        // Holds its own copy of the map but reaches interfaces_ through this, so it may be used
        // only while the log exists.
        options.localAddress = [known, this](uint32_t peer) {
            const auto it = known.find(peer);
            return it != known.end() ? it->second : interfaceFor(peer, interfaces_);
        };
        const std::vector<uint8_t> bytes = link::writePcapng(*session_, options);
        std::string error;
        if (!writeFileAtomically(*capture_, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                 error)) {
            std::cerr << error << '\n';
            // A failed capture turns success into 1 but does not replace another failure code.
            if (rc == 0)
                rc = 1;
        }
    }
    // Only code 1 gets a hint; a wrong option, code 2, says nothing about the link.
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

namespace tk880::cli {

const char* const kLogUsage = "log FILE.pcapng";

int runLog(const Args& args)
{
    if (args.positional.size() != 1)
        return usageError(kLogUsage);
    std::string bytes, error;
    if (!readWholeFile(args.positional[0], bytes, error)) {
        failLine(error);
        return 1;
    }
    const link::CaptureRead read =
        link::readPcapng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // A file that breaks off after some frames is not given up here: its frames are printed first
    // and the error follows at the end.
    if (!read.error.empty() && read.frames.empty()) {
        fail(args.positional[0] + ": " + read.error);
        return 1;
    }
    // The frames as one session again, so they print as the trace and the view show them.
    const int64_t start = read.frames.empty() ? 0 : read.frames.front().entry.us;
    // The clock stands still at the first frame's time, so the session begins there and not at the
    // moment of reading.
    link::FrameLog log([start] { return start; }, read.frames.size() + 1, 1);
    // The session takes one device name, the first in the file that is not empty.
    const std::string device = [&] {
        for (const link::CapturedFrame& f : read.frames)
            if (!f.device.empty())
                return f.device;
        return std::string();
    }();
    const auto session = log.begin(args.positional[0], device);
    for (const link::CapturedFrame& f : read.frames)
        log.record(*session, f.entry);
    for (const link::FrameEntry& e : session->frames())
        std::cout << link::frameLine(*session, e) << '\n';
    std::cout << link::countersText(session->counters()) << '\n';
    if (!read.error.empty()) {
        fail(args.positional[0] + ": " + read.error);
        return 1;
    }
    return 0;
}

}  // namespace tk880::cli
