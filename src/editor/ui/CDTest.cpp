#include "CDTest.h"

#include "CDBitShow.h"
#include "Contrast.h"
#include "MapColours.h"
#include "MemoryMapModel.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tk880 {

namespace {

// The map's fixed sizes at the default font; a larger font makes them larger.
constexpr int kLabelWidth = 42;
constexpr int kCellWidth = 17;
constexpr int kCellHeight = 18;

const QColor kWarningRed(255, 0, 0);

QWidget* legendBox(const QColor& colour, const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QLabel(box);
    swatch->setFixedSize(16, 16);
    // The label paints its Window colour only with auto-fill on; without it the swatch would show
    // no colour.
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    swatch->setFrameShape(QFrame::Box);
    swatch->setAccessibleName(text);
    layout->addWidget(swatch);
    layout->addWidget(new QLabel(text, box));
    return box;
}

// Characters whose advances add up to the width of the shaped text but for kerning: printable
// ASCII, CJK punctuation, the unified ideographs and the full-width forms.
bool plainCharacter(char16_t u)
{
    return (u >= 0x20 && u < 0x7f) || (u >= 0x3000 && u <= 0x303f) || (u >= 0x4e00 && u <= 0x9fff) ||
           (u >= 0xff01 && u <= 0xff5e);
}

bool asciiLetter(char16_t u)
{
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// The width the list's longest row asks for. Measuring a row shapes its text, which costs much
// for several hundred rows of CJK text, so each row is first estimated from its characters'
// advances, give or take what kerning may move it (a tenth of a line's height for each pair of
// ASCII characters with a letter in it, and a pixel), and only the rows that may be the widest
// are measured by the list itself; a row with other characters always is.
int widestRowWidth(const QListWidget* list)
{
    struct Estimate {
        qreal low = 0;
        qreal high = -1;  // below low: not estimated
    };
    const QFontMetricsF fm(list->font());
    const qreal perPair = fm.height() / 10;
    QHash<char16_t, qreal> advances;
    std::vector<Estimate> estimates(static_cast<size_t>(list->count()));
    qreal widestLow = 0;
    for (int r = 0; r < list->count(); ++r) {
        const QString text = list->item(r)->text();
        qreal width = 0;
        int pairs = 0;
        char16_t previous = ' ';
        bool plain = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (!plainCharacter(u)) {
                plain = false;
                break;
            }
            auto it = advances.constFind(u);
            if (it == advances.cend())
                it = advances.insert(u, fm.horizontalAdvance(c));
            width += *it;
            if (u < 0x7f && u != ' ' && previous < 0x7f && previous != ' ' &&
                (asciiLetter(u) || asciiLetter(previous)))
                ++pairs;
            previous = u;
        }
        if (plain) {
            const qreal allowance = 1 + pairs * perPair;
            estimates[static_cast<size_t>(r)] = {width - allowance, width + allowance};
            widestLow = std::max(widestLow, width - allowance);
        }
    }
    int hint = 0;
    for (int r = 0; r < list->count(); ++r) {
        const Estimate& e = estimates[static_cast<size_t>(r)];
        if (e.high < e.low || e.high >= widestLow)
            hint = std::max(hint, list->sizeHintForIndex(list->model()->index(r, 0)).width());
    }
    return hint;
}

}  // namespace

