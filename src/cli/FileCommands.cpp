// Project-file commands: new, to-json, from-json. Together they let projects live in version
// control as JSON and be rebuilt byte for byte.

#include "Cli.h"
#include "CliCommands.h"
#include "StateJson.h"

#include "model/ProjectFile.h"
#include "model/TextCodec.h"

#include <iostream>

namespace tk880::cli {

const char* const kNewUsage = "new --model M -o FILE.chg [--run-model M]";
const char* const kToJsonUsage = "to-json FILE.chg [--run-model M]";
const char* const kFromJsonUsage = "from-json FILE.json -o FILE.chg [--run-model M]";

// The default configuration of a run that chose the model, saved without changes.
int runNew(const Args& args)
{
    const auto model = args.option("--model");
    const auto out = args.option("-o");
    if (!model || !out || !args.positional.empty())
        return usageError(kNewUsage);
    const auto choice = modelFromName(*model);
    if (!choice) {
        fail("没有型号“" + *model + "”（应为 KV-610QT、KVS-600EN 或 KVS-600QT）");
        return 2;
    }
    State state;
    if (!initRunState(state, args))
        return 2;
    chooseModel(state.model, state.flags, *choice);
    state.store().reset(state.model, state.flags);
    std::string error;
    if (!saveProjectFile(state, *out, error)) {
        failLine(error);
        return 1;
    }
    return 0;
}

int runToJson(const Args& args)
{
    if (args.positional.size() != 1)
        return usageError(kToJsonUsage);
    State state;
    if (const int rc = loadRunProject(state, args, args.positional[0]))
        return rc;
    std::string text;
    try {
        text = stateToJson(state).dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        failLine(args.positional[0] + "：无法转换为 JSON：" + e.what());
        return 1;
    }
    std::cout << text << '\n';
    std::cout.flush();
    if (!std::cout) {
        fail("无法写入标准输出");
        return 1;
    }
    return 0;
}

// The value at a place firstDifference named, as JSON text.
std::string valueAt(const nlohmann::ordered_json& doc, const std::string& where)
{
    std::string pointer;
    for (size_t i = 0; i < where.size();) {
        const size_t end = where.find_first_of(".[", i + 1);
        std::string part = where.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (part[0] == '.' || part[0] == '[')
            part.erase(0, 1);
        if (!part.empty() && part.back() == ']')
            part.pop_back();
        pointer += "/" + part;
        i = end == std::string::npos ? where.size() : end;
    }
    const nlohmann::ordered_json::json_pointer p(pointer);
    return doc.contains(p) ? doc[p].dump() : std::string("（无）");
}

int runFromJson(const Args& args)
{
    const auto out = args.option("-o");
    if (!out || args.positional.size() != 1)
        return usageError(kFromJsonUsage);
    const std::string& path = args.positional[0];
    State state;
    if (!initRunState(state, args))
        return 2;
    std::string error;
    {
        // The text and its tree go as soon as the state holds them.
        std::string text;
        if (!readFile(path, text, error)) {
            failLine(error);
            return 1;
        }
        nlohmann::json doc;
        if (!parseJson(text, doc, error)) {
            failLine(path + "：" + error);
            return 1;
        }
        text = std::string();
        if (!stateFromJson(doc, state, error)) {
            failLine(path + "：" + error);
            return 1;
        }
    }
    // The reader tells the two DeviceType 4 models apart by ModelVariant and sets ModelFlag from
    // it; a state whose flag says otherwise belongs to no model and would not read back as given
    // (variant 0 with flag 0 would not even open again).
    const int32_t flagOnReading = modelFlagAfterLoad(state.model, state.formatVersion);
    if (flagOnReading != state.model.modelFlag) {
        const bool kv610qt = state.model.modelVariant == 0;
        fail(path + "：modelFlag：deviceType 4、modelVariant " + std::to_string(state.model.modelVariant) +
             " 是 " + (kv610qt ? "KV-610QT" : "KVS-600QT") + " 的项目，须 modelFlag " +
             std::to_string(flagOnReading) + "；modelFlag 为 " + std::to_string(state.model.modelFlag) +
             " 时文件读回与所给不同");
        return 1;
    }
    // The file keeps the document's format version, so a document printed from an older file
    // converts back to that file; then it must read back, in a run like this one, as given.
    std::string bytes;
    if (!encodeProjectVersion(state, state.formatVersion, bytes, error)) {
        failLine(path + "：" + error);
        return 1;
    }
    State check;
    initRunState(check, args);
    if (!loadProject(check, bytes, error)) {
        failLine(path + "：写出的项目文件无法再次打开：" + error);
        return 1;
    }
    // The documents are printed only to name the place where the two differ.
    if (!sameDocument(state, check)) {
        const nlohmann::ordered_json given = stateToJson(state);
        const nlohmann::ordered_json readBack = stateToJson(check);
        const std::string where = firstDifference(given, readBack);
        fail(path + "：" + where + "：格式 " + std::to_string(state.formatVersion) +
             " 的项目文件保存不了这个值，读回为 " + shownText(valueAt(readBack, where)) + "，而不是 " +
             shownText(valueAt(given, where)));
        return 1;
    }
    if (!writeFileAtomically(*out, bytes, error)) {
        failLine(error);
        return 1;
    }
    return 0;
}

}  // namespace tk880::cli
