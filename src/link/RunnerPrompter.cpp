/*
 * The worker hands each prompt to runner_.ask() as a function and blocks until the window's
 * prompter has answered or the runner is cancelled; the answer comes back as ask()'s bool, which
 * is false after a cancel.
 */
#include "RunnerPrompter.h"

namespace tk880::link {

void RunnerPrompter::inform(const std::string& text, const std::string& caption, PromptIcon icon)
{
    // The strings are captured by value because a cancel ends the wait while the posted function
    // may still be using them.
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

}  // namespace tk880::link
