#pragma once
// Runs the real tk880-cli as a user or a script does: a separate process with its arguments as
// given (no shell), stdout and stderr captured in files, optionally in a chosen working folder;
// CliFixture is the fixture of the tests that do so.

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tk880::test {

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `binary` with `args`; the two output streams go through files in `ioDir`. With a
// `workDir` the process starts there.
inline CliResult runCli(const std::string& binary, const std::vector<std::string>& args,
                        const std::filesystem::path& ioDir, const std::filesystem::path& workDir = {})
{
    const std::string outPath = (ioDir / "cli-stdout").string();
    const std::string errPath = (ioDir / "cli-stderr").string();
    std::vector<std::string> full = {binary};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    CliResult r;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << binary;
        return r;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return r;
}

#ifdef TK880_CLI
// A test of tk880-cli (the binary at TK880_CLI, see tk880_add_gtest's CLI option): a scratch
// folder per test, the command run in its work folder, stdout and stderr kept outside it.
class CliFixture : public ::testing::Test {
protected:
    // Runs tk880-cli with `args`; relative paths are in the work folder.
    CliResult run(const std::vector<std::string>& args) const { return runCli(TK880_CLI, args, io_, work_); }
    // The absolute path of `name` in the work folder.
    std::string path(const std::string& name) const { return (work_ / name).string(); }

    ScratchDir scratch_{"tk880-cli"};
    std::filesystem::path io_ = scratch_.subdir("io");
    std::filesystem::path work_ = scratch_.subdir("work");
};
#endif

}  // namespace tk880::test
