#include "ConfigTreeView.h"

#include "editor/ConfigEditor.h"

#include <QContextMenuEvent>

#include <QHeaderView>
#include <algorithm>

namespace tk880 {

namespace {
constexpr int kIdRole = Qt::UserRole + 1;
}

ConfigTreeView::ConfigTreeView(ConfigEditor& editor, QWidget* parent)
    : QTreeWidget(parent), editor_(editor), tree_(editor.tree())
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setAccessibleName(QStringLiteral("设备"));
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentItemChanged(current); });
    // A click on the item already selected shows it again when the grid is empty (nothing else
    // would fill it, as the selection does not change).
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (!syncing_ && item && itemId(item) == tree_.selected() && editor_.grid().content().usedRows() == 0)
            editor_.showSelection();
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!syncing_)
            editor_.tree().setExpanded(itemId(item), true);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!syncing_)
            editor_.tree().setExpanded(itemId(item), false);
    });
    editor_.tree().addObserver(this);
    treeReset();
}

ConfigTreeView::~ConfigTreeView()
{
    // This uses the editor, so the editor must outlive the view.
    editor_.tree().removeObserver(this);
}

QTreeWidgetItem* ConfigTreeView::widgetItem(ItemId id) const
{
    const auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

ItemId ConfigTreeView::itemId(const QTreeWidgetItem* item) const
{
    return item ? item->data(0, kIdRole).value<ItemId>() : kNoItem;
}

QTreeWidgetItem* ConfigTreeView::makeItem(ItemId id)
{
    // Builds the item with its whole subtree, still detached; the caller inserts the top one.
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(tree_.label(id))});
    item->setData(0, kIdRole, QVariant::fromValue(id));
    items_[id] = item;
    QList<QTreeWidgetItem*> children;
    for (ItemId child : tree_.children(id))
        children.append(makeItem(child));
    item->addChildren(children);
    return item;
}

void ConfigTreeView::treeReset()
{
    syncing_ = true;
    clear();
    // clear() has deleted the widgets, so the pointers left in items_ must not be used again.
    items_.clear();
    QList<QTreeWidgetItem*> roots;
    for (ItemId root : tree_.roots())
        roots.append(makeItem(root));
    addTopLevelItems(roots);
    // Expansion is applied only now because setExpanded has no effect on an item that is not yet
    // in a view.
    for (const auto& [id, item] : items_)
        if (tree_.isExpanded(id))
            item->setExpanded(true);
    if (QTreeWidgetItem* selected = widgetItem(tree_.selected()))
        setCurrentItem(selected);
    syncing_ = false;
}

void ConfigTreeView::itemInserted(ItemId id)
{
    syncing_ = true;
    const ItemId parentId = tree_.parent(id);
    const auto& siblings = tree_.children(parentId);
    // The tree must already hold the new item, since its place among its siblings gives the widget
    // index: 9 in the list 7, 9, 12 goes to index 1.
    const int index = static_cast<int>(std::find(siblings.begin(), siblings.end(), id) - siblings.begin());
    QTreeWidgetItem* item = makeItem(id);
    if (parentId == kNoItem)
        insertTopLevelItem(index, item);
    else if (QTreeWidgetItem* parent = widgetItem(parentId))
        parent->insertChild(index, item);
    syncing_ = false;
}

void ConfigTreeView::forget(QTreeWidgetItem* item)
{
    // The id is read from the widget, so this must run before the widget is deleted. It covers the
    // descendants too, as they are deleted with their parent.
    items_.erase(itemId(item));
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
}

void ConfigTreeView::itemRemoving(ItemId id)
{
    if (QTreeWidgetItem* item = widgetItem(id)) {
        // Removing the current item makes the view choose another one; the flag keeps that choice
        // from reaching the editor as the user's.
        syncing_ = true;
        forget(item);
        delete item;
        syncing_ = false;
    }
}

void ConfigTreeView::itemChanged(ItemId id)
{
    if (QTreeWidgetItem* item = widgetItem(id)) {
        syncing_ = true;
        item->setText(0, QString::fromStdString(tree_.label(id)));
        item->setExpanded(tree_.isExpanded(id));
        syncing_ = false;
    }
}

void ConfigTreeView::selectionChanged(ItemId id)
{
    syncing_ = true;
    // An id without a widget gives null, which leaves no item current.
    setCurrentItem(widgetItem(id));
    syncing_ = false;
}

void ConfigTreeView::onCurrentItemChanged(QTreeWidgetItem* current)
{
    if (!syncing_ && current)
        editor_.selectItem(itemId(current));
}

void ConfigTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    Q_EMIT contextMenuWanted(itemId(itemAt(event->pos())), event->globalPos());
    event->accept();
}

}  // namespace tk880
