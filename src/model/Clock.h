#pragma once
// Time as the link sessions see it. Every pause, timeout and poll of a session goes through a
// Clock, so tests run the 50/300/1000 ms rules instantly and exactly on a FakeClock, and a dialog
// can end a session's wait at once by cancelling its SteadyClock.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tk880 {

class Clock {
public:
    using Ms = std::chrono::milliseconds;

    virtual ~Clock() = default;
    // Monotonic time from an arbitrary origin.
    virtual Ms now() const = 0;
    // Waits `duration`; false when the wait was cancelled, and then the session ends at once.
    virtual bool sleepFor(Ms duration) = 0;
    // True once cancel() was called; a session checks it between steps.
    virtual bool cancelled() const = 0;
};

// The real clock. cancel() may be called from any thread: it wakes a sleeping sleepFor and makes
// every later one return false at once.
class SteadyClock : public Clock {
public:
    Ms now() const override;
    bool sleepFor(Ms duration) override;
    bool cancelled() const override;
    void cancel();

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
};

// Time that moves only when the code under test sleeps (or the test advances it).
class FakeClock : public Clock {
public:
    Ms now() const override { return now_; }
    bool sleepFor(Ms duration) override
    {
        if (cancelled_)
            return false;
        now_ += duration;
        return true;
    }
    bool cancelled() const override { return cancelled_; }
    void advance(Ms duration) { now_ += duration; }
    void cancel() { cancelled_ = true; }

private:
    Ms now_{0};
    bool cancelled_ = false;
};

}  // namespace tk880
