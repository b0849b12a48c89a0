#pragma once
// How a serial download or upload shows its way: the two status texts, the names of its steps
// and the done mark of each. The dialogs show them; the CLI prints the marks.

#include <string>
#include <vector>

namespace tk880::serial {

class SerialProgress {
public:
    virtual ~SerialProgress() = default;
    virtual void setStatus(const std::string& a, const std::string& b) = 0;
    // Hides the seven done marks.
    virtual void hideMarks() = 0;
    // Names the steps: three step lines, or the four subnet lines when `subnets` is set.
    virtual void nameSteps(const std::vector<std::string>& texts, bool subnets) = 0;
    // Marks step `index` (0-based) of the named path done.
    virtual void markDone(int index) = 0;
    // A failed upload hides the lines of the path it was on.
    virtual void hideLines(bool subnets) = 0;
};

// A progress nobody watches.
class NoProgress : public SerialProgress {
public:
    void setStatus(const std::string&, const std::string&) override {}
    void hideMarks() override {}
    void nameSteps(const std::vector<std::string>&, bool) override {}
    void markDone(int) override {}
    void hideLines(bool) override {}
};

// How a sequence ended. `message` is the text to show (nothing for Done and Stopped).
struct SerialOutcome {
    enum class Kind {
        Done,
        Failed,    // a timeout or a refused reply; `message` says which step
        Mismatch,  // the gateway is of another type: the download closes the port
        Stopped,   // asked to stop between two exchanges
    };
    Kind kind = Kind::Done;
    std::string message;

    bool done() const { return kind == Kind::Done; }
};

}  // namespace tk880::serial
