/*
 * Runs the gateway search on a worker thread and shows its progress, its result table and the row
 * the user picks. The first show event and the refresh button both lead to startSearch, whose job
 * calls the session on the worker and passes the outcome to showOutcome. Choosing a row writes to
 * the caller's target and flags at once, before the dialog is accepted. The job holds plain
 * pointers to the session and the observer, so the worker must have ended before either is
 * destroyed.
 */
#include "CSearch.h"

#include "ethernet/RecordingNetwork.h"
#include "link/ui/CLinkLogView.h"

#include "EthernetRunner.h"
#include "ListColumns.h"

#include "model/SharedFlags.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tk880 {

namespace {

// Moves the worker's progress and status to the dialog, on the UI thread.
class PostingObserver : public SearchObserver {
public:
    // The runner is held by reference and must outlive this observer; CSearch declares observer_
    // after runner_, so the observer is destroyed first.
    PostingObserver(link::WorkerRunner& runner, QProgressBar* bar, QLabel* label)
        : runner_(runner), bar_(bar), label_(label)
    {}
    void progress(int value) override
    {
        runner_.post([bar = bar_, value] { bar->setValue(value); });
    }
    void status(const std::string& text) override
    {
        // The text is copied into the closure, since the caller's string may be gone by the time
        // the label is set.
        runner_.post([label = label_, text] { label->setText(QString::fromStdString(text)); });
    }

private:
    link::WorkerRunner& runner_;
    QProgressBar* bar_;
    QLabel* label_;
};

struct Column {
    const char* header;
    int width;
};
// showOutcome fills its cells in this order and treats column 2 as the address. The loops and the
// table count six columns by a literal, so a new column means changing those too.
constexpr Column kColumns[] = {{"序号", 43},     {"型号", 85},     {"IP地址", 125},
                               {"MAC地址", 155}, {"固件版本", 75}, {"状态", 105}};

}  // namespace

