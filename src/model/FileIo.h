#pragma once
// Whole-file reading and atomic replacement, shared by the program, the CLI and the project file,
// so every reader is bounded and every save leaves either the old file or the new one.

#include <cstddef>
#include <string>
#include <string_view>

namespace tk880 {

// Far above any real input (project files, JSON documents and answers are a few MB at most).
constexpr size_t kMaxInputFileSize = size_t{64} << 20;

// Reads the whole file at `path` (a regular file, a pipe or a device). Refuses a folder, and an
// input larger than `limit` before reading more than `limit` + 1 bytes of it; a read or
// allocation failure is reported as such. Messages: "无法打开文件“…”：…" and "无法读取文件“…”：…".
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   size_t limit = kMaxInputFileSize);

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
