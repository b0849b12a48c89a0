#pragma once
// The form view: the configuration tree on the left under "设备", the property grid on the right
// under "配置" and the description box under the grid. It shows the editor's tree and grid and
// forwards the user's clicks to it; it keeps no configuration of its own.

#include "editor/FormLayout.h"
#include "editor/GridObserver.h"
#include "editor/ProblemCell.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace tk880 {

class ConfigEditor;
class ConfigTreeView;
class DescriptionBox;
class GridControl;

class FormView : public QWidget, private GridObserver {
    Q_OBJECT

public:
    explicit FormView(ConfigEditor& editor, QWidget* parent = nullptr);
    // Shows an editor of its own, kept as long as the view.
    explicit FormView(std::unique_ptr<ConfigEditor> editor, QWidget* parent = nullptr);
    ~FormView() override;

    ConfigEditor& editor() { return editor_; }
    ConfigTreeView* treeView() const { return tree_; }
    GridControl* propertyGrid() const { return grid_; }
    DescriptionBox* descriptionBox() const { return description_; }
    QLabel* deviceCaption() const { return deviceCaption_; }
    QLabel* configCaption() const { return configCaption_; }
    // The bar between tree and grid; dragging it moves the boundary.
    QWidget* splitterHandle() const { return handle_; }
    int treeWidth() const { return treeWidth_; }
    // Moves the divider (the user's drag, or the place remembered from the last run); it then
    // stays there when the font changes.
    void setTreeWidth(int width);
    bool treeWidthSetByUser() const { return treeWidthSet_; }
    // The sizes taken from the current font.
    const FormMetrics& metrics() const { return metrics_; }
    // How tall the grid's texts are in `font`, Chinese glyphs included.
    static int textHeight(const QFont& font);
    // The rules' refusals to mark in the grid; without one no cell is marked.
    void setProblemQuery(ProblemCellQuery query);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void gridReset() override;
    void cellChanged(int row, int column) override;
    void descriptionChanged() override;
    void showCell(int row, int column);
    // Marks the value cells whose stored value a rule refuses.
    void showProblems();
    void applyLayout();
    void build();
    FormMetrics metricsForFont() const;

    std::unique_ptr<ConfigEditor> ownedEditor_;  // before editor_, which may refer to it
    ConfigEditor& editor_;
    ConfigTreeView* tree_ = nullptr;
    GridControl* grid_ = nullptr;
    DescriptionBox* description_ = nullptr;
    QLabel* deviceCaption_ = nullptr;
    QLabel* configCaption_ = nullptr;
    QWidget* handle_ = nullptr;
    int treeWidth_;
    bool treeWidthSet_ = false;
    FormMetrics metrics_;
    int stateListener_ = 0;
    ProblemCellQuery problemQuery_;
};

}  // namespace tk880