// The mode and address are copied out of `target` here, because a click on a row changes `target`
// while the search must keep the values the dialog was opened with.
CSearch::CSearch(EthernetSettings settings, EthernetTarget& target, SharedFlags& flags, QWidget* parent,
                 FirewallProbe firewall)
    : QDialog(parent),
      settings_(std::move(settings)),
      target_(target),
      flags_(flags),
      direct_(target.directMode),
      directAddress_(target.targetAddress),
      network_(std::make_shared<PosixNetwork>()),
      runner_(makeEthernetRunner(network_))
{
    setWindowTitle(QString::fromUtf8(kTitle));
    list_ = new QTableWidget(0, 6, this);
    list_->setObjectName(QStringLiteral("list"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->verticalHeader()->hide();
    for (int c = 0; c < 6; ++c) {
        auto* h = new QTableWidgetItem(QString::fromUtf8(kColumns[c].header));
        list_->setHorizontalHeaderItem(c, h);
        list_->setColumnWidth(c, kColumns[c].width);
    }
    // The dialog is not visible yet, so this sets only the column widths; the resize below
    // accounts for them.
    fitColumns();
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    status_ = new QLabel(QString::fromUtf8(kSearchingText), this);
    // A search that found nothing names what to check next: the text wraps.
    status_->setWordWrap(true);
    login_ = new QPushButton(QStringLiteral("登陆"), this);
    refresh_ = new QPushButton(QStringLiteral("刷新"), this);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    logButton_ = link::makeFrameLogButton(this);
    login_->setDefault(true);
    login_->setEnabled(false);
    refresh_->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(login_);
    buttons->addWidget(refresh_);
    buttons->addWidget(cancel_);
    buttons->addWidget(logButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    // With margins of 9 pixels, a list needing 588 gives 606 and the dialog opens at 620; one
    // needing 640 gives 658.
    resize(std::max(620, listWidthFor(*list_) + 2 * layout->contentsMargins().left()), 300);

    observer_ = std::make_unique<PostingObserver>(*runner_, progress_, status_);
    // Kept as a member because setFrameLog builds a second session with it.
    firewall_ = std::move(firewall);
    session_ = std::make_unique<SearchSession>(*network_, runner_->clock(), settings_, firewall_);

    connect(list_, &QTableWidget::cellClicked, this, [this](int row, int) { chooseRow(row); });
    // A double click on a gateway chooses it and logs in, as a click and "登陆" do.
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        chooseRow(row);
        // The button is enabled only once a row has been chosen since the last search began, so
        // its state tells whether there is a gateway to log in to.
        if (login_->isEnabled())
            accept();
    });
    connect(login_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(refresh_, &QPushButton::clicked, this, [this] { startSearch(false); });
}

void CSearch::setFrameLog(link::FrameLog& log)
{
    // Before the first search, which starts as the dialog is shown.
    if (started_ || runner_->busy())
        return;
    // On a repeated call the old session works through the old recorder, which the next line
    // destroys, so the session goes first.
    session_.reset();
    // The recorder wraps the same network the runner cancels, so cancelling still reaches the
    // sockets of a recorded search.
    recording_ = std::make_unique<RecordingNetwork>(*network_, log, log.begin(kTitle), settings_.monitorPort);
    session_ = std::make_unique<SearchSession>(*recording_, runner_->clock(), settings_, firewall_);
    link::attachFrameLog(logButton_, this, log);
}

CSearch::~CSearch()
{
    // The worker uses the session and the session the runner's network: the worker ends first,
    // then the session, then the network.
    runner_->cancelAndWait();
    session_.reset();
}

// Both accept and reject end here. With the session gone startSearch returns at once, so the
// object serves a single opening.
void CSearch::done(int result)
{
    // Closing in the middle of a search ends it at once and closes the socket.
    runner_->cancelAndWait();
    session_.reset();
    QDialog::done(result);
}

bool CSearch::searching() const
{
    return runner_->busy();
}

void CSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt can send further show events, for example after the window was minimised; only the first
    // may start a search by itself.
    if (!started_) {
        started_ = true;
        startSearch(true);
    }
}

void CSearch::startSearch(bool first)
{
    if (runner_->busy() || !session_)
        return;
    refresh_->setEnabled(false);
    // A refresh searches again: everything found before is forgotten.
    login_->setEnabled(false);
    list_->setRowCount(0);
    found_.clear();
    progress_->setValue(0);
    status_->setText(QString::fromUtf8(kSearchingText));
    // Everything the job needs is copied to locals, so the worker does not read the dialog's
    // members while the UI thread uses them.
    SearchSession* session = session_.get();
    SearchObserver* observer = observer_.get();
    const bool direct = direct_;
    const std::string address = directAddress_;
    runner_->start<SearchOutcome>(
        [session, observer, first, direct, address] {
            return first ? session->run(direct, address, observer) : session->refresh(observer);
        },
        [this](SearchOutcome out) { showOutcome(out); });
}

void CSearch::showOutcome(const SearchOutcome& out)
{
    if (out.cancelled)
        return;
    progress_->setValue(out.progress);
    status_->setText(QString::fromStdString(out.status));
    refresh_->setEnabled(out.refreshEnabled);
    // With nothing found, the list stays empty as startSearch left it and only the status explains
    // the result.
    if (!out.found.empty()) {
        found_ = out.found;
        list_->setRowCount(0);
        for (const CEquipment& e : found_) {
            const int row = list_->rowCount();
            list_->insertRow(row);
            const std::string texts[] = {e.number, e.model, addressColumnText(e), e.mac, e.firmware, e.state};
            for (int c = 0; c < 6; ++c) {
                auto* item = new QTableWidgetItem(QString::fromStdString(texts[c]));
                item->setTextAlignment(Qt::AlignCenter);
                item->setToolTip(item->text());
                list_->setItem(row, c, item);
            }
            if (e.outsideSubnets) {
                // Listed, but a connection to it will fail: the address says so, the tip says why.
                QTableWidgetItem* ip = list_->item(row, 2);
                ip->setText(QString::fromStdString(addressColumnText(e) + "（" + kOutsideSubnetsMark + "）"));
                ip->setToolTip(QString::fromStdString(outsideSubnetsNotice(e.ip, e.answeredOn)));
            }
        }
        fitColumns();
    }
    Q_EMIT searchEnded();
}

void CSearch::fitColumns()
{
    // The widest texts each column can hold, so the list does not change width row by row.
    const QString widest[] = {QStringLiteral("99"),
                              QStringLiteral("KVS-600QT"),
                              QStringLiteral("255.255.255.255"),
                              QStringLiteral("00-00-00-00-00-00"),
                              QStringLiteral("99.99"),
                              QStringLiteral("允许远程配置")};
    for (int c = 0; c < 6; ++c)
        fitColumn(*list_, c, kColumns[c].width, {widest[c]});
    // A dialog too narrow for its columns grows, as far as the screen allows.
    const int wanted = listWidthFor(*list_) + (width() - list_->width());
    if (isVisible() && wanted > width()) {
        const QScreen* s = screen();
        // The window frame counts against the screen too: 1280 available and a frame of 16 leave
        // room for 1264.
        const int room = s ? s->availableGeometry().width() - (frameGeometry().width() - width()) : wanted;
        resize(std::min(wanted, room), height());
    }
}

// Rows and found_ share one order, so the row is the index. While a search runs found_ is empty
// and a click changes nothing.
void CSearch::chooseRow(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= found_.size())
        return;
    // A copy, so it does not depend on found_, which the next search clears.
    chosen_ = found_[static_cast<size_t>(row)];
    chosenModel_ = chooseEquipment(target_, flags_, *chosen_);
    list_->selectRow(row);
    login_->setEnabled(true);
}

}  // namespace tk880
