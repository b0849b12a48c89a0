#include "JobKeeper.h"

namespace tk880::link {

JobKeeper::~JobKeeper()
{
    *alive_ = false;
    for (auto& runner : kept_)
        runner->join();
}

void JobKeeper::keep(std::unique_ptr<WorkerRunner> runner)
{
    WorkerRunner* raw = runner.get();
    raw->dropResults();
    kept_.push_back(std::move(runner));
    // Released a turn later, not from inside the runner's own call.
    raw->whenIdle([this, raw, alive = alive_] {
        toUi_([this, raw, alive] {
            if (*alive)
                kept_.remove_if([raw](const std::unique_ptr<WorkerRunner>& r) { return r.get() == raw; });
        });
    });
}

}  // namespace tk880::link
