#pragma once
// Project files (*.chg): the archive stream that holds the model state and the whole store.
// The writer produces format 200; the reader accepts every older format too.

#include "FileIo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tk880 {

struct State;
struct ModelState;

// File dialog filter text of project files.
constexpr const char* kProjectFilter = "Config File(*.chg)";
constexpr const char* kProjectExtension = ".chg";

// The bytes of a format-200 file holding the state. Changes nothing. Fails (false, with `error`)
// only when a text holds a character GBK cannot hold.
bool encodeProject(const State& state, std::string& bytes, std::string& error);

// The same in the layout of an older format `version` (items that version lacks are left out),
// so that a file of that version can be written back as it was read.
bool encodeProjectVersion(const State& state, int32_t version, std::string& bytes, std::string& error);

// Reads a project file's bytes. On success the store, the model state and the format version hold
// the file's content, ConflictPresent is cleared and StoreFilled set. On failure nothing changes
// and `error` says why. The caller rebuilds the tree.
bool loadProject(State& state, std::string_view bytes, std::string& error);

// Reads the file at `path` as loadProject does. With `regularOnly` a pipe or device is refused
// (the program saves back to the path it opened).
bool loadProjectFile(State& state, const std::string& path, std::string& error, bool regularOnly = false);

// Writes the state to `path` with writeFileAtomically (FileIo.h), so a failed save leaves the old
// file. On success clears ConflictPresent and Modified and sets the
// format version to 200; on failure changes nothing.
bool saveProjectFile(State& state, const std::string& path, std::string& error);

// ModelFlag follows the file: a file of format 130 or later with DeviceType 4 says by its
// ModelVariant which of the two models it was made for (0 KV-610QT, 1 KVS-600QT). Otherwise the
// run's ModelFlag stays. `model` holds the file's DeviceType and ModelVariant.
int32_t modelFlagAfterLoad(const ModelState& model, int32_t formatVersion);

}  // namespace tk880
