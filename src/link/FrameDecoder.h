#pragma once
// What a recorded frame means: its code by name and its fields, read from the bytes alone with
// the protocols' constants and the command record's field table. Never reads past the bytes
// given; a frame too short for a field lists the fields it has.

#include "FrameLog.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tk880::link {

struct DecodedFrame {
    std::string name;  // "Search", "WriteCommand", "error reply to WriteCommand", ...
    std::vector<std::pair<std::string, std::string>> fields;
    std::optional<bool> checksumOk;  // serial frames only

    std::string field(const std::string& key) const;
    // "name key=value key=value ..."
    std::string summary() const;
};

DecodedFrame decodeFrame(LinkKind link, Direction direction, const uint8_t* data, size_t size);

// The code a frame carries: the header's on Ethernet, the first byte on the serial line.
std::optional<uint32_t> frameCode(LinkKind link, const uint8_t* data, size_t size);

// What the bytes alone say is wrong with a received frame: Short when they end before the
// header or the length they declare, BadChecksum for a serial frame whose sum is off, Ok
// otherwise. Codes and timing are judged by the recorders, which know the request.
Verdict judgeBytes(LinkKind link, const uint8_t* data, size_t size);

// The model name of a search answer's model code; nullptr for an unknown code.
const char* modelOfSearchCode(uint32_t code);

// "12 34 AB", at most `limit` bytes and "..." after.
std::string hexText(const uint8_t* data, size_t size, size_t limit = 64);

// One line per frame as the trace, the view's text copy and `tk880-cli log` print it: time
// since the session's start, link, direction, peer, summary and verdict.
std::string frameLine(const SessionLog& session, const FrameEntry& e);
std::string verdictText(const FrameEntry& e);
std::string countersText(const SessionCounters& c);

}  // namespace tk880::link
