#pragma once
// The tree control of the form view: mirrors a ConfigTree item by item and hands the user's
// selection back to the editor, which fills the grid.

#include "editor/TreeObserver.h"

#include <QTreeWidget>

#include <unordered_map>

namespace tk880 {

class ConfigEditor;
class ConfigTree;

class ConfigTreeView : public QTreeWidget, private TreeObserver {
    Q_OBJECT

public:
    explicit ConfigTreeView(ConfigEditor& editor, QWidget* parent = nullptr);
    ~ConfigTreeView() override;

    QTreeWidgetItem* widgetItem(ItemId id) const;
    ItemId itemId(const QTreeWidgetItem* item) const;

Q_SIGNALS:
    // Right button pressed over an item (kNoItem over empty space), in global coordinates.
    void contextMenuWanted(tk880::ItemId id, QPoint globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void treeReset() override;
    void itemInserted(ItemId id) override;
    void itemRemoving(ItemId id) override;
    void itemChanged(ItemId id) override;
    void selectionChanged(ItemId id) override;

    QTreeWidgetItem* makeItem(ItemId id);
    void forget(QTreeWidgetItem* item);
    void onCurrentItemChanged(QTreeWidgetItem* current);

    ConfigEditor& editor_;
    const ConfigTree& tree_;
    std::unordered_map<ItemId, QTreeWidgetItem*> items_;
    bool syncing_ = false;  // true while the view follows the model, so its signals are not echoed
};

}  // namespace tk880
