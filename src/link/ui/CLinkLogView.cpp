/*
 * Shows the frames of one logged session in a table that keeps up with a running link. A timer
 * polls the log; refresh() rebuilds the session list when it changed, picks the session to show
 * and lets the table model append the frames it does not hold yet. The view reads the model
 * through a filtering proxy, so rows taken from the view must be mapped back before they index the
 * model. Copying uses the selected rows, while saving reads the whole session from the log,
 * whatever the filter hides.
 */
#include "CLinkLogView.h"

#include "link/FrameDecoder.h"
#include "link/Pcapng.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace tk880::link {

namespace {

// A red that keeps a readable contrast on the table's base colour, light or dark.
QColor failureColour(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    return base.lightnessF() > 0.5 ? QColor(176, 0, 0) : QColor(255, 120, 120);
}

// Under this role the model answers whether a row's verdict is a failure, so the filter need not
// parse displayed text.
constexpr int kFilterRole = Qt::UserRole + 1;

class VerdictFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // The mode is the index of the filter combo, so the order of its items must match the values
    // of the mode enum.
    void setMode(int mode)
    {
        mode_ = mode;
        // Without this the rows already filtered would keep the result of the previous mode.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (mode_ == CLinkLogView::All)
            return true;
        // Column 0 will do, since the model answers this role before it looks at the column.
        const bool failure = sourceModel()->index(row, 0, parent).data(kFilterRole).toBool();
        return mode_ == CLinkLogView::FailuresOnly ? failure : !failure;
    }

private:
    int mode_ = CLinkLogView::All;
};

}  // namespace

FrameTableModel::FrameTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The reset empties the table first, then refresh() loads the new session's frames as an ordinary
// insertion. A null session leaves the table empty.
void FrameTableModel::setSession(std::shared_ptr<SessionLog> session)
{
    beginResetModel();
    session_ = std::move(session);
    rows_.clear();
    endResetModel();
    refresh();
}

size_t FrameTableModel::refresh()
{
    if (!session_)
        return 0;
    // The rows held are the session's first frames in order, so their number is where the next
    // fetch starts.
    std::vector<FrameEntry> more = session_->frames(rows_.size());
    if (more.empty())
        return 0;
    const int first = static_cast<int>(rows_.size());
    // Qt wants the last row inclusive: with 40 rows held and 3 new frames this announces rows 40
    // to 42. An empty batch would give a last row before the first, hence the early return above.
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    std::move(more.begin(), more.end(), std::back_inserter(rows_));
    endInsertRows();
    return more.size();
}

int FrameTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FrameTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FrameTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !session_ || index.row() >= rowCount())
        return {};
    const FrameEntry& e = entry(index.row());
    if (role == kFilterRole)
        return isFailure(e.verdict);
    if (role == Qt::ForegroundRole && index.column() == VerdictColumn && isFailure(e.verdict))
        return failureColour(QApplication::palette());
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    // Microseconds since the session's start, shown as milliseconds: 1234567 becomes "1234.567".
    case Time: return QString::number(static_cast<double>(e.us - session_->startUs()) / 1000.0, 'f', 3);
    case Dir: return QString::fromUtf8(directionName(e.direction));
    case PeerColumn: return QString::fromStdString(session_->peerText(e));
    case Summary:
        // Decoded anew whenever the cell is asked for; the model stores just the raw frame.
        return QString::fromStdString(
            decodeFrame(e.link, e.direction, e.bytes.data(), e.bytes.size()).summary());
    case VerdictColumn: return QString::fromStdString(verdictText(e));
    default: return {};
    }
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by column number, so the order must match the column enum that data() switches on.
    static const char* const names[] = {"时间(ms)", "方向", "对端", "内容", "结果"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(names[section]) : QVariant();
}

CLinkLogView::CLinkLogView(FrameLog& log, QWidget* parent) : QDialog(parent), log_(log)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    setModal(false);
    model_ = new FrameTableModel(this);
    auto* filter = new VerdictFilter(this);
    proxy_ = filter;
    proxy_->setSourceModel(model_);
    sessions_ = new QComboBox(this);
    filter_ = new QComboBox(this);
    filter_->addItems({QStringLiteral("全部"), QStringLiteral("仅失败"), QStringLiteral("仅正常")});
    counters_ = new QLabel(this);
    counters_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table_ = new QTableView(this);
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    save_ = new QPushButton(QStringLiteral("保存..."), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会话:"), this));
    top->addWidget(sessions_, 1);
    top->addWidget(new QLabel(QStringLiteral("筛选:"), this));
    top->addWidget(filter_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(counters_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(760, 460);

    // activated comes from the user's choice and not from setCurrentIndex(), so the rebuild in
    // refresh() leaves followLatest_ alone. Picking the last item turns following on again.
    connect(sessions_, &QComboBox::activated, this, [this](int i) {
        // The user picked one: stay on it even when a newer session starts.
        followLatest_ = i == sessions_->count() - 1;
        chooseSession(i);
    });
    connect(filter_, &QComboBox::currentIndexChanged, this, [filter](int i) { filter->setMode(i); });
    connect(save_, &QPushButton::clicked, this, &CLinkLogView::save);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* copy = new QShortcut(QKeySequence::Copy, table_);
    // The copy key acts while the table or a child of it has the focus.
    copy->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, &CLinkLogView::copySelection);

    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &CLinkLogView::refresh);
    timer_->start();
    refresh();
}

