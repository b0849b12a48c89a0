#include "FileIo.h"

#include "TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <new>
#include <poll.h>
#include <random>
#include <signal.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tk880 {

namespace {

constexpr int kMaxLinkHops = 40;
// A named temporary of a process that still runs is left alone unless it is this old.
constexpr time_t kStaleAge = 24 * 60 * 60;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes and reports close's own error (a late write error of some file systems).
    int close()
    {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

std::string reasonOf(int err)
{
    return std::strerror(err);
}

std::string dirName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a save may not replace, or an empty text for a regular file.
std::string kindRefusal(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return reasonOf(EISDIR);
    if (S_ISFIFO(mode))
        return "它是管道（FIFO），不是普通文件";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "它是设备，不是普通文件";
    if (S_ISSOCK(mode))
        return "它是套接字，不是普通文件";
    return "它不是普通文件";
}

struct Target {
    std::string path;  // where the bytes go: the link's final target, or the name itself
    bool exists = false;
    struct stat st {};
};

// Follows links to the name that is replaced or created; false with `error` for a loop.
bool resolveTarget(const std::string& given, Target& target, int& err)
{
    std::string path = given;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                err = errno;
                return false;
            }
            target.path = path;
            target.exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target.path = path;
            target.exists = true;
            target.st = st;
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) {
            err = errno;
            return false;
        }
        link.resize(static_cast<size_t>(n));
        path = (!link.empty() && link[0] == '/') ? link : dirName(path) + "/" + link;
    }
    err = ELOOP;
    return false;
}

bool writeAll(int fd, std::string_view bytes, int& err)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string tempName(std::mt19937_64& rng)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = std::string(kTempFilePrefix) + std::to_string(getpid()) + "-";
    for (int i = 0; i < 8; ++i)
        name += digits[rng() % (sizeof digits - 1)];
    return name;
}

std::mt19937_64 seededRng()
{
    std::random_device device;
    return std::mt19937_64((uint64_t{device()} << 32) ^ device() ^ static_cast<uint64_t>(getpid()));
}

// Removes named temporaries of earlier saves in `dirFd` that are ours (our user, our prefix) and
// stale (their process is gone, or they are a day old).
void removeStaleTemporaries(int dirFd)
{
    const int dupFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (dupFd < 0)
        return;
    DIR* dir = fdopendir(dupFd);
    if (!dir) {
        ::close(dupFd);
        return;
    }
    rewinddir(dir);
    const size_t prefixLength = std::strlen(kTempFilePrefix);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, kTempFilePrefix, prefixLength) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name + prefixLength, &end, 10);
        if (end == name + prefixLength || *end != '-' || pid <= 0 || pid > INT_MAX)
            continue;
        struct stat st {};
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        const bool gone = kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        const bool old = now - st.st_mtime > kStaleAge;
        if ((gone && pid != getpid()) || old)
            unlinkat(dirFd, name, 0);
    }
    closedir(dir);
}

