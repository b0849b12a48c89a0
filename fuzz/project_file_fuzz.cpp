// Feeds arbitrary bytes to the project-file reader in each kind of run, and saves whatever it
// accepted to check that a loaded state can always be written back and read again, to the same
// store, and that saving what was read back gives the same bytes.
//
// A State holds about 9,500 strings: building three fresh ones per input held the target near 90
// inputs a second. The runs are built once and copied back only after a load changed them (a
// failed load changes nothing), which the copy-assignment does in place.

#include "model/ProjectFile.h"
#include "model/State.h"

#include "StateReuse.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using tk880::ModelChoice;
using tk880::State;

struct Runs {
    static constexpr std::array<ModelChoice, 3> kChoices = {ModelChoice::Kv610qt, ModelChoice::Kvs600en,
                                                            ModelChoice::Kvs600qt};
    std::array<State, 3> fresh;
    std::array<State, 3> work;
    State blank;
    State again;
    std::string saved;
    std::string resaved;
    std::string error;

    Runs()
    {
        for (size_t i = 0; i < kChoices.size(); ++i) {
            tk880::chooseModel(fresh[i].model, fresh[i].flags, kChoices[i]);
            tk880::fuzz::assign(work[i], fresh[i]);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runs runs;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < Runs::kChoices.size(); ++i) {
        State& state = runs.work[i];
        if (!tk880::loadProject(state, bytes, runs.error))
            continue;
        if (!tk880::encodeProject(state, runs.saved, runs.error))
            std::abort();  // everything read from a file is GBK-safe
        tk880::fuzz::assign(runs.again, runs.blank);
        runs.again.model = state.model;
        if (!tk880::loadProject(runs.again, runs.saved, runs.error))
            std::abort();
        if (!(runs.again.store() == state.store()))
            std::abort();
        if (!tk880::encodeProject(runs.again, runs.resaved, runs.error) || runs.resaved != runs.saved)
            std::abort();
        tk880::fuzz::assign(state, runs.fresh[i]);
    }
    return 0;
}
