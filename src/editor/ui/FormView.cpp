#include "FormView.h"

#include "ConfigTreeView.h"
#include "DescriptionBox.h"
#include "GridControl.h"

#include "editor/ConfigEditor.h"
#include "editor/FormLayout.h"
#include "editor/GridContent.h"
#include "model/State.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace tk880 {

namespace {

QColor cellColour(bool grey)
{
    return QColor::fromRgb(grey ? kGreyCellColour : kWhiteCellColour);
}

// Latin and Chinese together: the Chinese glyphs come from a fallback font that is taller than the
// font's own line spacing says.
const QString kSampleText = QStringLiteral("配置不交换Modbus gy");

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

// A thin bar over the boundary of tree and grid (it takes no pixels of either's layout): dragging
// it moves the boundary.
class SplitterHandle : public QWidget {
public:
    static constexpr int kWidth = 6;

    explicit SplitterHandle(FormView& view) : QWidget(&view), view_(view)
    {
        setCursor(Qt::SplitHCursor);
        setAccessibleName(QStringLiteral("分隔条"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        grabOffset_ = event->position().toPoint().x() - kWidth / 2;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            view_.setTreeWidth(view_.mapFromGlobal(event->globalPosition().toPoint()).x() - grabOffset_);
        event->accept();
    }

private:
    FormView& view_;
    int grabOffset_ = 0;
};

}  // namespace

FormView::FormView(ConfigEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), treeWidth_(kTreeWidth)
{
    build();
}

FormView::FormView(std::unique_ptr<ConfigEditor> editor, QWidget* parent)
    : QWidget(parent), ownedEditor_(std::move(editor)), editor_(*ownedEditor_), treeWidth_(kTreeWidth)
{
    build();
}

void FormView::build()
{
    metrics_ = metricsForFont();
    treeWidth_ = metrics_.treeWidth;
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
    grid_->setPropertyGridMode(true);
    description_ = new DescriptionBox(this);
    deviceCaption_->setBuddy(tree_);
    configCaption_->setBuddy(grid_);
    // Tab goes tree, grid, description and round again.
    setTabOrder(tree_, grid_);
    setTabOrder(grid_, description_);
    handle_ = new SplitterHandle(*this);
    // Every commit, undo and redo goes through the state's door; the marks follow it there.
    stateListener_ = editor_.state().changes.subscribe([this](StateChange) { showProblems(); });
    gridReset();
    applyLayout();
}

FormView::~FormView()
{
    editor_.state().changes.unsubscribe(stateListener_);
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
    // Each item's rows are shown from the top, whatever was scrolled to before.
    grid_->showFromTop();
    showProblems();
    grid_->setUpdatesEnabled(true);
}

void FormView::setProblemQuery(ProblemCellQuery query)
{
    problemQuery_ = std::move(query);
    showProblems();
}

void FormView::showProblems()
{
    std::vector<QString> messages(kGridRows);
    if (problemQuery_)
        for (const ProblemCell& p : problemQuery_(editor_.state(), editor_.grid().selection()))
            if (p.row >= 0 && p.row < kGridRows)
                messages[static_cast<size_t>(p.row)] = QString::fromStdString(p.message);
    for (int row = 0; row < kGridRows; ++row)
        grid_->setCellProblem(row, 1, messages[static_cast<size_t>(row)]);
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

void FormView::setTreeWidth(int width)
{
    treeWidthSet_ = true;
    const int clamped = clampTreeWidth(width, this->width());
    if (clamped == treeWidth_)
        return;
    treeWidth_ = clamped;
    applyLayout();
}

int FormView::textHeight(const QFont& font)
{
    const QFontMetrics fm(font);
    return std::max(fm.lineSpacing(), fm.boundingRect(kSampleText).height());
}

FormMetrics FormView::metricsForFont() const
{
    return formMetricsFor(textHeight(font()));
}

void FormView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange || !grid_)
        return;
    metrics_ = metricsForFont();
    if (!treeWidthSet_)
        treeWidth_ = metrics_.treeWidth;
    applyLayout();
}

void FormView::applyLayout()
{
    const FormLayout layout = computeFormLayout(width(), height(), treeWidth_, metrics_);
    tree_->setGeometry(toRect(layout.tree));
    deviceCaption_->setGeometry(toRect(layout.deviceCaption));
    configCaption_->setGeometry(toRect(layout.configCaption));
    grid_->setGeometry(toRect(layout.grid));
    description_->setGeometry(toRect(layout.description));
    handle_->setGeometry(layout.tree.right - SplitterHandle::kWidth / 2, 0, SplitterHandle::kWidth, height());
    handle_->raise();
    if (layout.columnWidth > 0) {
        // The caption column gets its share; the value column, the last, stretches over what the
        // frame and the vertical scroll bar leave. Setting it too would make the columns wider
        // than the viewport, and a click on a value would scroll the captions out of sight.
        // A caption column the user widened or narrowed keeps the width given.
        if (!grid_->captionWidthSetByUser())
            for (int column = 0; column + 1 < kGridColumns; ++column)
                grid_->setColWidth(column, layout.columnWidth);
        for (int row = 0; row < grid_->rows(); ++row)
            grid_->setRowHeightAt(row, layout.rowHeight);
    }
}

}  // namespace tk880
