#pragma once
// A choice field of the Ethernet images: grid literals on one side, numbers on the wire on the
// other. Comparisons are exact and case-sensitive.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tk880 {

struct ChoiceEntry {
    uint32_t number;
    std::string_view text;
};

class ChoiceField {
public:
    template <size_t N>
    constexpr ChoiceField(const std::array<ChoiceEntry, N>& entries, uint32_t otherNumber,
                          std::optional<std::string_view> otherText)
        : entries_(entries.data()), count_(N), otherNumber_(otherNumber), otherText_(otherText)
    {}

    // Number of the first literal equal to `text`; the "anything else" number when none is.
    uint32_t number(std::string_view text) const;
    // Literal for a received number; the "any other" literal for numbers not listed, or nothing
    // when the field then keeps its value.
    std::optional<std::string_view> text(uint32_t number) const;
    // The literals in their listed order: the grid offers them in this order.
    std::vector<std::string_view> texts() const;

private:
    const ChoiceEntry* entries_;
    size_t count_;
    uint32_t otherNumber_;
    std::optional<std::string_view> otherText_;
};

}  // namespace tk880
