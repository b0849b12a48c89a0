#pragma once
// A dock under the grid listing findings (the configuration's problems, or the differences of a
// comparison), each naming its item; choosing an entry selects the item in the tree and its row
// in the grid.

#include "compare/ItemPlaces.h"

#include <QDockWidget>

#include <vector>

class QListWidget;

namespace tk880 {

class CHalyardView;

class FindingsList : public QDockWidget {
    Q_OBJECT

public:
    struct Entry {
        QString text;
        ItemPlace place;
    };

    // `selectOnClick`: a single click selects (the problems); otherwise a double click or Enter.
    FindingsList(const QString& title, const QString& name, CHalyardView& view, bool selectOnClick,
                 QWidget* parent = nullptr);

    void setEntries(std::vector<Entry> entries);
    QListWidget* list() const { return list_; }
    const std::vector<Entry>& entries() const { return entries_; }
    // Selects the entry's item and row, as choosing it in the list does.
    void choose(int index);

private:
    CHalyardView& view_;
    QListWidget* list_ = nullptr;
    std::vector<Entry> entries_;
};

}  // namespace tk880
