// Feeds arbitrary bytes to the project-file reader in each kind of run, and saves whatever it
// accepted to check that a loaded state can always be written back and read again.

#include "model/ProjectFile.h"
#include "model/State.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (tk880::ModelChoice choice :
         {tk880::ModelChoice::Kv610qt, tk880::ModelChoice::Kvs600en, tk880::ModelChoice::Kvs600qt}) {
        tk880::State state;
        tk880::chooseModel(state.model, state.flags, choice);
        std::string error;
        if (!tk880::loadProject(state, bytes, error))
            continue;
        std::string saved;
        if (!tk880::encodeProject(state, saved, error))
            std::abort();  // everything read from a file is GBK-safe
        tk880::State again;
        again.model = state.model;
        if (!tk880::loadProject(again, saved, error))
            std::abort();
    }
    return 0;
}
