#pragma once
// What a commit does to the property grid, as a list the view applies in order: cell texts,
// value-cell shading, or "show the rows of the item again" after a protocol change. A commit
// whose clicked item is no longer the selection has no grid effects at all.

#include <initializer_list>
#include <string>
#include <vector>

namespace tk880 {

class PropertyGridModel;
struct State;

struct GridEffect {
    enum class Kind { Text, Shade, Reload };
    Kind kind = Kind::Text;
    int row = 0;
    int column = 1;
    std::string text;   // Text
    bool grey = false;  // Shade (column 1)
};

struct GridEffects {
    std::vector<GridEffect> effects;

    void setText(int row, int column, std::string text);
    void setValue(int row, std::string text) { setText(row, 1, std::move(text)); }
    void shade(int row, bool grey);
    void shadeRows(std::initializer_list<int> rows, bool grey);
    void reload();
    void append(const GridEffects& more);
    bool empty() const { return effects.empty(); }
    void clear() { effects.clear(); }

    // Applies them to the grid model; a reload reads the rows of the grid's selection again.
    void applyTo(PropertyGridModel& grid, const State& state) const;
};

}  // namespace tk880
