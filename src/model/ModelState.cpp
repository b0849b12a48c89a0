/*
 * Maps the user's choice of gateway to the numbers in ModelState, from which its predicates derive
 * the model. Both choose functions also clear conflictChecked, so an earlier check does not count
 * for the new mode.
 */
#include "ModelState.h"

#include "SharedFlags.h"

namespace tk880 {

// The enum value is the index into kModelNames, here and in modelFromName, so both lists must keep
// the same order.
std::string_view modelName(ModelChoice choice)
{
    return kModelNames[static_cast<size_t>(choice)];
}

std::optional<ModelChoice> modelFromName(std::string_view name)
{
    for (size_t i = 0; i < kModelNames.size(); ++i)
        if (kModelNames[i] == name)
            return static_cast<ModelChoice>(i);
    return std::nullopt;
}

void ModelState::apply(ModelChoice choice)
{
    switch (choice) {
    case ModelChoice::Kv610qt:
        deviceType = 4;
        modelVariant = 0;
        modelFlag = 1;
        break;
    case ModelChoice::Kvs600en: deviceType = 5; break;
    case ModelChoice::Kvs600qt:
        deviceType = 4;
        modelVariant = 1;
        modelFlag = 0;
        break;
    }
}

void chooseModel(ModelState& model, SharedFlags& flags, ModelChoice choice)
{
    model.apply(choice);
    flags.conflictChecked = false;
}

void chooseDevice(ModelState& model, SharedFlags& flags, const DeviceChoice& choice)
{
    if (choice.model) {
        chooseModel(model, flags, *choice.model);
        return;
    }
    model.deviceType = choice.serialType;
    model.modelVariant = 0;
    flags.conflictChecked = false;
}

}  // namespace tk880
