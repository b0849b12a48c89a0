#pragma once
// A SerialLine that records every request and reply frame into a session of the frame log.
// Replies are cut into frames by their length byte as they are read; the verdicts come from the
// request before them: a wrong code, a bad checksum, a reply that stopped short, bytes that
// arrived only after their exchange had given up (late), and a request that got nothing at all
// (timeout). Every call goes to the real line first, so the exchanges' timing stays as it is.

#include "SerialLine.h"

#include "link/FrameLog.h"

#include <chrono>
#include <memory>
#include <vector>

namespace tk880 {
class Clock;
}

namespace tk880::serial {

class RecordingLine : public SerialLine {
public:
    RecordingLine(SerialLine& inner, link::FrameLog& log, std::shared_ptr<link::SessionLog> session);
    ~RecordingLine() override;

    void clearErrors() override;
    bool write(const uint8_t* data, size_t size) override;
    size_t queued() override;
    size_t read(uint8_t* data, size_t size) override;

    // Judges the last request's reply; called by the destructor, or earlier by a caller that
    // reads the log while the line stays open. After a request that got nothing, `clock` and
    // `grace` let a reply that is merely late still arrive and be recorded as such; the session
    // is over by then, so its timing is not touched.
    void finish(Clock* clock = nullptr, std::chrono::milliseconds grace = std::chrono::milliseconds{0});

private:
    void closeExchange();
    void takeFrames();
    void recordReply(std::vector<uint8_t> bytes, link::Verdict verdict, int64_t at);

    SerialLine& inner_;
    link::FrameLog& log_;
    std::shared_ptr<link::SessionLog> session_;
    int64_t writeUs_ = -1;
    int limitMs_ = 0;
    uint8_t requestCode_ = 0;
    std::vector<uint8_t> lastRequest_;
    std::vector<uint8_t> reply_;
    int64_t replyStartUs_ = -1;
    bool answered_ = false;
    // Between clearErrors() and the next write the exchange drains what came too late for the
    // one before.
    bool draining_ = false;
    std::vector<uint8_t> leftover_;
    int64_t leftoverUs_ = -1;
};

}  // namespace tk880::serial
