/*
 * Shows findings in a list and leads from a chosen one to its item and grid row. List rows and
 * entries_ share their order, so a row number is all that passes from the list's signals to
 * choose(), which works through the view's editor and grid.
 */
#include "FindingsList.h"

#include "CHalyardView.h"

#include "editor/ConfigEditor.h"
#include "editor/ui/GridControl.h"

#include <QListWidget>

namespace tk880 {

FindingsList::FindingsList(const QString& title, const QString& name, CHalyardView& view, bool selectOnClick,
                           QWidget* parent)
    : QDockWidget(title, parent), view_(view), list_(new QListWidget(this))
{
    setObjectName(name);
    list_->setObjectName(name + QStringLiteral("List"));
    list_->setAccessibleName(title);
    list_->setUniformItemSizes(true);
    setWidget(list_);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                (selectOnClick ? QDockWidget::NoDockWidgetFeatures : QDockWidget::DockWidgetClosable));
    // Deleting or reordering list rows alone would make this row number pick the wrong entry.
    const auto chosen = [this](QListWidgetItem* item) { choose(list_->row(item)); };
    if (selectOnClick)
        connect(list_, &QListWidget::itemClicked, this, chosen);
    else
        connect(list_, &QListWidget::itemDoubleClicked, this, chosen);
    // Enter arrives through this signal.
    connect(list_, &QListWidget::itemActivated, this, chosen);
}

void FindingsList::setEntries(std::vector<Entry> entries)
{
    entries_ = std::move(entries);
    list_->setUpdatesEnabled(false);
    list_->clear();
    QStringList texts;
    texts.reserve(static_cast<int>(entries_.size()));
    for (const Entry& e : entries_)
        texts.push_back(e.text);
    list_->addItems(texts);
    list_->setUpdatesEnabled(true);
}

void FindingsList::choose(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= entries_.size())
        return;
    const ItemPlace& place = entries_[static_cast<size_t>(index)].place;
    if (place.item.kind == ItemKind::None)
        return;
    ConfigEditor& editor = view_.editor();
    // The item is looked up at each choice, so one that is gone from the configuration is ignored.
    const ItemId id = editor.findItem(place.item);
    if (id == kNoItem)
        return;
    // The item is selected before the cell because the row belongs to that item's grid. A negative
    // row selects the item alone.
    editor.selectItem(id);
    if (place.row >= 0) {
        GridControl* grid = view_.propertyGrid();
        grid->setSelectedCell(place.row, 1);
        grid->setCurrentCell(place.row, 1);
    }
}

}  // namespace tk880
