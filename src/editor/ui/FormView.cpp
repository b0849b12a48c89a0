#include "FormView.h"

#include "ConfigTreeView.h"
#include "DescriptionBox.h"
#include "GridControl.h"

#include "editor/ConfigEditor.h"
#include "editor/FormLayout.h"
#include "editor/GridContent.h"

#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>

namespace tk880 {

namespace {

QColor cellColour(bool grey)
{
    return QColor::fromRgb(grey ? kGreyCellColour : kWhiteCellColour);
}

QRect toRect(const LayoutRect& r)
{
    return QRect(r.left, r.top, r.width(), r.height());
}

QLabel* makeCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setIndent(4);
    return label;
}

}  // namespace

FormView::FormView(ConfigEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    build();
}

FormView::FormView(std::unique_ptr<ConfigEditor> editor, QWidget* parent)
    : QWidget(parent), ownedEditor_(std::move(editor)), editor_(*ownedEditor_)
{
    build();
}

void FormView::build()
{
    editor_.grid().addObserver(this);
    deviceCaption_ = makeCaption(QStringLiteral("设备"), this);
    configCaption_ = makeCaption(QStringLiteral("配置"), this);
    tree_ = new ConfigTreeView(editor_, this);
    grid_ = new GridControl(kGridRows, kGridColumns, this);
    grid_->setAccessibleName(QStringLiteral("配置"));
    grid_->setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    // The value column takes what the vertical scroll bar leaves, so no horizontal bar appears.
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    description_ = new DescriptionBox(this);
    deviceCaption_->setBuddy(tree_);
    configCaption_->setBuddy(grid_);
    gridReset();
    applyLayout();
}

FormView::~FormView()
{
    editor_.grid().removeObserver(this);
    // The tree view is told about the editor until it goes: delete it while the editor exists.
    delete tree_;
}

QSize FormView::sizeHint() const
{
    return {1000, 540};
}

void FormView::showCell(int row, int column)
{
    const GridCell& cell = editor_.grid().content().cell(row, column);
    grid_->setTextMatrix(row, column, QString::fromStdString(cell.text));
    grid_->setCellBackColorAt(row, column, cellColour(cell.grey));
}

void FormView::gridReset()
{
    grid_->setUpdatesEnabled(false);
    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < kGridColumns; ++column)
            showCell(row, column);
    grid_->setUpdatesEnabled(true);
}

void FormView::cellChanged(int row, int column)
{
    showCell(row, column);
}

void FormView::descriptionChanged()
{
    description_->setText(QString::fromStdString(editor_.grid().description()));
}

void FormView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void FormView::applyLayout()
{
    const FormLayout layout = computeFormLayout(width(), height());
    tree_->setGeometry(toRect(layout.tree));
    deviceCaption_->setGeometry(toRect(layout.deviceCaption));
    configCaption_->setGeometry(toRect(layout.configCaption));
    grid_->setGeometry(toRect(layout.grid));
    description_->setGeometry(toRect(layout.description));
    if (layout.columnWidth > 0) {
        // The caption column gets its share; the value column, the last, stretches over what the
        // frame and the vertical scroll bar leave. Setting it too would make the columns wider
        // than the viewport, and a click on a value would scroll the captions out of sight.
        for (int column = 0; column + 1 < kGridColumns; ++column)
            grid_->setColWidth(column, layout.columnWidth);
        for (int row = 0; row < grid_->rows(); ++row)
            grid_->setRowHeightAt(row, layout.rowHeight);
    }
}

}  // namespace tk880
