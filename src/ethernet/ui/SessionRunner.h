#pragma once
// Runs one link session at a time on a worker thread and hands its result back to the UI
// thread. The worker gets copies of what it reads and returns a result; prompts it raises are
// answered on the UI thread. Cancelling (or destroying the runner) ends every wait at once.

#include "ethernet/PosixNetwork.h"

#include "model/Prompter.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tk880 {

class SessionRunner : public QObject {
    Q_OBJECT

public:
    explicit SessionRunner(QObject* parent = nullptr);
    // Cancels a running job and waits for its thread, which the cancel ends at once.
    ~SessionRunner() override;

    // The sockets and time of the jobs. Created with the runner, cancelled with it.
    Network& network() { return *network_; }
    Clock& clock() { return *clock_; }

    // Starts `job` on the worker; `done` gets its result on the UI thread. One job at a time.
    template <typename Result>
    void run(std::function<Result()> job, std::function<void(Result)> done)
    {
        start([this, job = std::move(job), done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(job());
            post([done, result] { done(std::move(*result)); });
        });
    }
    bool busy() const { return busy_; }

    // From the worker: runs `f` on the UI thread later.
    void post(std::function<void()> f);
    // From the worker: runs `f` on the UI thread and waits for its answer; false when the
    // runner was cancelled meanwhile.
    bool ask(std::function<bool()> f);

    // Ends every wait of the job: sockets shut down, sleeps woken. Its result is dropped.
    void cancel();
    // Cancels and waits for the worker, which the cancel ends at once.
    void cancelAndWait();
    // Monitor close: receives end at once but sends still go, so the job can say goodbye; when it
    // has ended the runner deletes itself.
    void interruptAndDeleteWhenDone();
    bool cancelled() const;

Q_SIGNALS:
    void finished();

private:
    void start(std::function<void()> body);

    std::unique_ptr<PosixNetwork> network_;
    std::unique_ptr<SteadyClock> clock_;
    std::thread worker_;
    bool busy_ = false;
    unsigned job_ = 0;  // UI thread only
    bool deleteWhenDone_ = false;
    bool dropResults_ = false;  // UI thread only
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool cancelled_ = false;
};

// A prompter for the worker: each question is put to `ui` on the UI thread; a cancelled runner
// answers No / Cancel.
class RunnerPrompter : public Prompter {
public:
    RunnerPrompter(SessionRunner& runner, Prompter& ui) : runner_(runner), ui_(ui) {}
    void inform(const std::string& text, const std::string& caption, PromptIcon icon) override;
    bool askYesNo(const std::string& text, const std::string& caption, PromptIcon icon) override;
    bool askOkCancel(const std::string& text, const std::string& caption, PromptIcon icon) override;
    bool confirmYesNo(const std::string& text, const std::string& caption, PromptIcon icon) override;
    bool confirmOkCancel(const std::string& text, const std::string& caption, PromptIcon icon) override;

private:
    SessionRunner& runner_;
    Prompter& ui_;
};

}  // namespace tk880
