#pragma once
// Network namespaces a test makes for itself, to run the link on real IPv4 networks that never
// touch the machine's own: each is held by a child process that the kernel kills when the test
// ends, however it ends, and the namespace (with every veth and rule in it) goes with it. Links
// are veth pairs made inside a test namespace between two test namespaces, never into the
// machine's namespace.

#include "ChildProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace tk880::test {

// The first of `candidates` that exists, or empty.
inline std::string findTool(const std::vector<std::string>& candidates)
{
    for (const std::string& c : candidates)
        if (::access(c.c_str(), X_OK) == 0)
            return c;
    return {};
}

inline const std::string& ipTool()
{
    static const std::string path = findTool({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"});
    return path;
}

inline const std::string& nftTool()
{
    static const std::string path = findTool({"/usr/sbin/nft", "/sbin/nft", "/usr/bin/nft"});
    return path;
}

inline const std::string& nsenterTool()
{
    static const std::string path = findTool({"/usr/bin/nsenter", "/bin/nsenter"});
    return path;
}

inline const std::string& timeoutTool()
{
    static const std::string path = findTool({"/usr/bin/timeout", "/bin/timeout"});
    return path;
}

class NetworkNamespace {
public:
    NetworkNamespace()
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            error_ = "no pipe";
            return;
        }
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls here: the test process may have threads.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            char ok = getppid() == parent && unshare(CLONE_NEWNET) == 0 ? '1' : '0';
            (void)!write(ready[1], &ok, 1);
            if (ok != '1')
                _exit(1);
            alarm(300);  // a bound of its own, should every other end fail
            for (;;)
                pause();
        }
        ::close(ready[1]);
        char ok = '0';
        if (pid_ < 0 || ::read(ready[0], &ok, 1) != 1 || ok != '1')
            error_ = "unshare(CLONE_NEWNET) failed: making network namespaces needs root";
        ::close(ready[0]);
        if (!error_.empty()) {
            end();
            return;
        }
        if (ipTool().empty() || nsenterTool().empty() || timeoutTool().empty()) {
            error_ = "iproute2 (ip), nsenter or timeout is missing";
            end();
            return;
        }
        if (!ip({"link", "set", "lo", "up"}))
            error_ = "cannot bring up lo in a new network namespace";
    }
    ~NetworkNamespace() { end(); }
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    // Empty when the namespace is there.
    const std::string& error() const { return error_; }
    pid_t pid() const { return pid_; }

    // The program and arguments that run a command inside, bounded to `seconds`.
    std::vector<std::string> launcher(int seconds = 60) const
    {
        return {timeoutTool(), "-s",
                "KILL",        std::to_string(seconds),
                nsenterTool(), "--net=/proc/" + std::to_string(pid_) + "/ns/net",
                "--"};
    }
    // Runs `program` with `args` inside; true when it exits with 0.
    bool run(const std::string& program, const std::vector<std::string>& args, int seconds = 10) const
    {
        std::vector<std::string> l = launcher(seconds);
        l.push_back(program);
        l.insert(l.end(), args.begin(), args.end());
        SpawnActions quiet;
        quiet.writeTo(1, "/dev/null");
        const pid_t child = spawnChild(l.front(), {l.begin() + 1, l.end()}, quiet);
        return child > 0 && waitChild(child) == 0;
    }
    bool ip(const std::vector<std::string>& args) const { return run(ipTool(), args); }

private:
    void end()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitChild(pid_);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string error_;
};

// The calling thread works in `space` while this lives (sockets it opens, and threads it starts,
// stay there), then returns to where it was.
class EnterNamespace {
public:
    explicit EnterNamespace(const NetworkNamespace& space)
    {
        home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int there =
            ::open(("/proc/" + std::to_string(space.pid()) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
        entered_ = home_ >= 0 && there >= 0 && setns(there, CLONE_NEWNET) == 0;
        if (there >= 0)
            ::close(there);
    }
    ~EnterNamespace()
    {
        if (entered_)
            setns(home_, CLONE_NEWNET);
        if (home_ >= 0)
            ::close(home_);
    }
    EnterNamespace(const EnterNamespace&) = delete;
    EnterNamespace& operator=(const EnterNamespace&) = delete;

    bool entered() const { return entered_; }

private:
    int home_ = -1;
    bool entered_ = false;
};

// The namespaces of one test and the links between them.
class NetworkLab {
public:
    // A new namespace; check error() before using it.
    NetworkNamespace& add()
    {
        spaces_.push_back(std::make_unique<NetworkNamespace>());
        if (error_.empty())
            error_ = spaces_.back()->error();
        return *spaces_.back();
    }
    const std::string& error() const { return error_; }

    // A veth pair, `nameA` in `a` and `nameB` in `b`, both up, made inside `a`. Addresses such as
    // "10.0.0.2/24" (empty: none); `withBroadcast` false sets them as a field engineer types them,
    // without a broadcast address.
    bool link(NetworkNamespace& a, const std::string& nameA, const std::string& addressA, NetworkNamespace& b,
              const std::string& nameB, const std::string& addressB, bool withBroadcast = true)
    {
        if (!a.ip({"link", "add", nameA, "type", "veth", "peer", "name", nameB, "netns",
                   std::to_string(b.pid())}))
            return false;
        for (auto [space, name, address] :
             {std::tuple{&a, nameA, addressA}, std::tuple{&b, nameB, addressB}}) {
            std::vector<std::string> add = {"addr", "add", address};
            if (withBroadcast)
                add.insert(add.end(), {"brd", "+"});
            add.insert(add.end(), {"dev", name});
            if ((!address.empty() && !space->ip(add)) || !space->ip({"link", "set", name, "up"}))
                return false;
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<NetworkNamespace>> spaces_;
    std::string error_;
};

}  // namespace tk880::test
