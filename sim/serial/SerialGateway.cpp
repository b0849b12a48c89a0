// tk880-sim --serial: a serially configured gateway on a pseudo-terminal. It prints the
// terminal's path, then answers every request until it is stopped (SIGINT, SIGTERM).

#include "SerialGatewayCore.h"

#include "sim/SimMain.h"
#include "sim/SimSupport.h"

#include "model/ProjectFile.h"
#include "model/State.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace tk880::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: tk880-sim --serial --device-type N [--load FILE.chg] [--device-code D0]\n"
    "                 [--reply-ms MS] [--fault silent|late|checksum|error|truncated|wrong-form]\n"
    "                 [--on CODE] [--late-ms MS] [--e1 N] [--link PATH] [--log FILE]\n";

// A partial request older than this is dropped, so the next one starts clean.
constexpr std::chrono::milliseconds kResync{200};

// Writes one line per frame, as in "> 02 1f", with '>' for requests and '<' for replies. The flush
// lets the log be followed during the run. Without a log file it does nothing.
void logFrame(FILE* log, char direction, const Bytes& bytes)
{
    if (!log)
        return;
    std::fputc(direction, log);
    for (uint8_t b : bytes)
        std::fprintf(log, " %02x", b);
    std::fputc('\n', log);
    std::fflush(log);
}

// A reply ready to be written, and the time when it may go out.
struct Pending {
    Clock::time_point due;
    Bytes bytes;
};

}  // namespace

