#pragma once
// What the download and upload commands decide once the search has named a gateway model:
// the permission, the model checks and the upload's mode switches.

#include "model/ModelState.h"

#include <optional>
#include <string>
#include <string_view>

namespace tk880 {

struct ConfigSnapshot;

constexpr const char* kRemoteConfigForbiddenText = "远程配置被禁止，请检查本地拨码开关的状态!";
constexpr const char* kRouteCaption = "提示信息";

// The warning that stops a download to a gateway of model `found` in the current mode, or
// nothing. Shown with the caption "提示信息" and a warning icon.
std::optional<std::string> downloadModelMismatch(const ModelState& model, std::string_view found);

struct UploadRoute {
    // A Yes/No question; "否" stops the upload.
    std::optional<std::string> question;
    // "提示信息" for the questions about leaving the KVS-600QT or KV-610QT mode for KVS-600EN,
    // the application's title for the others.
    bool routeCaption = false;
    // The model the run switches to before the answer is decoded; nothing: no switch.
    std::optional<ModelChoice> switchTo;
};
UploadRoute uploadRoute(const ModelState& model, std::string_view found);

// The switch of an upload: the mode as the model selection sets it (ConflictChecked stays),
// then the store reset. The caller applies it to a copy, together with the decoded answer.
void applyModeSwitch(ConfigSnapshot& state, ModelChoice choice);

}  // namespace tk880
