#pragma once
// Cancelling a job that waits on a device. A job checks cancelled() between its steps; what it
// blocks in (a sleep, a socket, a question put to the user) is woken by the functions given to
// onCancel(), which run once, on the thread that cancels.

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace tk880::link {

class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    // From any thread; a second call does nothing.
    void cancel();
    bool cancelled() const { return flag_.load(); }
    // For sequences that take a plain stop flag.
    const std::atomic<bool>* flag() const { return &flag_; }
    // `wake` runs on cancel, or at once when the token is already cancelled.
    void onCancel(std::function<void()> wake);

private:
    std::atomic<bool> flag_{false};
    std::mutex mutex_;
    std::vector<std::function<void()>> wakers_;
};

}  // namespace tk880::link
