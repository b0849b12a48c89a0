#pragma once
// The prompter of the tests: answers questions from a script and records every text shown, in
// order, with what kind of box showed it. A question the script does not answer fails the test,
// unless the prompter was made to answer such questions No.

#include "model/Prompter.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tk880::test {

enum class Unscripted { Fail, AnswerNo };

class ScriptedPrompter : public Prompter {
public:
    enum class Kind { Inform, YesNo, OkCancel };

    explicit ScriptedPrompter(std::deque<bool> script = {}, Unscripted policy = Unscripted::Fail)
        : answers(std::move(script)), policy_(policy)
    {}
    explicit ScriptedPrompter(Unscripted policy) : policy_(policy) {}

    void inform(const std::string& text, const std::string&, PromptIcon) override
    {
        record(Kind::Inform, text);
    }
    bool askYesNo(const std::string& text, const std::string&, PromptIcon) override
    {
        return answer(Kind::YesNo, text);
    }
    bool askOkCancel(const std::string& text, const std::string&, PromptIcon) override
    {
        return answer(Kind::OkCancel, text);
    }
    bool confirmYesNo(const std::string& text, const std::string&, PromptIcon) override
    {
        defaultNo.push_back(text);
        return answer(Kind::YesNo, text);
    }
    bool confirmOkCancel(const std::string& text, const std::string&, PromptIcon) override
    {
        defaultNo.push_back(text);
        return answer(Kind::OkCancel, text);
    }

    std::deque<bool> answers;            // yes / OK, in order
    std::vector<std::string> shown;      // every text, in order
    std::vector<Kind> kinds;             // the box of each text in `shown`
    std::vector<std::string> defaultNo;  // the questions asked with No / Cancel as the default
    int questions = 0;

private:
    void record(Kind kind, const std::string& text)
    {
        shown.push_back(text);
        kinds.push_back(kind);
    }
    bool answer(Kind kind, const std::string& text)
    {
        record(kind, text);
        ++questions;
        if (answers.empty()) {
            if (policy_ == Unscripted::Fail)
                ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }

    Unscripted policy_;
};

}  // namespace tk880::test
