/*
 * Records grid changes as a list and replays them later on a PropertyGridModel. The recording
 * methods only push entries; the grid changes when applyTo walks the list from front to back, so
 * an entry recorded after a reload acts on the refreshed rows.
 */
#include "GridEffects.h"

#include "PropertyGridModel.h"

namespace tk880 {

void GridEffects::setText(int row, int column, std::string text)
{
    GridEffect e;
    e.kind = GridEffect::Kind::Text;
    e.row = row;
    e.column = column;
    e.text = std::move(text);
    effects.push_back(std::move(e));
}

void GridEffects::shade(int row, bool grey)
{
    GridEffect e;
    e.kind = GridEffect::Kind::Shade;
    e.row = row;
    e.grey = grey;
    effects.push_back(std::move(e));
}

void GridEffects::shadeRows(std::initializer_list<int> rows, bool grey)
{
    for (int row : rows)
        shade(row, grey);
}

void GridEffects::reload()
{
    GridEffect e;
    e.kind = GridEffect::Kind::Reload;
    effects.push_back(std::move(e));
}

// The added entries run last, so they win where both lists touch the same cell.
void GridEffects::append(const GridEffects& more)
{
    effects.insert(effects.end(), more.effects.begin(), more.effects.end());
}

// The list is kept, so a second call applies it again.
void GridEffects::applyTo(PropertyGridModel& grid, const State& state) const
{
    for (const GridEffect& e : effects) {
        switch (e.kind) {
        case GridEffect::Kind::Text: grid.setCellText(e.row, e.column, e.text); break;
        case GridEffect::Kind::Shade: grid.setCellGrey(e.row, 1, e.grey); break;
        case GridEffect::Kind::Reload: grid.refresh(state); break;
        }
    }
}

}  // namespace tk880
