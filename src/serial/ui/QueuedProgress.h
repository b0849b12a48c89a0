/*
 * Each call a worker makes is packed, with copies of its arguments, into a closure that is posted
 * through the runner and replayed on the shown progress. The caller's strings and vectors may
 * therefore change or go as soon as the call returns.
 */
#pragma once
// Forwards a worker's progress to the progress shown on the user-interface thread.

#include "serial/SerialProgress.h"

#include "link/WorkerRunner.h"

namespace tk880::serial {

class QueuedProgress : public SerialProgress {
public:
    QueuedProgress(link::WorkerRunner& runner, SerialProgress& shown) : runner_(runner), shown_(shown) {}

    void setStatus(const std::string& a, const std::string& b) override
    {
        post([a, b](SerialProgress& p) { p.setStatus(a, b); });
    }
    void hideMarks() override
    {
        post([](SerialProgress& p) { p.hideMarks(); });
    }
    void nameSteps(const std::vector<std::string>& texts, bool subnets) override
    {
        post([texts, subnets](SerialProgress& p) { p.nameSteps(texts, subnets); });
    }
    void markDone(int index) override
    {
        post([index](SerialProgress& p) { p.markDone(index); });
    }
    void hideLines(bool subnets) override
    {
        post([subnets](SerialProgress& p) { p.hideLines(subnets); });
    }

private:
    void post(std::function<void(SerialProgress&)> call)
    {
        // The closure holds this pointer and not the forwarder, so the shown progress must outlive
        // the calls still queued.
        SerialProgress* shown = &shown_;
        runner_.post([shown, call = std::move(call)] { call(*shown); });
    }

    link::WorkerRunner& runner_;
    SerialProgress& shown_;
};

}  // namespace tk880::serial
