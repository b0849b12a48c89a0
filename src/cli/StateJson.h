#pragma once
// The state as one JSON object, for scripts and for keeping projects in version control.
// Every value is a string except the version, the model values, the counters and NodeNumber.
// Keys keep a fixed order (slots in slot order) so that two exports of one project diff cleanly.

#include "model/State.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tk880::cli {

// The store and the model state; reserved slots 1 and 19 and entries beyond the counts are left out.
nlohmann::ordered_json stateToJson(const State& state);

// Fills `state` from a document of the shape stateToJson writes. Strict: every key must be
// present, no other key is allowed, types, counts and GBK representability are checked. On failure
// `state` is unchanged and `error` names the offending place, e.g. "ports[1].commands[3].MapAddress".
bool stateFromJson(const nlohmann::json& doc, State& state, std::string& error);

// Parses one JSON document, refusing duplicate keys, fractions (the shape holds none), numbers
// out of range, NUL bytes and anything but whitespace after the document; on failure `error`
// says where.
bool parseJson(const std::string& text, nlohmann::json& doc, std::string& error);

// Whether two states print the same document (stateToJson), found without printing them.
bool sameDocument(const State& a, const State& b);

// The first place where two documents differ ("ports[1].slots.Protocol"), or an empty text.
std::string firstDifference(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

}  // namespace tk880::cli
