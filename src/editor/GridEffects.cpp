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

void GridEffects::append(const GridEffects& more)
{
    effects.insert(effects.end(), more.effects.begin(), more.effects.end());
}

const std::string* GridEffects::textOf(int row, int column) const
{
    const std::string* found = nullptr;
    for (const GridEffect& e : effects)
        if (e.kind == GridEffect::Kind::Text && e.row == row && e.column == column)
            found = &e.text;
    return found;
}

int GridEffects::shadeOf(int row) const
{
    int found = -1;
    for (const GridEffect& e : effects)
        if (e.kind == GridEffect::Kind::Shade && e.row == row)
            found = e.grey ? 1 : 0;
    return found;
}

bool GridEffects::reloads() const
{
    for (const GridEffect& e : effects)
        if (e.kind == GridEffect::Kind::Reload)
            return true;
    return false;
}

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
