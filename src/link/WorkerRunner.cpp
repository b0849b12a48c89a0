#include "WorkerRunner.h"

namespace tk880::link {

WorkerRunner::WorkerRunner(Post toUi) : toUi_(std::move(toUi))
{
    token_.onCancel([this] { clock_.cancel(); });
    token_.onCancel([this] {
        // Under the lock, so a job that is about to wait for an answer sees the flag first.
        std::lock_guard<std::mutex> lock(mutex_);
        answered_.notify_all();
    });
}

WorkerRunner::~WorkerRunner()
{
    ui_->alive = false;
    token_.cancel();
    if (worker_.joinable())
        worker_.join();
}

bool WorkerRunner::launch(std::function<std::function<void()>()> body)
{
    if (ui_->busy || token_.cancelled())
        return false;
    // The last job has delivered its end, which was the last thing its thread did.
    if (worker_.joinable())
        worker_.join();
    ui_->busy = true;
    const unsigned job = ++ui_->job;
    worker_ = std::thread([this, job, ui = ui_, body = std::move(body)] {
        std::function<void()> deliver = body();
        toUi_([ui, job, deliver = std::move(deliver)] {
            // A runner that is gone, or a job that was waited for, has nothing to deliver.
            if (!ui->alive || ui->job != job || !ui->busy)
                return;
            ui->busy = false;
            if (!ui->dropped)
                deliver();
            // The result may have started the next job: that one is busy in its own right.
            if (!ui->busy && ui->idle) {
                auto idle = std::move(ui->idle);
                ui->idle = nullptr;
                idle();
            }
        });
    });
    return true;
}

void WorkerRunner::post(std::function<void()> f)
{
    toUi_([ui = ui_, f = std::move(f)] {
        if (ui->alive && !ui->dropped)
            f();
    });
}

bool WorkerRunner::ask(std::function<bool()> f)
{
    struct Answer {
        bool done = false;
        bool value = false;
    };
    if (token_.cancelled())
        return false;
    auto answer = std::make_shared<Answer>();
    toUi_([this, ui = ui_, f = std::move(f), answer] {
        if (!ui->alive)
            return;  // the runner, its lock with it, is gone; its job has been released
        const bool value = !ui->dropped && !token_.cancelled() && f();
        std::lock_guard<std::mutex> lock(mutex_);
        answer->value = value;
        answer->done = true;
        answered_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    answered_.wait(lock, [&] { return answer->done || token_.cancelled(); });
    return answer->done && answer->value && !token_.cancelled();
}

void WorkerRunner::cancel()
{
    ui_->dropped = true;
    token_.cancel();
}

void WorkerRunner::cancelAndWait()
{
    cancel();
    join();
}

void WorkerRunner::dropResults()
{
    ui_->dropped = true;
}

void WorkerRunner::whenIdle(std::function<void()> f)
{
    if (!ui_->busy) {
        f();
        return;
    }
    ui_->idle = std::move(f);
}

void WorkerRunner::join()
{
    if (worker_.joinable())
        worker_.join();
    if (ui_->busy)
        ended();
}

void WorkerRunner::ended()
{
    // The end that the job posted finds the job no longer busy and is dropped.
    ui_->busy = false;
    if (ui_->idle) {
        auto idle = std::move(ui_->idle);
        ui_->idle = nullptr;
        idle();
    }
}

}  // namespace tk880::link
