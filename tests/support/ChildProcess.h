#pragma once
// Starting a program as a child process, with its arguments as given (no shell, no PATH look-up)
// and its descriptors and folder set before it runs; waiting for it or ending it. The runners of
// tk880-cli and tk880-sim start their processes through it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace tk880::test {

// What the child's descriptors and working folder are when it starts.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // The child starts in `dir`.
    void chdir(const std::filesystem::path& dir)
    {
        posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
    }
    // The child's `fd` writes to `path`, made or emptied.
    void writeTo(int fd, const std::string& path)
    {
        posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // The child's `to` is the parent's `from`.
    void dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }

    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Starts `binary` with `args` (`binary` is also its argv[0]); -1 when it cannot be started.
inline pid_t spawnChild(const std::string& binary, const std::vector<std::string>& args,
                        const SpawnActions& actions)
{
    std::vector<std::string> full = {binary};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], actions.get(), nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// Waits until `pid` ends: its exit code, or 128 + the signal that ended it.
inline int waitChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ends `pid` with SIGTERM and reaps it; nothing to do for -1.
inline void stopChild(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitChild(pid);
}

// A child whose stdout, and with `withStderr` its stderr too, is the write end of a pipe.
struct PipedChild {
    pid_t pid = -1;
    int readFd = -1;    // the parent's end; the caller closes it
    std::string error;  // empty when the child started
};

inline PipedChild spawnPiped(const std::string& binary, const std::vector<std::string>& args, bool withStderr)
{
    PipedChild child;
    int fds[2];
    // Close-on-exec, so no other child started meanwhile holds the write end open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        child.error = "no pipe";
        return child;
    }
    SpawnActions actions;
    actions.dup(fds[1], 1);
    if (withStderr)
        actions.dup(fds[1], 2);
    child.pid = spawnChild(binary, args, actions);
    close(fds[1]);
    if (child.pid < 0) {
        child.error = "cannot start " + binary;
        close(fds[0]);
        return child;
    }
    child.readFd = fds[0];
    return child;
}

}  // namespace tk880::test
