#pragma once
// The property grid without a window: what its 40 x 2 cells show, the selection the in-place
// editors and commits work on, and the text of the description box. The selection handler here
// is what runs when the tree selection changes.

#include "GridContent.h"
#include "GridObserver.h"
#include "GridSelection.h"
#include "ItemRef.h"

#include <string>
#include <vector>

namespace tk880 {

struct State;

class PropertyGridModel {
public:
    // Tree selection changed: sets SelectionValid, empties the description, and for an item of a
    // known kind sets the edit-command enables and the selected number, refreshes a command's
    // NodeAddress and CheckType, and fills the rows. An item of no kind leaves the rest as it was
    // (returns false).
    bool select(State& state, const ItemRef& item);

    // Empties every cell (white, no text).
    void clear();

    // Reads the rows of the current selection again, without the selection's side effects, and
    // reports the cells that differ. For the commits, which rewrite only what changed.
    void refresh(const State& state);

    // Single-cell writes for the commits.
    void setCellText(int row, int column, std::string text);
    void setCellGrey(int row, int column, bool grey);

    const GridContent& content() const { return content_; }
    const GridSelection& selection() const { return selection_; }
    bool pulseRowEditable() const { return pulseRowEditable_; }
    void setPulseRowEditable(bool editable) { pulseRowEditable_ = editable; }

    const std::string& description() const { return description_; }
    void setDescription(std::string text);

    void addObserver(GridObserver* observer);
    void removeObserver(GridObserver* observer);

private:
    void setContent(GridContent content);
    template <typename F> void notify(F f);

    GridContent content_;
    GridSelection selection_;
    bool pulseRowEditable_ = false;
    std::string description_;
    std::vector<GridObserver*> observers_;
};

}  // namespace tk880
