#pragma once
// The value cells of the property grid whose stored value a rule refuses, for the item the grid
// shows: the same findings `check` lists and every download asks about, placed on their rows.

#include "editor/GridSelection.h"

#include <string>
#include <vector>

namespace tk880 {

struct State;

struct ProblemCell {
    int row = 0;          // grid row of the value cell (column 1)
    std::string message;  // the rule's findings for that cell, one a line
};

// In row order, one entry per row; empty for a selection that shows nothing refused.
std::vector<ProblemCell> problemCells(const State& state, const GridSelection& selection);

}  // namespace tk880
