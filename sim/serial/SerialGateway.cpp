// tk880-sim --serial: a serially configured gateway on a pseudo-terminal. It prints the
// terminal's path, then answers every request until it is stopped (SIGINT, SIGTERM).

#include "SerialGatewayCore.h"
#include "sim/SimCapture.h"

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
#include <vector>

namespace tk880::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: tk880-sim --serial --device-type N [--load FILE.chg] [--device-code D0]\n"
    "                 [--reply-ms MS|CODE=MS]... [--baud N|line]\n"
    "                 [--fault silent|late|checksum|error|truncated|wrong-form]\n"
    "                 [--on CODE] [--late-ms MS] [--e1 N] [--link PATH] [--log FILE]\n"
    "                 [--capture FILE.pcapng]\n"
    "--reply-ms: the time the gateway works on a request before its reply starts, for every\n"
    "  request or for one request code (hexadecimal); by default 5 ms, writes 10, ClearCommands 20.\n"
    "--baud: each byte of a request and of a reply takes its character time at N bit/s (8N1),\n"
    "  \"line\" for the device type's own speed; by default bytes pass at once.\n";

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

struct Pending {
    Clock::time_point due;  // when the first byte goes out
    Bytes bytes;
    size_t sent = 0;
};

// "MS" for every request code, or "CODE=MS" with a hexadecimal code.
bool parseReplyMs(const char* text, SerialGatewayCore& gateway)
{
    const std::string t = text;
    const size_t eq = t.find('=');
    long code = -1;
    long ms = 0;
    if (eq != std::string::npos && !parseNumber(t.substr(0, eq).c_str(), 0, 255, code, 16))
        return false;
    if (!parseNumber(t.substr(eq == std::string::npos ? 0 : eq + 1).c_str(), 0, 100000, ms))
        return false;
    if (code < 0)
        gateway.setReplyDelay(std::chrono::milliseconds(ms));
    else
        gateway.setReplyDelay(static_cast<uint8_t>(code), std::chrono::milliseconds(ms));
    return true;
}

}  // namespace

