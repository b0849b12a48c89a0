/*
 * Starts the simulator with its output on a pipe and lets a reader thread split that output into
 * lines, which the test's thread searches or waits on. The constructor returns once the ready line
 * has given both port numbers, or after reporting a test failure, in which case the ports stay 0.
 * One mutex guards the lines and the end mark, and a condition variable wakes waiting calls
 * whenever either changes. Shutdown has a fixed order: end the child, join the reader, close the
 * pipe.
 */
#pragma once
// Runs tk880-sim as a separate process for end-to-end tests: free ports, its log lines collected
// from its stdout, ended with SIGTERM when the test is done.

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tk880::test {

class EthernetSimProcess {
public:
    // Starts `binary` with `args` plus "--port 0 --monitor-port 0" and waits for its ready line.
    // A `launcher` (a program and its arguments, such as nsenter's) starts it instead.
    EthernetSimProcess(const std::string& binary, const std::vector<std::string>& args,
                       const std::vector<std::string>& launcher = {})
    {
        std::vector<std::string> full = {"--port", "0", "--monitor-port", "0"};
        full.insert(full.end(), args.begin(), args.end());
        if (!launcher.empty()) {
            // Both insertions go to the front, so the binary goes in first: the result is the
            // launcher's arguments, the binary, then its options.
            full.insert(full.begin(), binary);
            full.insert(full.begin(), launcher.begin() + 1, launcher.end());
        }
        const PipedChild child = spawnPiped(launcher.empty() ? binary : launcher.front(), full, true);
        if (!child.error.empty()) {
            ADD_FAILURE() << child.error;
            // Nothing has started, so the process id and descriptor stay -1 and the destructor
            // finds nothing to undo.
            return;
        }
        pid_ = child.pid;
        readFd_ = child.readFd;
        // Started in the body, when the mutex and condition variable declared after reader_
        // already exist.
        reader_ = std::thread([this] { readLines(); });
        if (!waitFor("ready port=")) {
            ADD_FAILURE() << "tk880-sim did not start: " << text();
            return;
        }
        const std::string ready = line("ready port=");
        std::sscanf(ready.c_str(), "ready port=%hu monitor=%hu", &port_, &monitorPort_);
    }

    ~EthernetSimProcess()
    {
        // Ending the child closes its end of the pipe, which lets the blocked read return and the
        // join finish. The descriptor is closed last because the reader uses it until then.
        stopChild(pid_);
        if (reader_.joinable())
            reader_.join();
        if (readFd_ >= 0)
            ::close(readFd_);
    }
    EthernetSimProcess(const EthernetSimProcess&) = delete;
    EthernetSimProcess& operator=(const EthernetSimProcess&) = delete;

    uint16_t port() const { return port_; }
    uint16_t monitorPort() const { return monitorPort_; }

    // Waits (bounded) until a log line contains `part`, `count` times.
    bool waitFor(const std::string& part, size_t count = 1,
                 std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The end of output also stops the wait, so a child that dies early does not cost the full
        // limit. The count is then checked again.
        return changed_.wait_for(lock, limit, [&] { return countLocked(part) >= count || ended_; }) &&
               countLocked(part) >= count;
    }
    size_t count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(part);
    }
    std::string text()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const std::string& l : lines_)
            all += l + "\n";
        return all;
    }

private:
    std::string line(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& l : lines_)
            if (l.find(part) != std::string::npos)
                return l;
        return {};
    }
    // The caller must hold mutex_.
    size_t countLocked(const std::string& part) const
    {
        return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
    void readLines()
    {
        std::string partial;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(readFd_, buf, sizeof buf);
            if (n <= 0)
                break;
            // A read may end in the middle of a line; the rest waits here for the next one.
            partial.append(buf, static_cast<size_t>(n));
            // Locked after the read, so a silent child does not block the other thread's calls.
            std::lock_guard<std::mutex> lock(mutex_);
            for (size_t nl; (nl = partial.find('\n')) != std::string::npos;) {
                lines_.push_back(partial.substr(0, nl));
                partial.erase(0, nl + 1);
            }
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    pid_t pid_ = -1;
    int readFd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool ended_ = false;
    uint16_t port_ = 0;
    uint16_t monitorPort_ = 0;
};

}  // namespace tk880::test
