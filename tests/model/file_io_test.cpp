/*
 * Tests saving and reading whole files on a real file system. A save through writeFileAtomically
 * must either put the complete new content in place or leave the old file as it was, keep links,
 * mode and owner, and clear away stale temporaries. Reads through readWholeFile are checked for
 * their size limit, for pipes and for the wording of errors. The last test runs a separate save
 * program and kills it while it works.
 */
#include "model/FileIo.h"

#include "../support/CliRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace tk880 {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

std::string contents(const std::string& path)
{
    return test::readFile(path);
}

void put(const std::string& path, const std::string& bytes)
{
    // The unnamed stream closes at the end of the statement, so the file is complete when put
    // returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Everything in the folder but the names given.
std::vector<std::string> others(const fs::path& dir, const std::set<std::string>& known)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (!known.count(e.path().filename().string()))
            out.push_back(e.path().filename().string());
    return out;
}

TEST(FileIoWrite, RefusesWhatIsNoRegularFileAndLeavesItAsItWas)
{
    ScratchDir dir("tk880-fileio");
    const std::string fifo = dir.at("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string folder = dir.at("folder");
    fs::create_directory(folder);
    const std::string loop = dir.at("loop-a");
    // The two links point at each other, so following either one ends in the system's loop error.
    fs::create_symlink("loop-b", loop);
    fs::create_symlink("loop-a", dir.at("loop-b"));
    const std::string toFifo = dir.at("to-fifo");
    fs::create_symlink("fifo", toFifo);
    const std::string device = dir.at("null");
    // Creating a device node needs root. For other users the device row gets an empty target,
    // which the loop below skips.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }

    const struct {
        std::string target;
        const char* reason;
        fs::file_type stays;
    } cases[] = {
        {fifo, "管道", fs::file_type::fifo},
        {toFifo, "管道", fs::file_type::symlink},
        {folder, "Is a directory", fs::file_type::directory},
        {folder + "/", "Is a directory", fs::file_type::directory},
        {loop, "Too many levels of symbolic links", fs::file_type::symlink},
        {root ? device : std::string(), "设备", fs::file_type::character},
    };
    for (const auto& c : cases) {
        if (c.target.empty())
            continue;
        SCOPED_TRACE(c.target);
        std::string error;
        // Renaming a temporary over a pipe or a device node would succeed and destroy it, so the
        // refusal has to come before that step.
        EXPECT_FALSE(writeFileAtomically(c.target, "new", error));
        EXPECT_NE(error.find("无法保存文件“" + c.target + "”："), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // symlink_status does not follow links, so to-fifo must still be a link here and not the
        // file that replaced it.
        EXPECT_EQ(fs::symlink_status(c.target).type(), c.stays);
    }
    // A refused save must not leave a temporary behind either.
    EXPECT_EQ(others(dir.path(), {"fifo", "folder", "loop-a", "loop-b", "to-fifo", "null"}),
              std::vector<std::string>{});
}

TEST(FileIoWrite, FollowsLinksAndCreatesADanglingLinksTarget)
{
    ScratchDir dir("tk880-fileio");
    fs::create_directory(dir.at("sub"));
    // A relative link is resolved from the folder that holds it, not from the current directory,
    // so this one leads to sub/made.chg in the scratch folder.
    fs::create_symlink("sub/made.chg", dir.at("dangling"));
    put(dir.at("sub/old.chg"), "old");
    fs::create_symlink(dir.at("sub/old.chg"), dir.at("absolute"));
    // Two hops to the file: chain leads to absolute by a relative link, and absolute leads to
    // sub/old.chg by a full path.
    fs::create_symlink("absolute", dir.at("chain"));

    std::string error;
    ASSERT_TRUE(writeFileAtomically(dir.at("dangling"), "made", error)) << error;
    // A rename onto the link's own path would have turned it into a regular file.
    EXPECT_TRUE(fs::is_symlink(dir.at("dangling")));
    EXPECT_EQ(contents(dir.at("sub/made.chg")), "made");

    ASSERT_TRUE(writeFileAtomically(dir.at("chain"), "replaced", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.at("chain")));
    EXPECT_TRUE(fs::is_symlink(dir.at("absolute")));
    EXPECT_EQ(contents(dir.at("sub/old.chg")), "replaced");

    // The file at the end of a dangling link may be missing, but a missing folder on the way is
    // not created and the save fails.
    fs::create_symlink("missing-folder/x.chg", dir.at("nowhere"));
    EXPECT_FALSE(writeFileAtomically(dir.at("nowhere"), "x", error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(FileIoWrite, KeepsModeAndOwnerAndRefusesReadOnlyFiles)
{
    ScratchDir dir("tk880-fileio");
    const std::string mine = dir.at("mine.chg");
    put(mine, "old");
    ASSERT_EQ(chmod(mine.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(mine, "new", error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(mine.c_str(), &st), 0);
    // 0640 is neither the 0600 of a typical temporary nor the 0644 of a file made under the common
    // umask, so it must come from the old file.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(contents(mine), "new");

    const std::string readOnly = dir.at("ro.chg");
    put(readOnly, "keep");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    // Replacing a file by rename needs write access to the folder and not to the file, so the 0444
    // mode needs a check of its own. Two messages are accepted because root passes the system's
    // permission test and other users do not.
    EXPECT_FALSE(writeFileAtomically(readOnly, "lost", error));
    EXPECT_TRUE(error.find("只读") != std::string::npos ||
                error.find("Permission denied") != std::string::npos)
        << error;
    EXPECT_EQ(contents(readOnly), "keep");

    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const std::string theirs = dir.at("theirs.chg");
    put(theirs, "old");
    ASSERT_EQ(chown(theirs.c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0600), 0);
    ASSERT_TRUE(writeFileAtomically(theirs, "new", error)) << error;
    ASSERT_EQ(stat(theirs.c_str(), &st), 0);
    // The saver is root here, so a file left with its creator's ids would not show 4321 and 4322.
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(contents(theirs), "new");
}

TEST(FileIoWrite, SavesUnderNamesOfEveryLength)
{
    ScratchDir dir("tk880-fileio");
    // length counts the whole name, four characters of it for ".chg". Close to 255, the usual
    // limit, a temporary named by adding text to the target's name would be too long to create.
    for (size_t length : {5u, 200u, 247u, 248u, 254u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = dir.at(std::string(length - 4, 'n') + ".chg");
        std::string error;
        ASSERT_TRUE(writeFileAtomically(name, "first", error)) << error;
        // The first save creates the file and the second one replaces it, so both ways are tried
        // at each length.
        ASSERT_TRUE(writeFileAtomically(name, "second", error)) << error;
        EXPECT_EQ(contents(name), "second");
    }
    // Six lengths must give exactly six entries, which also shows that no temporary is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 6);
}

TEST(FileIoWrite, RemovesOnlyOurStaleTemporaries)
{
    ScratchDir dir("tk880-fileio");
    // A process id that cannot be running: above the kernel's limit.
    const std::string dead = std::string(kTempFilePrefix) + "2147483647-abcdefgh";
    // The test's parent process is running, so a temporary with its id may still be in use and has
    // to stay.
    const std::string alive = std::string(kTempFilePrefix) + std::to_string(getppid()) + "-abcdefgh";
    const std::string foreign = ".other-tool-123-tmp";
    for (const std::string& n : {dead, alive, foreign})
        put(dir.at(n), "partial");
    std::string error;
    // Cleaning up is a side effect of a save in the same folder, whatever the name of the target.
    ASSERT_TRUE(writeFileAtomically(dir.at("p.chg"), "new", error)) << error;
    EXPECT_FALSE(fs::exists(dir.at(dead)));
    EXPECT_TRUE(fs::exists(dir.at(alive)));
    EXPECT_TRUE(fs::exists(dir.at(foreign)));
}

TEST(FileIoRead, IsBoundedAndSaysWhy)
{
    ScratchDir dir("tk880-fileio");
    const std::string small = dir.at("small");
    put(small, "abc");
    const std::string big = dir.at("big");
    put(big, "");
    fs::resize_file(big, kMaxInputFileSize + 1);  // sparse: refused from its size alone
    const std::string exact = dir.at("exact");
    put(exact, std::string(100, 'x'));

    // The 100-byte file passes at limit 100 and fails at 99, so the limit itself is allowed.
    // /dev/zero reports no size and has no end, so it is stopped only if bytes are also counted
    // while reading.
    const struct {
        std::string path;
        size_t limit;
        bool ok;
        std::string message;
    } cases[] = {
        {small, kMaxInputFileSize, true, ""},
        {exact, 100, true, ""},
        {exact, 99, false, "无法读取文件“" + exact + "”：文件大于 99 字节"},
        {big, kMaxInputFileSize, false, "无法读取文件“" + big + "”：文件大于"},
        {"/dev/zero", 1000, false, "无法读取文件“/dev/zero”：文件大于 1000 字节"},
        {dir.path().string(), kMaxInputFileSize, false, "Is a directory"},
        {dir.at("missing"), kMaxInputFileSize, false, "无法打开文件“" + dir.at("missing") + "”："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A successful read must replace this text, not append to it.
        std::string bytes = "before";
        std::string error;
        EXPECT_EQ(readWholeFile(c.path, bytes, error, c.limit), c.ok);
        if (c.ok)
            EXPECT_EQ(bytes, contents(c.path));
        else
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(FileIoRead, ReadsAPipeAndEscapesThePathInMessages)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // 30 chunks of 10000 bytes exceed the usual pipe buffer on Linux, so writing them from the
    // reading thread would block before the read began.
    std::thread writer([&] {
        const std::string chunk(10000, 'p');
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(write(fds[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        // Closing the write end gives the reader its end of file; while it stays open, the read
        // keeps waiting for more.
        close(fds[1]);
    });
    std::string bytes;
    std::string error;
    EXPECT_TRUE(readWholeFile("/proc/self/fd/" + std::to_string(fds[0]), bytes, error)) << error;
    writer.join();
    close(fds[0]);
    EXPECT_EQ(bytes, std::string(300000, 'p'));

    // A raw escape character in a message could steer the terminal that shows it, so it must
    // appear as the visible text \x1B.
    EXPECT_FALSE(readWholeFile("/nonexistent/a\x1B[2Jb", bytes, error));
    EXPECT_EQ(error.find('\x1B'), std::string::npos);
    EXPECT_NE(error.find("a\\x1B[2Jb"), std::string::npos) << error;
}

// Saves killed at random moments: the file is always one whole generation, and no temporary
// file is left once the next save in the folder has run.
TEST(FileIoWrite, KilledSavesLeaveWholeFilesAndNoTemporaries)
{
    ScratchDir dir("tk880-fileio");
    const std::string target = dir.at("killed.chg");
    constexpr size_t kSize = 2 << 20;
    std::mt19937 rng(12345);
    int torn = 0;
    for (int kill = 0; kill < 50; ++kill) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The save loop's standard output becomes the pipe, on which the parent waits for a
            // sign of the first save.
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const std::string size = std::to_string(kSize);
            execl(TK880_SAVE_LOOP, TK880_SAVE_LOOP, target.c_str(), size.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit ends the child without flushing buffers copied
            // from the parent a second time.
            _exit(127);
        }
        // With the parent's copy of the write end still open, a child that died early would leave
        // the read below waiting instead of returning 0.
        close(out[1]);
        // Wait for a first finished save, then kill somewhere in a later one.
        char c = 0;
        ASSERT_EQ(read(out[0], &c, 1), 1);
        // The delay is 0 to 3999 microseconds. The fixed seed repeats the delays from run to run,
        // though not the exact moment of the kill.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(out[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself";

        const std::string now = contents(target);
        // One generation is a single byte value repeated over kSize bytes. A wrong size or a
        // second value therefore means an unfinished or mixed file.
        const bool whole = now.size() == kSize && now.find_first_not_of(now[0]) == std::string::npos;
        torn += whole ? 0 : 1;
    }
    EXPECT_EQ(torn, 0);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, "last", error)) << error;
    EXPECT_EQ(others(dir.path(), {"killed.chg"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace tk880
