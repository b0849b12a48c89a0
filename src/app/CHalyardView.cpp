#include "CHalyardView.h"

#include "rules/ProblemCells.h"

namespace tk880 {

CHalyardView::CHalyardView(State& state, QWidget* parent)
    : FormView(std::make_unique<ConfigEditor>(state), parent)
{
    editor().tree().addObserver(this);
    setProblemQuery(&problemCells);
}

CHalyardView::~CHalyardView()
{
    editor().tree().removeObserver(this);
}

void CHalyardView::onInitialUpdate()
{
    editor().firstViewUpdate();
    // The update empties the grid; it shows what the tree highlights again at once.
    editor().showSelection();
    Q_EMIT initialUpdated();
    Q_EMIT commandStateChanged();
}

void CHalyardView::selectionChanged(ItemId)
{
    Q_EMIT commandStateChanged();
}

}  // namespace tk880
