#pragma once
// The conflict check ("冲突检测"): the list of items that claim memory, each with a check box,
// beside the input and output memory maps, bit-exact, with every doubly claimed bit in red.
// Opening it counts the store afresh; pressing the mouse on a byte shows its bits.

#include "editor/ConflictMap.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class QTableView;

namespace tk880 {

struct State;
class CDBitShow;
class MemoryMapModel;

// The conflict check dialog.
class CDTest : public QDialog {
    Q_OBJECT

public:
    // Clears ConflictPresent, sets ConflictChecked, counts every item and paints both maps.
    explicit CDTest(State& state, QWidget* parent = nullptr);
    ~CDTest() override;

    const ConflictCheck& check() const { return check_; }
    QListWidget* checkList() const { return list_; }
    // The line under the list that counts the items mapped past the map; hidden when none are.
    QLabel* outsideSummary() const { return outsideSummary_; }
    QTableView* inputView() const { return inputView_; }
    QTableView* outputView() const { return outputView_; }
    MemoryMapModel* inputModel() const { return inputModel_; }
    MemoryMapModel* outputModel() const { return outputModel_; }
    // Names the commands that claim the last pressed cell.
    QLabel* claimantsText() const { return claimants_; }
    // The bit pop-up while it exists (a press creates it, a release hides it).
    CDBitShow* bitShow() const { return bitShow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rowToggled(QListWidgetItem* item);
    QTableView* makeGrid(MemoryMapModel* model);
    void showClaimants(MemoryMapModel* model, const QModelIndex& index);

    ConflictCheck check_;
    QListWidget* list_ = nullptr;
    QLabel* outsideSummary_ = nullptr;
    QLabel* claimants_ = nullptr;
    QTableView* inputView_ = nullptr;
    QTableView* outputView_ = nullptr;
    MemoryMapModel* inputModel_ = nullptr;
    MemoryMapModel* outputModel_ = nullptr;
    CDBitShow* bitShow_ = nullptr;
    bool skipNextPress_ = false;  // set by a right-button press
};

}  // namespace tk880