// Sets owner, group and mode of the new file to those of the old one (or the usual ones for a
// new file). Only root may give a file away; anyone else keeps at least the group where allowed.
bool applyOwnership(int fd, const Target& target, int& err)
{
    mode_t mode;
    if (target.exists) {
        if (target.st.st_uid != geteuid() || target.st.st_gid != getegid()) {
            if (fchown(fd, target.st.st_uid, target.st.st_gid) != 0) {
                // Keeping the group is a courtesy: a refusal leaves the file as it is.
                const int groupKept = fchown(fd, static_cast<uid_t>(-1), target.st.st_gid);
                static_cast<void>(groupKept);
            }
        }
        mode = target.st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // After the owner: a change of owner clears the set-id bits.
    if (fchmod(fd, mode) != 0) {
        err = errno;
        return false;
    }
    return true;
}

// Gives the complete unnamed file `fd` a name in the folder; false when this kernel or file
// system cannot.
bool linkUnnamed(int fd, int dirFd, const std::string& name)
{
    if (linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, procPath.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

std::string fileMessage(const std::string& what, const std::string& path, const std::string& reason)
{
    return what + "“" + shownText(path, std::numeric_limits<size_t>::max()) + "”：" + reason;
}

int inputWaitMs()
{
    constexpr int kDefaultWaitMs = 10000;
    const char* given = std::getenv("TK880_INPUT_WAIT_MS");
    if (!given || !*given)
        return kDefaultWaitMs;
    char* end = nullptr;
    const long ms = std::strtol(given, &end, 10);
    return (*end == '\0' && ms >= 1 && ms <= 3600000) ? static_cast<int>(ms) : kDefaultWaitMs;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string& error, size_t limit,
                   bool regularOnly)
{
    constexpr const char* kOpen = "无法打开文件";
    constexpr const char* kRead = "无法读取文件";
    // Non-blocking, so a FIFO without a writer or a line without carrier cannot hold the open;
    // the reads below wait a bounded time instead.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        error = fileMessage(kOpen, path, reasonOf(errno));
        return false;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) {
        error = fileMessage(kRead, path, reasonOf(errno));
        return false;
    }
    const std::string tooLarge = "文件大于 " + std::to_string(limit) + " 字节，不是本程序的文件";
    if (S_ISDIR(st.st_mode)) {
        error = fileMessage(kRead, path, reasonOf(EISDIR));
        return false;
    }
    if (regularOnly && !S_ISREG(st.st_mode)) {
        error = fileMessage(kOpen, path, kindRefusal(st.st_mode));
        return false;
    }
    const bool stream = !S_ISREG(st.st_mode);
    const int waitMs = stream ? inputWaitMs() : 0;
    const std::string silent =
        "等待 " +
        (waitMs % 1000 == 0 ? std::to_string(waitMs / 1000) + " 秒" : std::to_string(waitMs) + " 毫秒") +
        "仍未收到数据（没有写入方的管道或设备？）";
    if (S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) > limit) {
        error = fileMessage(kRead, path, tooLarge);
        return false;
    }
    try {
        std::string out;
        // A regular file says its size; pipes and devices grow the buffer as they deliver.
        out.resize(S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : size_t{64} << 10);
        size_t used = 0;
        for (;;) {
            if (used == out.size()) {
                if (out.size() > limit) {
                    error = fileMessage(kRead, path, tooLarge);
                    return false;
                }
                out.resize(std::min(out.size() * 2, limit + 1));
            }
            if (stream) {
                // A FIFO reports ready once it has data or its last writer left (end of input);
                // one that never had a writer stays silent and ends here.
                pollfd ready{fd.get(), POLLIN, 0};
                const int rc = ::poll(&ready, 1, waitMs);
                if (rc < 0 && errno == EINTR)
                    continue;
                if (rc < 0) {
                    error = fileMessage(kRead, path, reasonOf(errno));
                    return false;
                }
                if (rc == 0) {
                    error = fileMessage(kRead, path, silent);
                    return false;
                }
            }
            const ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
            if (n < 0) {
                if (errno == EINTR || (stream && (errno == EAGAIN || errno == EWOULDBLOCK)))
                    continue;
                error = fileMessage(kRead, path, reasonOf(errno));
                return false;
            }
            if (n == 0)
                break;
            used += static_cast<size_t>(n);
            if (used > limit) {
                error = fileMessage(kRead, path, tooLarge);
                return false;
            }
        }
        out.resize(used);
        bytes = std::move(out);
    } catch (const std::bad_alloc&) {
        error = fileMessage(kRead, path, reasonOf(ENOMEM));
        return false;
    } catch (const std::length_error&) {
        error = fileMessage(kRead, path, reasonOf(ENOMEM));
        return false;
    }
    return true;
}

namespace {

constexpr const char* kSave = "无法保存文件";

// The checks every save makes of its target before it writes; false with `error`.
bool checkedTarget(const std::string& path, Target& target, std::string& error)
{
    auto failWith = [&](const std::string& reason) {
        error = fileMessage(kSave, path, reason);
        return false;
    };
    if (path.empty())
        return failWith(reasonOf(ENOENT));
    int err = 0;
    if (!resolveTarget(path, target, err))
        return failWith(reasonOf(err));
    if (target.exists) {
        const std::string refusal = kindRefusal(target.st.st_mode);
        if (!refusal.empty())
            return failWith(refusal);
        // Root may write anything, but a file nobody may write is still not replaced silently.
        if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
            return failWith(reasonOf(errno));
        if ((target.st.st_mode & 0222) == 0)
            return failWith("文件是只读的");
    }
    return true;
}

}  // namespace

bool checkRecordTarget(const std::string& path, std::string& error)
{
    Target target;
    if (!checkedTarget(path, target, error))
        return false;
    // A new file needs a folder that exists and takes it.
    if (!target.exists && faccessat(AT_FDCWD, dirName(target.path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = fileMessage(kSave, path, reasonOf(errno));
        return false;
    }
    return true;
}

int openForRecords(const std::string& path, std::string& error)
{
    Target target;
    if (!checkedTarget(path, target, error))
        return -1;
    // No O_TRUNC: the old content stays until the first record. O_NOFOLLOW and O_NONBLOCK keep a
    // link or a FIFO put there since the check from redirecting or holding the open.
    Fd fd(::open(target.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                 0666));
    if (fd.get() < 0) {
        error = fileMessage(kSave, path, reasonOf(errno));
        return -1;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = fileMessage(kSave, path, S_ISREG(st.st_mode) ? reasonOf(errno) : kindRefusal(st.st_mode));
        return -1;
    }
    return fd.release();
}

bool emptyForFirstWrite(int fd)
{
    return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0;
}

bool RecordFile::open(const std::string& path, std::string& error)
{
    close();
    const int fd = openForRecords(path, error);
    if (fd < 0)
        return false;
    file_ = fdopen(fd, "w");  // "w" on a descriptor does not truncate
    if (!file_) {
        error = fileMessage(kSave, path, std::strerror(errno));
        ::close(fd);
        return false;
    }
    started_ = false;
    return true;
}

bool RecordFile::write(std::string_view text)
{
    if (!file_)
        return false;
    if (!started_) {
        if (!emptyForFirstWrite(fileno(file_))) {
            close();
            return false;
        }
        started_ = true;
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0 ||
        std::ferror(file_)) {
        close();
        return false;
    }
    return true;
}

void RecordFile::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error)
{
    auto failWith = [&](const std::string& reason) {
        error = fileMessage(kSave, path, reason);
        return false;
    };
    Target target;
    if (!checkedTarget(path, target, error))
        return false;
    int err = 0;

    const std::string dir = dirName(target.path);
    const std::string name = baseName(target.path);
    if (name.empty())
        return failWith(reasonOf(EISDIR));
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return failWith(reasonOf(errno));
    removeStaleTemporaries(dirFd.get());

    std::mt19937_64 rng = seededRng();
    std::string tempPath;  // the named temporary, once there is one
    auto dropTemp = [&] {
        if (!tempPath.empty())
            unlinkat(dirFd.get(), tempPath.c_str(), 0);
        tempPath.clear();
    };

    // Preferred: an unnamed file that only gets a name once it is complete, so a crash while
    // writing leaves nothing behind.
    bool placed = false;
    {
        Fd fd(::openat(dirFd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd.get() >= 0) {
            if (!applyOwnership(fd.get(), target, err) || !writeAll(fd.get(), bytes, err) ||
                fsync(fd.get()) != 0)
                return failWith(reasonOf(err ? err : errno));
            if (!target.exists && linkUnnamed(fd.get(), dirFd.get(), name)) {
                placed = true;
            } else {
                for (int attempt = 0; attempt < 100 && tempPath.empty(); ++attempt) {
                    const std::string candidate = tempName(rng);
                    if (linkUnnamed(fd.get(), dirFd.get(), candidate))
                        tempPath = candidate;
                    else if (errno != EEXIST)
                        break;
                }
            }
            if (fd.close() != 0) {
                err = errno;
                if (placed)
                    unlinkat(dirFd.get(), name.c_str(), 0);
                dropTemp();
                return failWith(reasonOf(err));
            }
        }
    }

    // Fallback: a named temporary with a short name of its own, whatever the target's length.
    if (!placed && tempPath.empty()) {
        Fd fd;
        for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
            const std::string candidate = tempName(rng);
            fd.reset(::openat(dirFd.get(), candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (fd.get() >= 0)
                tempPath = candidate;
            else if (errno != EEXIST)
                return failWith(reasonOf(errno));
        }
        if (fd.get() < 0)
            return failWith(reasonOf(EEXIST));
        if (!applyOwnership(fd.get(), target, err) || !writeAll(fd.get(), bytes, err) ||
            fsync(fd.get()) != 0) {
            const int e = err ? err : errno;
            dropTemp();
            return failWith(reasonOf(e));
        }
        if (fd.close() != 0) {
            const int e = errno;
            dropTemp();
            return failWith(reasonOf(e));
        }
    }

    if (!placed) {
        if (renameat(dirFd.get(), tempPath.c_str(), dirFd.get(), name.c_str()) != 0) {
            const int e = errno;
            dropTemp();
            return failWith(reasonOf(e));
        }
        tempPath.clear();
    }
    fsync(dirFd.get());
    return true;
}

}  // namespace tk880
