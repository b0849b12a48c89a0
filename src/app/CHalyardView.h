#pragma once
// The program's form view: the editor (tree, grid and their logic) over the run's state, shown by
// the form view widgets.

#include "editor/ConfigEditor.h"
#include "editor/ui/FormView.h"

namespace tk880 {

// The form view.
class CHalyardView : public FormView, private TreeObserver {
    Q_OBJECT

public:
    explicit CHalyardView(State& state, QWidget* parent = nullptr);
    ~CHalyardView() override;

    // The first view update of every new or opened document.
    void onInitialUpdate();

Q_SIGNALS:
    // The selection or the document changed, so the edit commands' enables may have.
    void commandStateChanged();
    // The first view update ran (a new or opened document).
    void initialUpdated();

private:
    void selectionChanged(ItemId id) override;
};

}  // namespace tk880
