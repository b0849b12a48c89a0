#pragma once
// Runs one link job at a time on a worker thread for a window that must stay responsive: the
// job reports progress, asks the user, and returns a result, and each of these reaches the
// user-interface thread through `Post`. The window that owns the runner calls everything but
// post() and ask() on that thread; the job calls post() and ask().
//
// Cancelling wakes every wait of the job (its clock, and whatever was given to
// token().onCancel(), such as the job's sockets) and drops what it still sends back: a late
// result after a cancel is never delivered. A cancelled runner takes no further job.

#include "CancelToken.h"

#include "model/Clock.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tk880::link {

// Runs a function later on the user-interface thread. It is called from the worker.
using Post = std::function<void(std::function<void()>)>;

class WorkerRunner {
public:
    explicit WorkerRunner(Post toUi);
    // Cancels a running job and waits for its thread, which the cancel ends.
    ~WorkerRunner();
    WorkerRunner(const WorkerRunner&) = delete;
    WorkerRunner& operator=(const WorkerRunner&) = delete;

    CancelToken& token() { return token_; }
    // The job's time: a cancel ends its sleeps at once.
    Clock& clock() { return clock_; }

    // Starts `job` on the worker; `done` gets its result on the UI thread. False, and nothing
    // runs, while another job is busy or once the runner was cancelled.
    template <typename Result> bool start(std::function<Result()> job, std::function<void(Result)> done)
    {
        return launch([job = std::move(job), done = std::move(done)]() mutable -> std::function<void()> {
            auto result = std::make_shared<Result>(job());
            return [done = std::move(done), result] { done(std::move(*result)); };
        });
    }
    // From the start of a job until its end has reached the UI thread (or was waited for).
    bool busy() const { return ui_->busy; }

    // From the job: `f` runs on the UI thread, unless results are dropped by then.
    void post(std::function<void()> f);
    // From the job: `f` runs on the UI thread and the job waits for its answer. False, without
    // asking, once cancelled or dropped; a cancel during the question ends the wait at once.
    bool ask(std::function<bool()> f);

    // Ends the job's waits and drops its progress, its questions and its result.
    void cancel();
    void cancelAndWait();
    // The job goes on (a closing monitor still says goodbye) but nothing reaches the UI.
    void dropResults();
    // Runs `f` on the UI thread once the running job has ended, whether or not its result was
    // dropped; at once when no job is busy.
    void whenIdle(std::function<void()> f);
    // Waits for the job's thread without cancelling it; the job must be on its way out.
    void join();

private:
    // UI-thread state; posted calls hold it so that they find out when the runner is gone.
    struct UiSide {
        bool alive = true;
        bool dropped = false;
        bool busy = false;
        unsigned job = 0;
        std::function<void()> idle;
    };

    // `body` runs on the worker and returns what delivers its result on the UI thread.
    bool launch(std::function<std::function<void()>()> body);
    void ended();

    Post toUi_;
    std::shared_ptr<UiSide> ui_ = std::make_shared<UiSide>();
    CancelToken token_;
    SteadyClock clock_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::thread worker_;
};

}  // namespace tk880::link
