#pragma once
// Runs tk880-sim as a separate process for the length of a test: the first line it prints (the
// pseudo-terminal's path, or the address it listens on) is read from a pipe; the process is
// stopped with SIGTERM when the object goes. Usable from GoogleTest and QTest alike.

#include "ChildProcess.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace tk880::test {

class SimProcess {
public:
    SimProcess(const std::string& binary, const std::vector<std::string>& args)
    {
        const PipedChild child = spawnPiped(binary, args, false);
        pid_ = child.pid;
        error_ = child.error;
        if (!error_.empty())
            return;
        // The first line, waited for at most 10 s.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char c = 0;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{child.readFd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            if (read(child.readFd, &c, 1) != 1 || c == '\n')
                break;
            line_ += c;
        }
        close(child.readFd);
        if (line_.empty())
            error_ = binary + " printed no first line";
    }
    ~SimProcess() { stopChild(pid_); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& firstLine() const { return line_; }
    // Empty when the program started and printed its first line.
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string line_;
    std::string error_;
};

}  // namespace tk880::test
