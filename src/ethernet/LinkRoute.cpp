#include "LinkRoute.h"

#include "model/State.h"

namespace tk880 {

namespace {

const char* modeName(const ModelState& m)
{
    if (m.isKvs600en())
        return "KVS-600EN";
    return m.modelVariant == 1 ? "KVS-600QT" : "KV-610QT";
}

std::string mismatch(const char* mode)
{
    return std::string("选择的设备类型不匹配(当前配置模式为") + mode + "配置模式)";
}

std::string switchQuestion(const char* from, const char* to)
{
    return std::string("当前配置模式为") + from + "配置模式,是否自动切换到" + to + "配置模式?";
}

}  // namespace

std::optional<std::string> downloadModelMismatch(const ModelState& m, std::string_view found)
{
    const bool en = m.isKvs600en();
    const bool type4 = m.isModbusTcpGateway();
    if (found == "KVS-600EN" && !en && type4)
        return mismatch(modeName(m));
    // Matches only when the mode is a type 4 one with variant 1; the branch for KV-610QT wants
    // variant 0.
    if (found == "KVS-600QT" && !(type4 && m.modelVariant == 1))
        return mismatch(en ? "KVS-600EN" : "KV-610QT");
    if (found == "KV-610QT" && !(type4 && m.modelVariant == 0))
        return mismatch(en ? "KVS-600EN" : "KVS-600QT");
    return std::nullopt;
}

UploadRoute uploadRoute(const ModelState& m, std::string_view found)
{
    UploadRoute r;
    const bool en = m.isKvs600en();
    const char* mode = modeName(m);
    if (found == "KVS-600EN") {
        if (!en) {
            r.question = switchQuestion(mode, "KVS-600EN");
            r.routeCaption = true;
            r.switchTo = ModelChoice::Kvs600en;
        }
    } else if (found == "KVS-600QT") {
        // An empty question means the mode already fits; the target is filled in either way. An
        // unknown name leaves the route at its defaults.
        if (en || m.modelVariant != 1)
            r.question = switchQuestion(mode, "KVS-600QT");
        r.switchTo = ModelChoice::Kvs600qt;
    } else if (found == "KV-610QT") {
        if (en || m.modelVariant != 0)
            r.question = switchQuestion(mode, "KV-610QT");
        r.switchTo = ModelChoice::Kv610qt;
    }
    return r;
}

void applyModeSwitch(ConfigSnapshot& state, ModelChoice choice)
{
    state.model.apply(choice);
    state.store().reset(state.model, state.flags);
}

}  // namespace tk880
