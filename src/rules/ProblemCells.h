#pragma once
// The value cells of the property grid whose stored value a rule refuses, for the item the grid
// shows: the same findings `check` lists and every download asks about, placed on their rows.

#include "editor/ProblemCell.h"

#include <vector>

namespace tk880 {

struct State;

// In row order, one entry per row; empty for a selection that shows nothing refused.
std::vector<ProblemCell> problemCells(const State& state, const GridSelection& selection);

}  // namespace tk880
