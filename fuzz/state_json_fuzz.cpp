// Feeds arbitrary text to the JSON reader of `tk880-cli from-json`. A document it accepts must be
// written as a project file without error and must read back to the same JSON.

#include "cli/StateJson.h"

#include "model/ProjectFile.h"
#include "model/State.h"

#include "StateReuse.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A State is ~9,500 strings: the two are made once and put back to blank, in place, only
    // after a document was accepted (a refused one changes nothing).
    static const tk880::State blank;
    static tk880::State state;
    static tk880::State again;
    static bool dirty = false;
    if (dirty) {
        tk880::fuzz::assign(state, blank);
        tk880::fuzz::assign(again, blank);
        dirty = false;
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    nlohmann::json doc;
    if (!tk880::cli::parseJson(text, doc, error))
        return 0;
    if (!tk880::cli::stateFromJson(doc, state, error))
        return 0;
    dirty = true;
    std::string bytes;
    if (!tk880::encodeProject(state, bytes, error))
        std::abort();  // the reader refuses what a project file cannot hold
    const nlohmann::ordered_json written = tk880::cli::stateToJson(state);
    nlohmann::json reread;
    if (!tk880::cli::parseJson(written.dump(), reread, error) ||
        !tk880::cli::stateFromJson(reread, again, error))
        std::abort();
    if (tk880::cli::stateToJson(again) != written)
        std::abort();
    return 0;
}