int runSerialGateway(int argc, char** argv)
{
    int deviceType = -1;
    int deviceCode = -1;
    std::vector<const char*> replyMs;
    long baud = 0;
    bool lineBaud = false;
    GatewayFault fault;
    const char* loadPath = nullptr;
    const char* linkPath = nullptr;
    const char* capturePath = nullptr;
    const char* logPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        auto intOption = [&](int& into, int base = 10) {
            long n = 0;
            if (!hasValue || !parseNumber(argv[++i], -1000000, 1000000, n, base))
                return false;
            into = static_cast<int>(n);
            return true;
        };
        bool ok = true;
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
        else if (a == "--reply-ms" && hasValue)
            replyMs.push_back(argv[++i]);
        else if (a == "--baud" && hasValue) {
            const std::string v = argv[++i];
            lineBaud = v == "line";
            ok = lineBaud || (parseNumber(v.c_str(), 0, 4000000, baud) && baud >= 0);
        } else if (a == "--late-ms")
            ok = intOption(fault.lateMs) && fault.lateMs >= 0;
        else if (a == "--e1")
            ok = intOption(fault.e1) && fault.e1 >= 0 && fault.e1 <= 255;
        else if (a == "--on")
            ok = intOption(fault.onCode, 16) && fault.onCode >= 0 && fault.onCode <= 255;
        else if (a == "--fault") {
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
        else if (a == "--capture" && hasValue)
            capturePath = argv[++i];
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
    for (const char* r : replyMs) {
        if (!parseReplyMs(r, gateway)) {
            std::fprintf(stderr, "tk880-sim: bad argument --reply-ms %s\n%s", r, kUsage);
            return 2;
        }
    }
    if (lineBaud)
        baud = deviceType == 2 ? serial::kLineBaudFourSubnet : serial::kLineBaud;
    // One character of 10 bits (8N1); none when the bytes are not paced.
    const auto charTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(baud > 0 ? 10.0 / static_cast<double>(baud) : 0.0));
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

    FILE* log = logPath ? std::fopen(logPath, "a") : nullptr;
    if (logPath && !log) {
        std::fprintf(stderr, "tk880-sim: cannot write %s: %s\n", logPath, std::strerror(errno));
        return 1;
    }

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "tk880-sim: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const char* slaveName = ptsname(master);
    // The capture names the line as the program opens it: the link when there is one.
    SimCapture capture;
    if (capturePath && !capture.open(capturePath, linkPath ? linkPath : (slaveName ? slaveName : ""))) {
        std::fprintf(stderr, "tk880-sim: cannot write %s: %s\n", capturePath, std::strerror(errno));
        return 1;
    }
    // Held open for the whole run, so a program closing its side does not hang the terminal up,
    // and set raw at once, so nothing it sends is ever echoed back.
    const int slave = slaveName ? ::open(slaveName, O_RDWR | O_NOCTTY) : -1;
    termios tio{};
    if (slave < 0 || tcgetattr(slave, &tio) != 0) {
        std::fprintf(stderr, "tk880-sim: cannot open %s: %s\n", slaveName ? slaveName : "?",
                     std::strerror(errno));
        return 1;
    }
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    termios raw{};
    if (tcgetattr(master, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
    }
    const std::string path = slaveName;
    if (linkPath) {
        ::unlink(linkPath);
        if (::symlink(path.c_str(), linkPath) != 0) {
            std::fprintf(stderr, "tk880-sim: cannot link %s: %s\n", linkPath, std::strerror(errno));
            return 1;
        }
    }
    std::printf("%s\n", linkPath ? linkPath : path.c_str());
    std::fflush(stdout);

    stopOnSignals();

    Bytes received;
    Clock::time_point lastByte = Clock::now();
    std::deque<Pending> pending;
    while (!stopRequested()) {
        // Wakes for the next reply byte that is due, at the latest after 20 ms.
        auto wait = std::chrono::nanoseconds(std::chrono::milliseconds(20));
        if (!pending.empty()) {
            const Pending& next = pending.front();
            const auto at = next.due + charTime * static_cast<long>(next.sent);
            wait = std::clamp<std::chrono::nanoseconds>(at - Clock::now(), std::chrono::nanoseconds(0), wait);
        }
        const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                               static_cast<long>(wait.count() % 1000000000)};
        pollfd p{master, POLLIN, 0};
        const int ready = ::ppoll(&p, 1, &timeout, nullptr);
        const auto now = Clock::now();
        if (ready > 0 && (p.revents & POLLIN)) {
            uint8_t buffer[512];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                if (!received.empty() && now - lastByte > kResync)
                    received.clear();
                received.insert(received.end(), buffer, buffer + n);
                lastByte = now;
            }
        }
        for (;;) {
            const size_t length = SerialGatewayCore::frameLength(received.data(), received.size());
            if (length == 0 || received.size() < length)
                break;
            const Bytes request(received.begin(), received.begin() + static_cast<long>(length));
            received.erase(received.begin(), received.begin() + static_cast<long>(length));
            logFrame(log, '>', request);
            capture.add(link::LinkKind::Serial, true, {}, {}, request.data(), request.size());
            // The program's side writes a request at once; on a line its last byte arrives one
            // character time per byte later, and only then does the gateway start its work.
            if (auto reply = gateway.handle(request))
                pending.push_back(
                    {now + charTime * static_cast<long>(length) + reply->delay, std::move(reply->bytes)});
        }
        while (!pending.empty()) {
            Pending& next = pending.front();
            const auto clockNow = Clock::now();
            if (next.due > clockNow)
                break;
            if (next.sent == 0) {
                logFrame(log, '<', next.bytes);
                capture.add(link::LinkKind::Serial, false, {}, {}, next.bytes.data(), next.bytes.size());
            }
            // Every byte whose time has come, so a late wake-up does not slow the line down.
            size_t upTo = next.bytes.size();
            if (charTime.count() > 0) {
                const auto sinceDue = clockNow - next.due;
                upTo = std::min(upTo, static_cast<size_t>(sinceDue / charTime) + 1);
            }
            while (next.sent < upTo) {
                const ssize_t n = ::write(master, next.bytes.data() + next.sent, upTo - next.sent);
                if (n <= 0 && errno != EINTR) {
                    next.sent = next.bytes.size();
                    break;
                }
                if (n > 0)
                    next.sent += static_cast<size_t>(n);
            }
            if (next.sent < next.bytes.size())
                break;
            pending.pop_front();
        }
    }
    if (linkPath)
        ::unlink(linkPath);
    if (log)
        std::fclose(log);
    ::close(slave);
    ::close(master);
    return 0;
}

}  // namespace tk880::sim
