/*
 * Runs a job's body on a worker thread and brings what is meant for the UI thread there as queued
 * calls on this object. post() returns at once, while ask() blocks the worker on answered_ until
 * the UI thread replies or cancel() wakes it. The mutex guards cancelled_ and the answers; busy_,
 * job_ and dropResults_ belong to the UI thread. Cancelling is final, as nothing resets its flags.
 */
#include "SessionRunner.h"

#include <QMetaObject>

namespace tk880 {

SessionRunner::SessionRunner(QObject* parent)
    : QObject(parent), network_(std::make_unique<PosixNetwork>()), clock_(std::make_unique<SteadyClock>())
{
}

SessionRunner::~SessionRunner()
{
    // A std::thread destroyed while joinable terminates the program, and the worker uses this
    // object, so it must end first.
    cancel();
    if (worker_.joinable())
        worker_.join();
}

void SessionRunner::start(std::function<void()> body)
{
    if (worker_.joinable())
        worker_.join();  // the last job has posted its result: its thread is ending
    busy_ = true;
    // If job 1's result handler starts job 2, job_ is 2 when job 1's completion call arrives, so
    // that call leaves busy_ set.
    const unsigned job = ++job_;
    worker_ = std::thread([this, job, body = std::move(body)] {
        body();
        QMetaObject::invokeMethod(this, [this, job] {
            // A job started from the last one's result is busy in its own right.
            if (job != job_)
                return;
            busy_ = false;
            Q_EMIT finished();
            if (deleteWhenDone_)
                deleteLater();
        }, Qt::QueuedConnection);
    });
}

void SessionRunner::post(std::function<void()> f)
{
    // Dropped on arrival once the runner was cancelled or left by its dialog.
    QMetaObject::invokeMethod(this, [this, f = std::move(f)] {
        if (!dropResults_)
            f();
    }, Qt::QueuedConnection);
}

bool SessionRunner::ask(std::function<bool()> f)
{
    struct Answer {
        bool done = false;
        bool value = false;
    };
    // Shared, because after a cancel the worker may return while the queued question still has to
    // write its answer.
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        this,
        [this, f = std::move(f), answer] {
            // f runs without the mutex, since a cancel() during an open prompt needs that lock.
            const bool value = cancelled() ? false : f();
            std::lock_guard<std::mutex> lock(mutex_);
            answer->value = value;
            answer->done = true;
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex_);
    answered_.wait(lock, [&] { return answer->done || cancelled_; });
    return answer->done && answer->value;
}

void SessionRunner::cancel()
{
    dropResults_ = true;
    {
        // Set under the lock, so a worker between testing its condition and falling asleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        answered_.notify_all();
    }
    network_->cancel();
    clock_->cancel();
}

void SessionRunner::cancelAndWait()
{
    cancel();
    if (worker_.joinable())
        worker_.join();
    busy_ = false;
}

void SessionRunner::interruptAndDeleteWhenDone()
{
    // Leaves cancelled_ alone, so the job can still ask. A busy runner is deleted by the
    // completion call in start().
    deleteWhenDone_ = true;
    dropResults_ = true;
    network_->interruptReceives();
    if (!busy_)
        deleteLater();
}

bool SessionRunner::cancelled() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

void RunnerPrompter::inform(const std::string& text, const std::string& caption, PromptIcon icon)
{
    // Waits until ui_.inform() has returned; the answer true goes unused.
    runner_.ask([this, text, caption, icon] {
        ui_.inform(text, caption, icon);
        return true;
    });
}

bool RunnerPrompter::askYesNo(const std::string& text, const std::string& caption, PromptIcon icon)
{
    return runner_.ask([this, text, caption, icon] { return ui_.askYesNo(text, caption, icon); });
}

bool RunnerPrompter::askOkCancel(const std::string& text, const std::string& caption, PromptIcon icon)
{
    return runner_.ask([this, text, caption, icon] { return ui_.askOkCancel(text, caption, icon); });
}

bool RunnerPrompter::confirmYesNo(const std::string& text, const std::string& caption, PromptIcon icon)
{
    return runner_.ask([this, text, caption, icon] { return ui_.confirmYesNo(text, caption, icon); });
}

bool RunnerPrompter::confirmOkCancel(const std::string& text, const std::string& caption, PromptIcon icon)
{
    return runner_.ask([this, text, caption, icon] { return ui_.confirmOkCancel(text, caption, icon); });
}

}  // namespace tk880