int CLinkLogView::visibleRows() const
{
    return proxy_->rowCount();
}

void CLinkLogView::refresh()
{
    const auto all = log_.sessions();
    std::vector<uint64_t> ids;
    for (const auto& s : all)
        ids.push_back(s->id());
    // Rebuilding clears the combo, so it is done when the list of ids differs and not at every
    // tick.
    if (ids != sessionIds_) {
        const uint64_t shown = model_->session() ? model_->session()->id() : 0;
        sessionIds_ = ids;
        sessions_->clear();
        for (const auto& s : all)
            sessions_->addItem(QStringLiteral("%1  %2").arg(s->id()).arg(QString::fromStdString(s->title())));
        // The newest session is last; an empty list gives -1. When not following, the shown
        // session is looked up by id because its index may have moved: with ids 3, 4, 5 and 4
        // shown, the arrival of 6 keeps index 1, whereas following would pick 3. A shown session
        // that has left the log falls back to the newest.
        int pick = static_cast<int>(all.size()) - 1;
        if (!followLatest_) {
            const auto at = std::find(ids.begin(), ids.end(), shown);
            if (at != ids.end())
                pick = static_cast<int>(at - ids.begin());
        }
        sessions_->setCurrentIndex(pick);
        // Setting the same session again would reset the model and lose the user's selection, so
        // an unchanged id is skipped.
        if (pick >= 0 && all[static_cast<size_t>(pick)]->id() != shown)
            model_->setSession(all[static_cast<size_t>(pick)]);
        else if (pick < 0)
            model_->setSession(nullptr);
    }
    model_->refresh();
    const auto& session = model_->session();
    counters_->setText(session ? QString::fromStdString(link::countersText(session->counters())) : QString());
    save_->setEnabled(session != nullptr);
}

// Called for a choice in the combo; the closing refresh() brings the counters and the save button
// in line with the new session.
void CLinkLogView::chooseSession(int index)
{
    const auto all = log_.sessions();
    if (index >= 0 && static_cast<size_t>(index) < all.size())
        model_->setSession(all[static_cast<size_t>(index)]);
    refresh();
}

QString CLinkLogView::selectedText() const
{
    const auto& session = model_->session();
    if (!session)
        return {};
    // The set sorts the rows, so the text follows log order however they were selected. Mapping
    // matters under a filter: the first visible row may be row 7 of the model.
    std::set<int> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        rows.insert(proxy_->mapToSource(i).row());
    QString text;
    for (int row : rows)
        text += QString::fromStdString(frameLine(*session, model_->entry(row))) + QLatin1Char('\n');
    return text;
}

void CLinkLogView::copySelection() const
{
    const QString text = selectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// Returns an empty string on success, otherwise the text to show the user. The ending of the path
// chooses the format: .pcapng in any case gives a capture, anything else plain text with the
// counters on the first line.
QString CLinkLogView::saveTo(const QString& path) const
{
    const auto& session = model_->session();
    if (!session)
        return QStringLiteral("没有可保存的会话");
    QByteArray bytes;
    if (path.endsWith(QStringLiteral(".pcapng"), Qt::CaseInsensitive)) {
        const std::vector<uint8_t> file = writePcapng(*session);
        bytes = QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
    } else {
        std::string text = link::countersText(session->counters()) + '\n';
        for (const FrameEntry& e : session->frames())
            text += frameLine(*session, e) + '\n';
        bytes = QByteArray::fromStdString(text);
    }
    QFile out(path);
    // QFile buffers its writes, so the flush is needed for a late failure, such as a full disk, to
    // be reported here.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
        !out.flush())
        return out.errorString();
    return {};
}

void CLinkLogView::save()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("保存通信日志"), {}, QStringLiteral("抓包文件 (*.pcapng);;文本文件 (*.txt)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    const QString error = saveTo(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, QString::fromUtf8(kTitle), QStringLiteral("保存失败：%1").arg(error));
}

QPushButton* makeFrameLogButton(QWidget* owner)
{
    auto* b = new QPushButton(QString::fromUtf8(CLinkLogView::kTitle), owner);
    // Keeps Enter in a dialog from pressing this button.
    b->setAutoDefault(false);
    // Stays hidden until attachFrameLog() gives it a log to open.
    b->hide();
    return b;
}

void attachFrameLog(QPushButton* button, QWidget* owner, FrameLog& log)
{
    // Drops whatever was connected to clicked, so attaching again replaces the log instead of
    // opening two windows per click.
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    // The log is held by reference and must outlive the connection, which ends when the button or
    // the owner is destroyed.
    QObject::connect(button, &QPushButton::clicked, owner, [owner, &log] {
        auto* view = new CLinkLogView(log, owner);
        // Every click creates a new view, which is freed when closed rather than kept until the
        // owner goes.
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->show();
    });
    button->show();
}

}  // namespace tk880::link
