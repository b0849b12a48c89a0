#pragma once
// What a download decides before it sends, as findings: stops and questions in the order the user
// meets them. The queries read the state only; the askers below put the findings to the user, and
// the byte-count rewrite that the range check measures with is a step of its own that the caller
// makes (the program as an undo step, through the one change door).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tk880 {

class Prompter;
struct CommandEntry;
class ConfigStore;
struct State;

struct DownloadFinding {
    enum class Kind {
        Stop,      // the download stops; `message` is shown (a stop may have no text of its own)
        Question,  // the download goes on only when `message` is answered Yes
    };
    Kind kind = Kind::Stop;
    std::string message;
};

// The findings before and after the byte counts of port 0 are rewritten: the range check
// measures the map with the rewritten counts.
struct DownloadFindings {
    std::vector<DownloadFinding> beforeCounts;
    std::vector<DownloadFinding> afterCounts;
};

// A ByteCount text a download stores for one command of port 0 (0-based index).
struct ByteCountChange {
    int command = 0;
    std::string byteCount;
};

// Keeps sums of converted texts far from overflow.
int64_t boundedNumber(int64_t v);
// Where a command's mapping ends as the downloads measure it: its address plus `byteCount`.
int64_t mappingEnd(const CommandEntry& command, int64_t byteCount);

// The counts of port 0 that differ from what a download stores (the download rule per function
// code; a command without one keeps its text).
std::vector<ByteCountChange> downloadByteCountChanges(const ConfigStore& store);
void applyByteCountChanges(ConfigStore& store, const std::vector<ByteCountChange>& changes);

// The Ethernet download: completeness, the two conflict questions; then the range.
DownloadFindings ethernetDownloadFindings(const State& state);
// The serial download when its dialog opens: completeness with its details; then the range.
// Every stop is followed by the incomplete-configuration message (serial::kIncompleteMessage).
DownloadFindings serialOpeningFindings(const State& state);
// The serial download when "下载" is pressed: equal Profibus sizes, node addresses, the conflict.
std::vector<DownloadFinding> serialStartFindings(const State& state);

extern const char* const kConflictQuestion;
extern const char* const kDownloadAnywayQuestion;

// Go, or stop with the text that stopped it. A stopping message has already been shown through
// the prompter; for a question answered No, `message` is that question.
struct DownloadVerdict {
    bool go = true;
    std::string message;
};

// Shows the first stop, or asks each question (No as the default answer) until one is answered No.
DownloadVerdict askFindings(const std::vector<DownloadFinding>& findings, Prompter& prompter);

// How a download stores the rewritten byte counts; by default straight into the store.
using ByteCountStep = std::function<void(State&, const std::vector<ByteCountChange>&)>;

// The Ethernet download's own checks, asked in order, with the byte counts rewritten once the
// questions are past (also when the range check then stops).
DownloadVerdict runDownloadChecks(State& state, Prompter& prompter, const ByteCountStep& step = {});

// What `check` still finds once a download's own checks passed (the memory conflicts left out
// when the conflict question was already answered): each entry names its item, and the user is
// asked "仍要下载吗?" with No as the default. True when nothing remains or the answer is Yes.
bool askRemainingProblems(const State& state, Prompter& prompter, const std::string& firmware = {});
// The same list as one text per entry, as the question shows it.
std::vector<std::string> remainingProblemLines(const State& state, const std::string& firmware = {});

}  // namespace tk880

namespace tk880::serial {

// Shown when the configuration is incomplete, also after each detail message.
extern const char* const kIncompleteMessage;

// The check when the download dialog opens, with the byte counts of port 0 rewritten before the
// range is measured. Shows the detail and range messages; the caller shows kIncompleteMessage
// when it fails.
bool downloadIsComplete(State& state, Prompter& prompter, const ByteCountStep& step = {});

// The checks before the frames: equal Profibus sizes, node addresses, the conflict question.
// False when one stopped the download (its message, if any, has been shown).
bool downloadMayStart(const State& state, Prompter& prompter);

}  // namespace tk880::serial
