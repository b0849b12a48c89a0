#pragma once
// What to try next when a link fails, read from the session's frame log: one line in the
// program's Chinese that goes under the message the failure already shows.

#include "FrameLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tk880::link {

struct SearchedSubnet {
    std::string interfaceName;
    uint32_t address = 0;
    uint32_t broadcast = 0;
};

// What the session knew that the frames do not say.
struct HintContext {
    uint16_t localPort = 0;  // the search's local port, as bound
    bool firewallActive = false;
    std::vector<SearchedSubnet> subnets;  // every interface the search broadcast on
    int deviceType = -1;                  // serial: the mode of the run (-1: not serial)
    int lineBaud = 0;
    int64_t nowUs = -1;  // for the age of the last datagram
};

// The hint for the session's failure, or nothing when the log shows none it can explain.
std::optional<std::string> linkHint(const SessionLog& session, const HintContext& context);

// What an error reply's E1 means for the request it answers.
std::string errorReplyMeaning(uint8_t requestCode, uint8_t e1, uint8_t e2);

}  // namespace tk880::link
