// A damaged project file on the paths that read it after the load: the checks of tk880-cli check
// and of a download, the comparison with another configuration and the image a download sends.
// The first byte picks the run's model and the gateway's firmware, the rest is the file. A
// configuration compared with itself shows no difference, and every problem names its place.

#include "compare/ConfigCompare.h"
#include "ethernet/ImageEncoder.h"
#include "model/ProjectFile.h"
#include "model/State.h"
#include "protocol/EthernetProtocol.h"
#include "protocol/LayoutChoice.h"
#include "rules/ConfigProblems.h"
#include "rules/DownloadChecks.h"

#include "StateReuse.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace tk880;

constexpr std::array<ModelChoice, 3> kChoices = {ModelChoice::Kv610qt, ModelChoice::Kvs600en,
                                                 ModelChoice::Kvs600qt};
constexpr std::array<const char*, 3> kFirmwares = {"", "1.3", "2.0"};

struct Runs {
    std::array<State, 3> fresh;
    State work;

    Runs()
    {
        for (size_t i = 0; i < kChoices.size(); ++i) {
            chooseModel(fresh[i].model, fresh[i].flags, kChoices[i]);
            fresh[i].store().reset(fresh[i].model, fresh[i].flags);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A State is ~9,500 strings: one is kept and put back in place after each load.
    static Runs runs;
    if (size == 0)
        return 0;
    const State& fresh = runs.fresh[data[0] % kChoices.size()];
    const std::string firmware = kFirmwares[(data[0] / kChoices.size()) % kFirmwares.size()];
    State& state = runs.work;
    fuzz::assign(state, fresh);
    std::string error;
    if (!loadProject(state, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), error))
        return 0;

    for (const ConfigProblem& p : findConfigProblems(state, firmware))
        if (p.kind.empty() || p.message.empty() || problemPlace(state, p).empty())
            __builtin_trap();
    (void)remainingProblemLines(state, firmware);
    (void)ethernetDownloadFindings(state);
    (void)serialOpeningFindings(state);
    (void)serialStartFindings(state);

    if (!compareConfigurations(state, state).empty())
        __builtin_trap();
    (void)compareConfigurations(fresh, state);
    (void)compareConfigurations(state, fresh);

    // The byte counts a download settles first, then the image it sends.
    applyByteCountChanges(state.store(), downloadByteCountChanges(state.store()));
    if (const auto layout = imageLayoutFor(state.model, firmware)) {
        (void)layoutRefusals(state, *layout);
        const auto image = encodeImage(state.store(), *layout);
        if (image.size() > kImageBufferSize)
            __builtin_trap();
    }
    return 0;
}
