/*
 * Holds the cells, the selection and the description text, and tells the registered observers
 * about changes. A tree item enters through select, which settles the new selection, has
 * propertyRows build the rows from the store and replaces the whole content. After a commit,
 * refresh builds the rows again for the kept selection and passes on just the cells that differ.
 */
#include "PropertyGridModel.h"

#include "EditEnables.h"
#include "PropertyRows.h"

#include "model/State.h"
#include "model/StoreTexts.h"

#include <algorithm>

namespace tk880 {

template <typename F> void PropertyGridModel::notify(F f)
{
    // Iterates over a copy, so an observer may add or remove observers from its callback. One
    // removed during the round is still called in it and must stay alive until the round ends.
    const auto observers = observers_;
    for (GridObserver* o : observers)
        f(*o);
}

void PropertyGridModel::addObserver(GridObserver* observer)
{
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void PropertyGridModel::removeObserver(GridObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

bool PropertyGridModel::select(State& state, const ItemRef& item)
{
    SharedFlags& flags = state.flags;
    flags.selectionValid = true;
    setDescription({});

    const GridKind kind = gridKindOf(item);
    if (kind == GridKind::None)
        return false;

    // Starts from the old selection, so choosing a port keeps the node and command numbers chosen
    // before.
    GridSelection next = selection_;
    next.kind = kind;
    next.port = item.port < 0 ? 0 : item.port;
    const std::string protocol =
        next.port < kPortCount ? state.store().ports[next.port][Slot::Protocol] : std::string();

    if (item.kind == ItemKind::Node)
        next.nodeNumber = item.number;
    if (item.kind == ItemKind::Command) {
        next.commandNumber = item.number;
        // Must run before propertyRows, which reads the node address and check type from the
        // store.
        refreshCommand(state.store(), next.port, next.commandNumber);
    }
    // Set before setContent, so an observer that reads selection() in gridReset finds the new
    // item.
    selection_ = next;
    // For other items the flag keeps its last value.
    if (kind == GridKind::SerialPort && protocol == text::kModbusMaster)
        pulseRowEditable_ = tk880::pulseRowEditable(state, next.port);
    setContent(propertyRows(state, selection_));
    notifyChanged(state);
    return true;
}

void PropertyGridModel::clear()
{
    setContent(GridContent{});
}

void PropertyGridModel::setContent(GridContent content)
{
    content_ = std::move(content);
    notify([](GridObserver& o) { o.gridReset(); });
}

void PropertyGridModel::refresh(const State& state)
{
    const GridContent fresh = propertyRows(state, selection_);
    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < kGridColumns; ++column)
            if (fresh.cell(row, column) != content_.cell(row, column)) {
                content_.cell(row, column) = fresh.cell(row, column);
                notify([row, column](GridObserver& o) { o.cellChanged(row, column); });
            }
}

void PropertyGridModel::setCellText(int row, int column, std::string text)
{
    if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns)
        return;
    content_.cell(row, column).text = std::move(text);
    notify([row, column](GridObserver& o) { o.cellChanged(row, column); });
}

void PropertyGridModel::setCellGrey(int row, int column, bool grey)
{
    if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns)
        return;
    content_.cell(row, column).grey = grey;
    notify([row, column](GridObserver& o) { o.cellChanged(row, column); });
}

void PropertyGridModel::setDescription(std::string text)
{
    if (text == description_)
        return;
    description_ = std::move(text);
    notify([](GridObserver& o) { o.descriptionChanged(); });
}

}  // namespace tk880
