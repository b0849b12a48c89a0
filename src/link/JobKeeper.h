#pragma once
// Jobs that outlive their window: a closing I/O monitor still pauses and sends its stop frame
// after the dialog has gone. The application owns one keeper; a window hands it its runner,
// which the keeper releases once the job has ended, and at the end of the run the keeper waits
// for whatever is still going.

#include "WorkerRunner.h"

#include <list>
#include <memory>

namespace tk880::link {

class JobKeeper {
public:
    explicit JobKeeper(Post toUi) : toUi_(std::move(toUi)) {}
    // Waits for every kept job; each has been told to end and has only its goodbye left.
    ~JobKeeper();
    JobKeeper(const JobKeeper&) = delete;
    JobKeeper& operator=(const JobKeeper&) = delete;

    // UI thread. Results of the runner are dropped from now on.
    void keep(std::unique_ptr<WorkerRunner> runner);
    size_t kept() const { return kept_.size(); }

private:
    Post toUi_;
    std::list<std::unique_ptr<WorkerRunner>> kept_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tk880::link
