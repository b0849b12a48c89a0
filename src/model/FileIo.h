#pragma once
// Whole-file reading and atomic replacement, shared by the program, the CLI and the project file,
// so every reader is bounded and every save leaves either the old file or the new one.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tk880 {

// Far above any real input (project files, JSON documents and answers are a few MB at most).
constexpr size_t kMaxInputFileSize = size_t{64} << 20;

// How long a read waits for a pipe or device to deliver its next bytes (a FIFO: for a writer to
// appear at all) before it gives up: 10 s, or TK880_INPUT_WAIT_MS (1..3600000) from the
// environment, for a slow producer (or a test that wants the refusal quickly).
int inputWaitMs();

// Reads the whole file at `path` (a regular file, a pipe or a device). Refuses a folder, and an
// input larger than `limit` before reading more than `limit` + 1 bytes of it; a read or
// allocation failure is reported as such. A pipe or device that sends nothing for inputWaitMs()
// (a FIFO nobody writes to) is refused instead of waited on for ever. With `regularOnly`, only a
// regular file is read (where the path is also where the document is saved back).
// Messages: "无法打开文件“…”：…" and "无法读取文件“…”：…".
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   size_t limit = kMaxInputFileSize, bool regularOnly = false);

// Opens `path` for a file that a run writes piece by piece (the monitor's saved records), with the
// target checks of writeFileAtomically: a link is written through only when it names a regular
// file or nothing; a link loop, a folder, a FIFO, a socket or a device is refused with the reason.
// The file is created when missing but NOT emptied: the caller empties it (emptyForFirstWrite)
// only when it writes its first bytes, so a run that writes nothing leaves an old file as it was.
// Returns the descriptor, or -1 with `error` ("无法保存文件“…”：…").
int openForRecords(const std::string& path, std::string& error);

// Checks `path` as openForRecords does without creating or opening anything; false with `error`.
bool checkRecordTarget(const std::string& path, std::string& error);

// Empties a file opened by openForRecords before its first write; false with errno set.
bool emptyForFirstWrite(int fd);

// A file a run writes piece by piece (the monitor's records, a tag recording), opened with
// openForRecords: an old file keeps its content until the first write replaces it, and a write
// that fails closes the file, so the caller tells the user once and stops.
class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile() { close(); }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // False with `error` ("无法保存文件“…”：…").
    bool open(const std::string& path, std::string& error);
    // Empties the file before the first piece; false (and closed) when any of it fails.
    bool write(std::string_view text);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // Something was written since the file was opened (its old content is gone).
    bool started() const { return started_; }

private:
    std::FILE* file_ = nullptr;
    bool started_ = false;
};

// Replaces the file at `path` by `bytes` so that a crash at any moment leaves the old content or
// the new one, and no temporary file once the next save in that folder has run.
// - A link is followed; a dangling link creates its target. A link loop, a folder, a FIFO, a
//   socket or a device is refused with the reason.
// - The old file's owner, group and mode are kept; a target the user may not write is refused.
// - Works for any name length the file system allows.
// On failure the old file is untouched and `error` says why ("无法保存文件“…”：…").
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// Prefix of the named temporary files of a save (the fallback where unnamed ones are unsupported).
constexpr const char* kTempFilePrefix = ".tk880-save-";

// "what“path”：reason", with control characters of the path shown escaped.
std::string fileMessage(const std::string& what, const std::string& path, const std::string& reason);

}  // namespace tk880