// Returns 2 for a bad command line, 1 when a file or the terminal cannot be used, 0 after --help
// or a stopped run.
int runSerialGateway(int argc, char** argv)
{
    // -1 marks an option that was not given. The device type is required and checked after the
    // loop; a missing device code is passed on as -1.
    int deviceType = -1;
    int deviceCode = -1;
    int replyMs = 5;
    GatewayFault fault;
    const char* loadPath = nullptr;
    const char* linkPath = nullptr;
    const char* logPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        // Takes the next argument as the value and steps over it. The range is wide on purpose, as
        // each option narrows it afterwards; on failure the target keeps its old value.
        auto intOption = [&](int& into, int base = 10) {
            long n = 0;
            if (!hasValue || !parseNumber(argv[++i], -1000000, 1000000, n, base))
                return false;
            into = static_cast<int>(n);
            return true;
        };
        bool ok = true;
        // Already used by main to choose this gateway; it may stand anywhere on the line.
        if (a == "--serial")
            continue;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--device-type")
            ok = intOption(deviceType) && deviceType >= 0 && deviceType <= 3;
        else if (a == "--device-code")
            ok = intOption(deviceCode) && deviceCode >= 0 && deviceCode <= 255;
        else if (a == "--reply-ms")
            ok = intOption(replyMs) && replyMs >= 0;
        else if (a == "--late-ms")
            ok = intOption(fault.lateMs) && fault.lateMs >= 0;
        else if (a == "--e1")
            ok = intOption(fault.e1) && fault.e1 >= 0 && fault.e1 <= 255;
        else if (a == "--on")
            ok = intOption(fault.onCode, 16) && fault.onCode >= 0 && fault.onCode <= 255;
        else if (a == "--fault") {
            // A missing value and an unknown fault name both end up as nullopt and are reported
            // below.
            const auto kind = hasValue ? faultKindFromName(argv[++i]) : std::nullopt;
            ok = kind.has_value();
            if (kind)
                fault.kind = *kind;
        } else if (a == "--load" && hasValue)
            loadPath = argv[++i];
        else if (a == "--link" && hasValue)
            linkPath = argv[++i];
        else if (a == "--log" && hasValue)
            logPath = argv[++i];
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "tk880-sim: bad argument %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (deviceType < 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    SerialGatewayCore gateway(deviceType, deviceCode);
    gateway.setReplyDelay(std::chrono::milliseconds(replyMs));
    // The project is loaded before a terminal exists, so a bad file ends the run before any path
    // is printed.
    if (loadPath) {
        State state;
        std::string error;
        if (!loadProjectFile(state, loadPath, error)) {
            std::fprintf(stderr, "tk880-sim: %s\n", error.c_str());
            return 1;
        }
        gateway.load(state);
    }
    gateway.setFault(fault);

    // Opened for appending, so the frames of earlier runs stay in the file.
    FILE* log = logPath ? std::fopen(logPath, "a") : nullptr;
    if (logPath && !log) {
        std::fprintf(stderr, "tk880-sim: cannot write %s: %s\n", logPath, std::strerror(errno));
        return 1;
    }

    // The other end can be opened only after grantpt and unlockpt. O_NOCTTY keeps the terminal
    // from becoming the controlling terminal of this process.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "tk880-sim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const char* slaveName = ptsname(master);
    // Held open for the whole run, so a program closing its side does not hang the terminal up,
    // and set raw at once, so nothing it sends is ever echoed back.
    const int slave = slaveName ? ::open(slaveName, O_RDWR | O_NOCTTY) : -1;
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0) {
        std::fprintf(stderr, "tk880-sim: cannot open %s: %s\n", slaveName ? slaveName : "?", std::strerror(errno));
        return 1;
    }
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    termios raw{};
    // Failure is accepted here: the raw mode was already set through the other end.
    if (tcgetattr(master, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
    }
    // A copy, because ptsname returns a pointer to storage that a later call may overwrite.
    const std::string path = slaveName;
    // symlink fails when the name exists, so a link left by an earlier run is removed first.
    if (linkPath) {
        ::unlink(linkPath);
        if (::symlink(path.c_str(), linkPath) != 0) {
            std::fprintf(stderr, "tk880-sim: cannot link %s: %s\n", linkPath, std::strerror(errno));
            return 1;
        }
    }
    // Printed once the terminal is raw and the link exists, so a program waiting for this line can
    // open the path at once.
    std::printf("%s\n", linkPath ? linkPath : path.c_str());
    std::fflush(stdout);

    stopOnSignals();

    // Bytes of requests not yet complete; a request may arrive spread over several reads.
    Bytes received;
    Clock::time_point lastByte = Clock::now();
    std::deque<Pending> pending;
    while (!stopRequested()) {
        // The upper limit of 20 ms keeps the stop flag checked while nothing arrives.
        int timeout = 20;
        if (!pending.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(pending.front().due - Clock::now());
            // An overdue reply gives 0, so poll does not wait; a negative timeout would block.
            timeout = static_cast<int>(std::clamp<long long>(wait.count(), 0, 20));
        }
        pollfd p{master, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout);
        const auto now = Clock::now();
        if (ready > 0 && (p.revents & POLLIN)) {
            uint8_t buffer[512];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                // The gap is measured only when new bytes arrive, and before they are added. Three
                // bytes followed by more after 150 ms are joined; after 250 ms the three are
                // dropped.
                if (!received.empty() && now - lastByte > kResync)
                    received.clear();
                received.insert(received.end(), buffer, buffer + n);
                lastByte = now;
            }
        }
        // One read can bring several requests, so this goes on until the rest is incomplete. Those
        // bytes stay in received for the next read.
        for (;;) {
            const size_t length = SerialGatewayCore::frameLength(received.data(), received.size());
            if (length == 0 || received.size() < length)
                break;
            const Bytes request(received.begin(), received.begin() + static_cast<long>(length));
            received.erase(received.begin(), received.begin() + static_cast<long>(length));
            logFrame(log, '>', request);
            // No reply means nothing is queued, and the program sees silence. Otherwise the delay
            // counts from the time poll returned.
            if (auto reply = gateway.handle(request))
                pending.push_back({now + reply->delay, std::move(reply->bytes)});
        }
        // Only the front is looked at, so replies leave in the order of their requests; a late one
        // holds back those behind it.
        while (!pending.empty() && pending.front().due <= Clock::now()) {
            logFrame(log, '<', pending.front().bytes);
            const Bytes& bytes = pending.front().bytes;
            size_t done = 0;
            // write may take only part of the reply, so it continues from done. An error other
            // than EINTR gives up the rest.
            while (done < bytes.size()) {
                const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
                if (n <= 0 && errno != EINTR)
                    break;
                if (n > 0)
                    done += static_cast<size_t>(n);
            }
            // Removed only after writing, since bytes refers into this entry.
            pending.pop_front();
        }
    }
    // The terminal goes away with this process, and the link would be left pointing at nothing.
    if (linkPath)
        ::unlink(linkPath);
    if (log)
        std::fclose(log);
    ::close(slave);
    ::close(master);
    return 0;
}

}  // namespace tk880::sim
