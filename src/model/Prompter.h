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

    // The same questions where Yes or OK sends to a gateway or throws work away: the box's default
    // button (Enter) is No or Cancel. A prompter without a notion of a default asks as usual.
    virtual bool confirmYesNo(const std::string& text, const std::string& caption = {},
                              PromptIcon icon = PromptIcon::Question)
    {
        return askYesNo(text, caption, icon);
    }
    virtual bool confirmOkCancel(const std::string& text, const std::string& caption = {},
                                 PromptIcon icon = PromptIcon::Question)
    {
        return askOkCancel(text, caption, icon);
    }
};

}  // namespace tk880