CDTest::CDTest(State& state, QWidget* parent) : QDialog(parent), check_(state)
{
    setWindowTitle(QStringLiteral("冲突检测"));

    list_ = new QListWidget(this);
    list_->setAccessibleName(QStringLiteral("命令列表"));
    list_->setUniformItemSizes(true);
    // A pressed map cell selects all of its claimants.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setMinimumWidth(300);
    // Rows are filled before they join the list, so setting their data signals nothing, and
    // they join it in one insertion; a maximal configuration has several hundred.
    const QColor warning = readableOn(kWarningRed, list_->palette().color(QPalette::Base));
    const QString outsideTip = QStringLiteral("映射超出映射区(0000～7FFF)，超出的部分未计入冲突检测");
    for (const ConflictItem& item : check_.items()) {
        QString text = QString::fromStdString(item.place);
        if (item.outsideMap)
            text += QStringLiteral("（超出映射区）");
        auto* row = new QListWidgetItem(text);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Checked);
        if (item.outsideMap) {
            row->setForeground(warning);
            row->setToolTip(outsideTip);
        } else {
            row->setToolTip(text);
        }
        list_->addItem(row);
    }
    connect(list_, &QListWidget::itemChanged, this, &CDTest::rowToggled);

    // Claims past the map are not counted, so their rows must not pass for free of conflicts.
    outsideSummary_ = new QLabel(this);
    outsideSummary_->setWordWrap(true);
    if (const size_t outside = check_.map().outsideMapCount(); outside > 0) {
        outsideSummary_->setText(
            QStringLiteral("%1项的映射超出映射区(0000～7FFF)，超出的部分未计入冲突检测").arg(outside));
        QPalette palette = outsideSummary_->palette();
        palette.setColor(QPalette::WindowText, readableOn(kWarningRed, palette.color(QPalette::Window)));
        outsideSummary_->setPalette(palette);
    } else {
        outsideSummary_->hide();
    }

    // What the last pressed cell holds and who claims it; it stays after the bit pop-up goes.
    claimants_ = new QLabel(QStringLiteral("点击映射区中的单元格，可在此查看占用它的命令"), this);
    claimants_->setObjectName(QStringLiteral("claimants"));
    claimants_->setWordWrap(true);
    claimants_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    inputModel_ = new MemoryMapModel(check_, MemoryMapModel::Area::Input, this);
    outputModel_ = new MemoryMapModel(check_, MemoryMapModel::Area::Output, this);
    inputView_ = makeGrid(inputModel_);
    inputView_->setAccessibleName(QStringLiteral("输入区域"));
    outputView_ = makeGrid(outputModel_);
    outputView_->setAccessibleName(QStringLiteral("输出区域"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("命令列表"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("输入区域"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("输出区域"), this), 0, 2);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(list_);
    listColumn->addWidget(outsideSummary_);
    grid->addLayout(listColumn, 1, 0);
    grid->addWidget(inputView_, 1, 1);
    grid->addWidget(outputView_, 1, 2);
    auto* legend = new QHBoxLayout;
    for (const MapColour c : {MapColour::Green, MapColour::Blue, MapColour::Red, MapColour::Yellow})
        legend->addWidget(legendBox(mapBrushColour(c).value<QColor>(), mapColourName(c), this));
    legend->addStretch();
    grid->addLayout(legend, 2, 0, 1, 3);
    grid->addWidget(claimants_, 3, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    // The command list shows its longest entry whole at the dialog's first size.
    list_->setMinimumWidth(std::max(300, widestRowWidth(list_) + 2 * list_->frameWidth() +
                                             list_->verticalScrollBar()->sizeHint().width() + 8));
}

CDTest::~CDTest() = default;

QTableView* CDTest::makeGrid(MemoryMapModel* model)
{
    auto* view = new QTableView(this);
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFocusPolicy(Qt::NoFocus);
    view->setShowGrid(true);
    view->horizontalHeader()->hide();
    QHeaderView* rows = view->verticalHeader();
    // The labels and cells are sized from the labels' font: four of its widest hexadecimal digit
    // (digits are not all as wide) with the header's margins, and rows as tall as its text.
    const QFontMetrics fm(rows->font());
    const int margin = rows->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rows);
    int text = 0;
    for (const QChar c : QStringLiteral("0123456789ABCDEF"))
        text = std::max(text, fm.horizontalAdvance(QString(4, c)));
    const int labelWidth = std::max(kLabelWidth, text + 2 * margin + 1);  // and the grid line
    const int cellHeight = std::max(kCellHeight, fm.height() + margin);
    const int cellWidth = std::max(kCellWidth, cellHeight - 1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(cellHeight);
    rows->setFixedWidth(labelWidth);
    rows->setDefaultAlignment(Qt::AlignCenter);
    QHeaderView* columns = view->horizontalHeader();
    columns->setMinimumSectionSize(1);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setDefaultSectionSize(cellWidth);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFixedWidth(labelWidth + 16 * cellWidth + view->verticalScrollBar()->sizeHint().width() +
                        2 * view->frameWidth());
    view->setMinimumHeight(360);
    view->viewport()->installEventFilter(this);
    // The label column is part of the grid for the right-press rule.
    rows->viewport()->installEventFilter(this);
    return view;
}

void CDTest::showClaimants(MemoryMapModel* model, const QModelIndex& index)
{
    claimants_->setText(model->data(index, Qt::ToolTipRole).toString());
    // The claimants' rows are selected in the list too, so they can be unchecked at once.
    list_->clearSelection();
    const bool output = model == outputModel_;
    for (size_t i : check_.map().claimants(output, MemoryMapModel::offsetOf(index)))
        if (QListWidgetItem* row = list_->item(static_cast<int>(i))) {
            row->setSelected(true);
            list_->scrollToItem(row);
        }
}

void CDTest::rowToggled(QListWidgetItem* item)
{
    const int row = list_->row(item);
    if (row < 0)
        return;
    for (const OffsetRange& r :
         check_.setIncluded(static_cast<size_t>(row), item->checkState() == Qt::Checked)) {
        inputModel_->cellsChanged(r.first, r.last);
        outputModel_->cellsChanged(r.first, r.last);
    }
}

bool CDTest::eventFilter(QObject* watched, QEvent* event)
{
    if (!inputView_ || !outputView_)
        return QDialog::eventFilter(watched, event);
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched == inputView_->verticalHeader()->viewport() ||
        watched == outputView_->verticalHeader()->viewport()) {
        // A press on a row label opens nothing, but it sets or uses up the right-press flag.
        if (press)
            skipNextPress_ = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        return QDialog::eventFilter(watched, event);
    }
    const bool input = watched == inputView_->viewport();
    if (!input && watched != outputView_->viewport())
        return QDialog::eventFilter(watched, event);
    if (press) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            skipNextPress_ = true;
            return true;
        }
        if (skipNextPress_) {
            skipNextPress_ = false;
            return true;
        }
        if (mouse->button() != Qt::LeftButton)
            return true;
        QTableView* view = input ? inputView_ : outputView_;
        const QModelIndex index = view->indexAt(mouse->position().toPoint());
        if (!index.isValid())
            return true;
        showClaimants(input ? inputModel_ : outputModel_, index);
        // A pop-up still open is replaced.
        delete bitShow_;
        bitShow_ = new CDBitShow(this);
        bitShow_->showByte(check_.map(), !input, MemoryMapModel::offsetOf(index),
                           mouse->globalPosition().toPoint());
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (bitShow_)
            bitShow_->hide();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tk880
