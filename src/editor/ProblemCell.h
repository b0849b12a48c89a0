#pragma once
// A value cell of the property grid whose stored value a rule refuses, as the form view marks it.
// The rules that find them sit above the editor; the program hands the form view their query.

#include "editor/GridSelection.h"

#include <functional>
#include <string>
#include <vector>

namespace tk880 {

struct State;

struct ProblemCell {
    int row = 0;          // grid row of the value cell (column 1)
    std::string message;  // the rule's findings for that cell, one a line
};

// In row order, one entry per row; empty for a selection that shows nothing refused.
using ProblemCellQuery = std::function<std::vector<ProblemCell>(const State&, const GridSelection&)>;

}  // namespace tk880
