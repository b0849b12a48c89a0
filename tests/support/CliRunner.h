#pragma once
// Runs the real tk880-cli as a user or a script does: a separate process with its arguments as
// given (no shell), stdout and stderr captured in files, optionally in a chosen working folder;
// CliFixture is the fixture of the tests that do so.

#include "ChildProcess.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    SpawnActions actions;
    if (!workDir.empty())
        actions.chdir(workDir);
    actions.writeTo(1, outPath);
    actions.writeTo(2, errPath);
    CliResult r;
    const pid_t pid = spawnChild(binary, args, actions);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << binary;
        return r;
    }
    r.exitCode = waitChild(pid);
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
