#pragma once
// How logic asks or tells the user. The GUI answers with message boxes, the CLI with its flags
// and stderr, tests with a script of answers that records every text shown.

#include <string>

namespace tk880 {

enum class PromptIcon { None, Information, Warning, Error, Question };

class Prompter {
public:
    virtual ~Prompter() = default;
    // A message with an OK button.
    virtual void inform(const std::string& text, const std::string& caption = {},
                        PromptIcon icon = PromptIcon::None) = 0;
    // True for "是" (yes).
    virtual bool askYesNo(const std::string& text, const std::string& caption = {},
                          PromptIcon icon = PromptIcon::Question) = 0;
    // True for OK.
    virtual bool askOkCancel(const std::string& text, const std::string& caption = {},
                             PromptIcon icon = PromptIcon::Question) = 0;
};

}  // namespace tk880
