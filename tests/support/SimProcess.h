#pragma once
// Runs tk880-sim as a separate process for the length of a test: the first line it prints (the
// pseudo-terminal's path, or the address it listens on) is read from a pipe; the process is
// stopped with SIGTERM when the object goes. Usable from GoogleTest and QTest alike.

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace tk880::test {

class SimProcess {
public:
    SimProcess(const std::string& binary, std::vector<std::string> args)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            error_ = "no pipe";
            return;
        }
        std::vector<std::string> full = {binary};
        full.insert(full.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : full)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (rc != 0) {
            error_ = "cannot start " + binary;
            pid_ = -1;
            close(pipeFds[0]);
            return;
        }
        // The first line, waited for at most 10 s.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char c = 0;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            if (read(pipeFds[0], &c, 1) != 1 || c == '\n')
                break;
            line_ += c;
        }
        close(pipeFds[0]);
        if (line_.empty() && error_.empty())
            error_ = binary + " printed no first line";
    }
    ~SimProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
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
