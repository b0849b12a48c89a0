// The worker runner: one job at a time, questions and progress on the UI thread, cancels that
// wake every wait, and results that never arrive late. The test thread plays the UI thread.

#include "link/JobKeeper.h"
#include "link/RunnerPrompter.h"
#include "link/WorkerRunner.h"

#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace tk880::link {
namespace {

using namespace std::chrono_literals;

// The UI thread's queue: the worker posts, the test thread runs what was posted.
class UiLoop {
public:
    Post post()
    {
        return [this](std::function<void()> f) {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(f));
            ready_.notify_all();
        };
    }
    // Runs posted calls until `done` holds; false when `limit` passed first.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            std::function<void()> f;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!ready_.wait_until(lock, end, [this] { return !queue_.empty(); }))
                    return done();
                f = std::move(queue_.front());
                queue_.pop_front();
            }
            f();
        }
        return true;
    }
    // Runs whatever arrives during `span`, for results that must not come.
    void runFor(std::chrono::milliseconds span)
    {
        runUntil([] { return false; }, span);
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

// A gate the job waits at until the test opens it; bounded, so a lost wake fails the test
// instead of hanging it.
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool wait(std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

struct Fixture : ::testing::Test {
    UiLoop loop;
};

using WorkerRunnerTest = Fixture;

TEST_F(WorkerRunnerTest, ProgressThenResultArriveOnTheUiThreadInOrder)
{
    WorkerRunner runner(loop.post());
    const std::thread::id ui = std::this_thread::get_id();
    std::vector<int> seen;
    bool onUi = true;
    std::optional<int> result;
    ASSERT_TRUE(runner.start<int>(
        [&] {
            for (int i = 1; i <= 3; ++i)
                runner.post([&, i] {
                    onUi = onUi && std::this_thread::get_id() == ui;
                    seen.push_back(i);
                });
            return 42;
        },
        [&](int r) {
            onUi = onUi && std::this_thread::get_id() == ui;
            result = r;
        }));
    EXPECT_TRUE(runner.busy());
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 42);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(onUi);
    EXPECT_FALSE(runner.busy());
}

TEST_F(WorkerRunnerTest, AStartWhileRunningIsRefusedAndTheFirstJobGoesOn)
{
    WorkerRunner runner(loop.post());
    Gate gate;
    std::vector<int> results;
    ASSERT_TRUE(
        runner.start<int>([&] { return gate.wait() ? 1 : -1; }, [&](int r) { results.push_back(r); }));
    bool secondRan = false;
    EXPECT_FALSE(runner.start<int>(
        [&] {
            secondRan = true;
            return 2;
        },
        [&](int r) { results.push_back(r); }));
    gate.open();
    ASSERT_TRUE(loop.runUntil([&] { return !runner.busy(); }));
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_FALSE(secondRan);

    // Once the first has delivered, the next one starts, also from inside a result.
    ASSERT_TRUE(runner.start<int>([] { return 3; },
                                  [&](int r) {
                                      results.push_back(r);
                                      EXPECT_TRUE(runner.start<int>([] { return 4; },
                                                                    [&](int r2) { results.push_back(r2); }));
                                  }));
    ASSERT_TRUE(loop.runUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results, (std::vector<int>{1, 3, 4}));
}

TEST_F(WorkerRunnerTest, QuestionsAreAnsweredOnTheUiThread)
{
    WorkerRunner runner(loop.post());
    test::ScriptedPrompter ui({true, false});
    RunnerPrompter prompter(runner, ui);
    std::optional<std::vector<bool>> answers;
    ASSERT_TRUE(runner.start<std::vector<bool>>(
        [&] {
            prompter.inform("a", {}, PromptIcon::None);
            return std::vector<bool>{prompter.askYesNo("b", {}, PromptIcon::Question),
                                     prompter.askOkCancel("c", {}, PromptIcon::Question)};
        },
        [&](std::vector<bool> r) { answers = r; }));
    ASSERT_TRUE(loop.runUntil([&] { return answers.has_value(); }));
    EXPECT_EQ(*answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(ui.shown, (std::vector<std::string>{"a", "b", "c"}));
}

// A question whose Yes sends or discards keeps its default No on the way to the UI thread.
TEST_F(WorkerRunnerTest, ConfirmQuestionsKeepTheirDefaultNo)
{
    WorkerRunner runner(loop.post());
    test::ScriptedPrompter ui({true, false});
    RunnerPrompter prompter(runner, ui);
    std::optional<std::vector<bool>> answers;
    ASSERT_TRUE(runner.start<std::vector<bool>>(
        [&] {
            return std::vector<bool>{prompter.confirmYesNo("send?", {}, PromptIcon::Question),
                                     prompter.confirmOkCancel("restart?", {}, PromptIcon::Question)};
        },
        [&](std::vector<bool> r) { answers = r; }));
    ASSERT_TRUE(loop.runUntil([&] { return answers.has_value(); }));
    EXPECT_EQ(*answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(ui.defaultNo, (std::vector<std::string>{"send?", "restart?"}));
}

TEST_F(WorkerRunnerTest, ACancelDuringAQuestionEndsTheWaitAndTheQuestionIsNeverPut)
{
    WorkerRunner runner(loop.post());
    test::ScriptedPrompter ui({true});
    RunnerPrompter prompter(runner, ui);
    std::promise<bool> answered;
    bool delivered = false;
    ASSERT_TRUE(runner.start<bool>(
        [&] {
            const bool yes = prompter.askYesNo("go?", {}, PromptIcon::Question);
            answered.set_value(yes);
            return yes;
        },
        [&](bool) { delivered = true; }));
    // The question is queued on the UI thread but not yet run: the user has not answered.
    std::future<bool> answer = answered.get_future();
    EXPECT_EQ(answer.wait_for(50ms), std::future_status::timeout);
    runner.cancel();
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(answer.get());
    loop.runFor(100ms);  // the queued question and the job's end come round now
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(delivered);
}

TEST_F(WorkerRunnerTest, ACancelWakesTheClockAndWhatTheJobBlocksIn)
{
    WorkerRunner runner(loop.post());
    // A transport that blocks until it is shut down, as a socket does.
    Gate socket;
    runner.token().onCancel([&] { socket.open(); });
    std::promise<std::pair<bool, bool>> woke;
    bool delivered = false;
    ASSERT_TRUE(runner.start<int>(
        [&] {
            const bool slept = runner.clock().sleepFor(std::chrono::minutes(10));
            const bool shut = socket.wait(std::chrono::minutes(10));
            woke.set_value({slept, shut});
            return 0;
        },
        [&](int) { delivered = true; }));
    std::this_thread::sleep_for(20ms);
    const auto before = std::chrono::steady_clock::now();
    runner.cancelAndWait();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    const auto [slept, shut] = woke.get_future().get();
    EXPECT_FALSE(slept) << "a cancelled sleep says so";
    EXPECT_TRUE(shut);
    EXPECT_TRUE(*runner.token().flag());
    EXPECT_FALSE(runner.busy());
    loop.runFor(50ms);
    EXPECT_FALSE(delivered);
    // A cancelled runner takes no further job; a waker given now runs at once.
    EXPECT_FALSE(runner.start<int>([] { return 1; }, [](int) {}));
    bool late = false;
    runner.token().onCancel([&] { late = true; });
    EXPECT_TRUE(late);
}

TEST_F(WorkerRunnerTest, ALateResultAfterACancelIsDroppedButIdleStillFollows)
{
    WorkerRunner runner(loop.post());
    Gate gate;
    bool delivered = false;
    bool progressed = false;
    ASSERT_TRUE(runner.start<int>(
        [&] {
            // A job that does not look at the token: it ends when the gate opens.
            gate.wait();
            runner.post([&] { progressed = true; });
            return 7;
        },
        [&](int) { delivered = true; }));
    runner.cancel();
    bool idle = false;
    runner.whenIdle([&] { idle = true; });
    EXPECT_TRUE(runner.busy()) << "busy until the job's end has come back";
    gate.open();
    ASSERT_TRUE(loop.runUntil([&] { return idle; }));
    loop.runFor(50ms);
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(progressed);
    EXPECT_FALSE(runner.busy());
}

TEST_F(WorkerRunnerTest, AWindowClosedMidJobEndsItAndNothingArrivesAfterwards)
{
    test::ScriptedPrompter ui({true});
    bool delivered = false;
    std::promise<bool> asked;
    {
        WorkerRunner runner(loop.post());
        RunnerPrompter prompter(runner, ui);
        ASSERT_TRUE(runner.start<int>(
            [&] {
                runner.post([&] { delivered = true; });
                asked.set_value(prompter.askOkCancel("restart?", {}, PromptIcon::Question));
                runner.clock().sleepFor(std::chrono::minutes(10));
                return 0;
            },
            [&](int) { delivered = true; }));
        ASSERT_EQ(asked.get_future().wait_for(50ms), std::future_status::timeout);
        // The window goes while its job waits for the user.
    }
    loop.runFor(100ms);  // posts queued before the close find the runner gone
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(WorkerRunnerTest, DroppedResultsLetTheJobFinishItsGoodbye)
{
    WorkerRunner runner(loop.post());
    Gate stop;
    std::atomic<bool> goodbye{false};
    bool shown = false;
    ASSERT_TRUE(runner.start<int>(
        [&] {
            stop.wait();
            runner.post([&] { shown = true; });
            goodbye = runner.clock().sleepFor(10ms);  // not cancelled: the pause is kept
            return 0;
        },
        [&](int) { shown = true; }));
    runner.dropResults();
    stop.open();
    bool idle = false;
    runner.whenIdle([&] { idle = true; });
    ASSERT_TRUE(loop.runUntil([&] { return idle; }));
    EXPECT_TRUE(goodbye);
    EXPECT_FALSE(shown);
}

TEST_F(WorkerRunnerTest, TheKeeperHoldsARunnerUntilItsJobEndsAndWaitsForTheRestAtTheEnd)
{
    Gate first;
    Gate second;
    std::atomic<int> finished{0};
    std::thread late;
    {
        JobKeeper keeper(loop.post());
        for (Gate* gate : {&first, &second}) {
            auto runner = std::make_unique<WorkerRunner>(loop.post());
            ASSERT_TRUE(runner->start<int>(
                [gate, &finished] {
                    gate->wait();
                    ++finished;
                    return 0;
                },
                [](int) { ADD_FAILURE() << "a kept job delivers nothing"; }));
            keeper.keep(std::move(runner));
        }
        EXPECT_EQ(keeper.kept(), 2u);
        first.open();
        ASSERT_TRUE(loop.runUntil([&] { return keeper.kept() == 1; }));
        EXPECT_EQ(finished.load(), 1);
        // The run ends while the second job is still on its way out: the keeper waits for it.
        late = std::thread([&] {
            std::this_thread::sleep_for(30ms);
            second.open();
        });
    }
    late.join();
    EXPECT_EQ(finished.load(), 2);
    loop.runFor(50ms);  // the removal posted by the last job finds the keeper gone
}

}  // namespace
}  // namespace tk880::link
