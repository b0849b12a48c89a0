/*
 * Sets the flag and takes the wake list under one lock, so a wake registered meanwhile is neither
 * lost nor run twice, then calls them unlocked, letting them use the token.
 */
#include "CancelToken.h"

namespace tk880::link {

void CancelToken::cancel()
{
    std::vector<std::function<void()>> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (flag_.load())
            return;
        flag_ = true;
        wake.swap(wakers_);
    }
    for (auto& w : wake)
        w();
}

void CancelToken::onCancel(std::function<void()> wake)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!flag_.load()) {
            wakers_.push_back(std::move(wake));
            return;
        }
    }
    wake();
}

}  // namespace tk880::link
