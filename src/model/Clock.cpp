/*
 * Implements the real clock on std::steady_clock and a condition variable, with one mutex guarding
 * the cancelled flag.
 */
#include "Clock.h"

namespace tk880 {

Clock::Ms SteadyClock::now() const
{
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SteadyClock::sleepFor(Ms duration)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate absorbs spurious wake-ups and sees a cancel made before the wait began.
    return !wake_.wait_for(lock, duration, [this] { return cancelled_; });
}

bool SteadyClock::cancelled() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

void SteadyClock::cancel()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
}

}  // namespace tk880
