#pragma once
// The prompter a job uses on the worker: every text is put to the window's prompter on the
// user-interface thread while the job waits. A cancelled runner answers No / Cancel.

#include "WorkerRunner.h"

#include "model/Prompter.h"

namespace tk880::link {

class RunnerPrompter : public Prompter {
public:
    RunnerPrompter(WorkerRunner& runner, Prompter& ui) : runner_(runner), ui_(ui) {}
    void inform(const std::string& text, const std::string& caption, PromptIcon icon) override;
    bool askYesNo(const std::string& text, const std::string& caption, PromptIcon icon) override;
    bool askOkCancel(const std::string& text, const std::string& caption, PromptIcon icon) override;
    // The window's prompter keeps the default answer No / Cancel of these.
    bool confirmYesNo(const std::string& text, const std::string& caption, PromptIcon icon) override;
    bool confirmOkCancel(const std::string& text, const std::string& caption, PromptIcon icon) override;

private:
    WorkerRunner& runner_;
    Prompter& ui_;
};

}  // namespace tk880::link
