#pragma once
// Runs one serial sequence on a worker thread. The worker gets only what it was handed (its
// copies, the line, the clock); its progress and its result come back to the user-interface
// thread as queued calls, so nothing is shared while it runs.

#include "serial/SerialProgress.h"

#include "model/Clock.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace tk880::serial {

class SessionRunner : public QObject {
    Q_OBJECT

public:
    explicit SessionRunner(QObject* parent = nullptr) : QObject(parent) {}
    ~SessionRunner() override;

    bool running() const { return thread_.joinable(); }
    // Asks the sequence to end after the exchange under way.
    void requestStop() { stop_ = true; }
    const std::atomic<bool>* stopFlag() const { return &stop_; }
    Clock& clock() { return clock_; }

    // `work` runs on the worker, `done` later on this object's thread with the result.
    template <typename Result>
    void start(std::function<Result()> work, std::function<void(Result)> done)
    {
        stop_ = false;
        thread_ = std::thread([this, work = std::move(work), done = std::move(done)] {
            auto result = std::make_shared<Result>(work());
            QMetaObject::invokeMethod(
                this, [this, done, result] {
                    finish();
                    done(std::move(*result));
                },
                Qt::QueuedConnection);
        });
    }

private:
    void finish();

    std::thread thread_;
    std::atomic<bool> stop_{false};
    SteadyClock clock_;
};

// Forwards a worker's progress to a progress shown on the user-interface thread.
class QueuedProgress : public SerialProgress {
public:
    QueuedProgress(QObject* receiver, SerialProgress& shown) : receiver_(receiver), shown_(shown) {}

    void setStatus(const std::string& a, const std::string& b) override
    {
        post([a, b](SerialProgress& p) { p.setStatus(a, b); });
    }
    void hideMarks() override { post([](SerialProgress& p) { p.hideMarks(); }); }
    void nameSteps(const std::vector<std::string>& texts, bool subnets) override
    {
        post([texts, subnets](SerialProgress& p) { p.nameSteps(texts, subnets); });
    }
    void markDone(int index) override { post([index](SerialProgress& p) { p.markDone(index); }); }
    void hideLines(bool subnets) override { post([subnets](SerialProgress& p) { p.hideLines(subnets); }); }

private:
    void post(std::function<void(SerialProgress&)> call)
    {
        SerialProgress* shown = &shown_;
        QMetaObject::invokeMethod(receiver_, [shown, call] { call(*shown); }, Qt::QueuedConnection);
    }

    QObject* receiver_;
    SerialProgress& shown_;
};

}  // namespace tk880::serial
