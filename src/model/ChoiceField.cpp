/*
 * Translates between literals and numbers by searching the entry table from the front, so the
 * first of two equal entries wins.
 */
#include "ChoiceField.h"

namespace tk880 {

uint32_t ChoiceField::number(std::string_view text) const
{
    for (size_t i = 0; i < count_; ++i)
        if (entries_[i].text == text)
            return entries_[i].number;
    return otherNumber_;
}

std::optional<std::string_view> ChoiceField::text(uint32_t number) const
{
    for (size_t i = 0; i < count_; ++i)
        if (entries_[i].number == number)
            return entries_[i].text;
    // An empty optional here tells the caller to keep the field's value.
    return otherText_;
}

std::vector<std::string_view> ChoiceField::texts() const
{
    std::vector<std::string_view> out;
    out.reserve(count_);
    for (size_t i = 0; i < count_; ++i)
        out.push_back(entries_[i].text);
    return out;
}

}  // namespace tk880
