#pragma once
// What runs before an Ethernet download opens its connection: completeness of nodes and
// commands, the two conflict questions, the byte counts and the memory-map range.

#include <string>

namespace tk880 {

class Prompter;
struct State;

// Go, or stop with the text that stopped it. A stopping message has already been shown through
// the prompter; for a question answered No, `message` is that question.
struct DownloadVerdict {
    bool go = true;
    std::string message;
};

// Runs the checks in order and stops at the first that fails. Changes nothing in the store
// except the ByteCount of port 0's commands, which it recomputes once the questions are past.
DownloadVerdict runDownloadChecks(State& state, Prompter& prompter);

}  // namespace tk880
