/*
 * Shows a gateway's monitor polls in a table and, once the by-command tabs exist, also as decoded
 * values and as a trend; the datagrams can be saved to a file. The constructor starts one job that
 * starts, runs and stops the session on a worker, and an observer posts each poll to onPoll on the
 * UI thread. Pausing is passed to the row list alone, so the trend, the decoded values and the
 * file go on. Closing does not wait for the worker: it requests the stop and hands the runner to
 * the keeper, while the job's shared pointers keep the session and network alive.
 */
#include "CStakeout.h"

#include "EthernetRunner.h"
#include "ListColumns.h"
#include "TagView.h"
#include "TrendPlot.h"

#include "ethernet/RecordingNetwork.h"
#include "link/JobKeeper.h"
#include "link/ui/CLinkLogView.h"

#include "model/Prompter.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

namespace tk880 {

namespace {

// Carries the session's callbacks from the worker to the UI thread, so the session never touches a
// widget itself.
class PostingMonitor : public MonitorObserver {
public:
    PostingMonitor(link::WorkerRunner& runner, std::function<void(MonitorPoll)> polled,
                   std::function<void(bool)> interrupted)
        : runner_(runner), polled_(std::move(polled)), interrupted_(std::move(interrupted))
    {}
    void polled(const MonitorPoll& p) override
    {
        // The closure owns copies of the callback and the poll, because it may run after this call
        // has returned.
        runner_.post([f = polled_, p] { f(p); });
    }
    void interrupted(bool anyData) override
    {
        runner_.post([f = interrupted_, anyData] { f(anyData); });
    }

private:
    // Handing the dialog's unique_ptr to the keeper does not move the runner object, so this
    // reference stays valid as long as the runner lives.
    link::WorkerRunner& runner_;
    std::function<void(MonitorPoll)> polled_;
    std::function<void(bool)> interrupted_;
};

struct Column {
    const char* header;
    int width;
};
// onPoll fills its cells in this order, and the loops count four columns by a literal.
constexpr Column kColumns[] = {{"序号", 50}, {"时间", 80}, {"数据方向", 150}, {"数据 / 异常代码", 300}};

// Given to the session as its source of time texts. The fixed form, such as 09:05:00, is the one
// the time column is measured for.
std::string timeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
}

}  // namespace

CStakeout::CStakeout(std::string targetAddress, EthernetSettings settings, Prompter& prompter,
                     link::JobKeeper& keeper, QWidget* parent, PathAsker askPath, link::FrameLog* frameLog)
    : QDialog(parent),
      targetAddress_(std::move(targetAddress)),
      settings_(std::move(settings)),
      prompter_(prompter),
      keeper_(keeper),
      askPath_(std::move(askPath))
{
    setWindowTitle(QString::fromUtf8(kTitle));
    list_ = new QTableWidget(0, 4, this);
    list_->setObjectName(QStringLiteral("list"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    for (int c = 0; c < 4; ++c) {
        list_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kColumns[c].header)));
        list_->setColumnWidth(c, kColumns[c].width);
    }
    // Number, time and direction hold texts known in advance: their columns fit those in the
    // list's font. The data column takes the rest of the width.
    fitColumn(*list_, 0, kColumns[0].width, {QStringLiteral("152")});
    fitColumn(*list_, 1, kColumns[1].width, {QStringLiteral("00:00:00")});
    fitColumn(*list_, 2, kColumns[2].width, {QString::fromUtf8(kToProfibus), QString::fromUtf8(kToEthernet)});
    fitColumn(*list_, 3, kColumns[3].width);
    list_->horizontalHeader()->setStretchLastSection(true);
    save_ = new QPushButton(QStringLiteral("保存内容"), this);
    pause_ = new QPushButton(QStringLiteral("暂停显示"), this);
    exit_ = new QPushButton(QStringLiteral("退出"), this);
    logButton_ = link::makeFrameLogButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(pause_);
    buttons->addStretch(1);
    buttons->addWidget(logButton_);
    buttons->addWidget(exit_);
    // The list stays the monitor's own; the reading by command is a tab beside it.
    tabs_ = new QTabWidget(this);
    tabs_->addTab(list_, QStringLiteral("数据列表"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    resize(std::max(640, listWidthFor(*list_) + 2 * layout->contentsMargins().left()), 420);
    // The default asker reads tagView_ when it is called, not here, so a later showByCommand adds
    // the CSV choice to it.
    if (!askPath_) {
        askPath_ = [this]() -> std::optional<std::string> {
            const QString text = QStringLiteral("文本文件 (*.txt)");
            const QString csv = QStringLiteral("按命令的CSV文件 (*.csv)");
            QString filter = text;
            const QString path = QFileDialog::getSaveFileName(
                this, QString(), QString(), tagView_ ? text + QStringLiteral(";;") + csv : text, &filter);
            if (path.isEmpty())
                return std::nullopt;
            // With the by-command tab, "data" under the CSV filter becomes "data.csv", and a typed
            // "data.csv" counts as CSV under either filter. Without the tab, "data.csv" becomes
            // "data.csv.txt". The ending matters because toggleSave picks the file format by it.
            if (tagView_ && (filter == csv || path.endsWith(QStringLiteral(".csv"))))
                return QFile::encodeName(
                           path.endsWith(QStringLiteral(".csv")) ? path : path + QStringLiteral(".csv"))
                    .toStdString();
            const QString named =
                path.endsWith(QStringLiteral(".txt")) ? path : path + QStringLiteral(".txt");
            return QFile::encodeName(named).toStdString();
        };
    }
    connect(pause_, &QPushButton::clicked, this, &CStakeout::togglePause);
    connect(save_, &QPushButton::clicked, this, &CStakeout::toggleSave);
    connect(exit_, &QPushButton::clicked, this, &CStakeout::reject);

    // Returning here leaves runner_, session_ and network_ null, which is why stopMonitoring tests
    // runner_ before it uses the others.
    if (targetAddress_.empty())
        return;
    // The job holds the session and the network, so both last until its goodbye has gone.
    network_ = std::make_shared<PosixNetwork>();
    runner_ = makeEthernetRunner(network_);
    // The recorder, when there is one, goes with the job like the network it wraps.
    std::shared_ptr<RecordingNetwork> recording;
    if (frameLog) {
        recording = std::make_shared<RecordingNetwork>(*network_, *frameLog, frameLog->begin(kTitle),
                                                       settings_.monitorPort);
        link::attachFrameLog(logButton_, this, *frameLog);
    }
    // The cast gives both arms of the conditional a common type, the Network interface, since the
    // recorder and the plain network are different classes.
    session_ = std::make_shared<MonitorSession>(recording ? static_cast<Network&>(*recording) : *network_,
                                                runner_->clock(), settings_, timeOfDay);
    auto observer = std::make_shared<PostingMonitor>(
        *runner_, [this](MonitorPoll p) { onPoll(p); }, [this](bool anyData) { onInterrupted(anyData); });
    // Local copies for the job to capture: it shares ownership and does not read the dialog's
    // members, as it may outlast the dialog.
    std::shared_ptr<MonitorSession> session = session_;
    std::shared_ptr<PosixNetwork> network = network_;
    const std::string target = targetAddress_;
    running_ = runner_->start<MonitorSession::End>(
        [session, network, recording, observer, target] {
            session->start(target);
            const MonitorSession::End end = session->run(*observer);
            // The stop runs on the worker, so its pause does not block the UI. A run that ended as
            // interrupted skips it.
            if (end != MonitorSession::End::Interrupted)
                session->stop();
            return end;
        },
        [this](MonitorSession::End) {
            running_ = false;
            Q_EMIT monitoringEnded();
        });
}

// Covers a dialog destroyed without reject. After a reject runner_ is already null and the call
// does nothing more.
CStakeout::~CStakeout()
{
    stopMonitoring();
}

void CStakeout::stopMonitoring()
{
    // Cleared at once, even though the job may still be busy with its goodbye.
    running_ = false;
    if (!runner_)
        return;
    if (runner_->busy()) {
        // Receives end now; the job sends the stop frame after its pause, kept by the
        // application while this dialog goes.
        session_->requestStop();
        // Comes after the stop request, so a receive that wakes up does so with the request
        // already made.
        network_->interruptReceives();
        keeper_.keep(std::move(runner_));
    }
    // Destroys an idle runner; after the hand-over above runner_ is null and this does nothing.
    runner_.reset();
}

// Only the first call counts: a later one returns at once and the first configuration stays in
// use.
void CStakeout::showByCommand(const ConfigSnapshot& config, const TagSettings& settings,
                              const std::string& tagFile)
{
    if (tagView_)
        return;
    tagView_ = new TagView(config, settings, tagFile, this);
    tabs_->addTab(tagView_, QString::fromUtf8(TagView::kCaption));
    trendView_ = new TrendView(this);
    tabs_->addTab(trendView_, QString::fromUtf8(TrendView::kCaption));
    connect(tagView_, &TagView::trendRequested, this, [this](const std::vector<size_t>& elements) {
        const TagMap& map = tagView_->map();
        for (size_t e : elements) {
            const TagElement& el = map.elements()[e];
            // The CSV column title is built and parsed back to get name, address and type as
            // separate parts for the series label.
            const auto title = TagCsv::parseTitle(TagCsv::columnTitle(map, el));
            // The element's index is the series key, which onPoll uses to find the element again.
            trendView_->plot()->addSeries(e, title->name + " " + title->mapAddress + " " + title->type);
        }
        tabs_->setCurrentWidget(trendView_);
    });
    // The series name elements of the old map.
    connect(tagView_, &TagView::mapRebuilt, trendView_->plot(), &TrendPlot::clearSeries);
    connect(tagView_, &TagView::sideFileFailed, this, [this](const std::string& path) {
        prompter_.inform("无法写入 " + path + "，显示方式只在本次监视中有效");
    });
    connect(trendView_, &TrendView::saveFailed, this,
            [this](const std::string& path) { prompter_.inform("无法保存图像到 " + path); });
}

void CStakeout::onPoll(const MonitorPoll& p)
{
    // The file numbers are read below with the index of the samples, so there has to be one for
    // each sample.
    const MonitorList::PollUpdate pu = rows_.add(p);
    const MonitorList::Update& u = pu.listed;
    if (u.cleared)
        list_->setRowCount(0);
    for (const MonitorRow& r : u.added) {
        const int row = list_->rowCount();
        list_->insertRow(row);
        const QString texts[] = {QString::number(r.number), QString::fromStdString(r.time),
                                 QString::fromUtf8(r.direction.c_str()), QString::fromStdString(r.data)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(Qt::AlignCenter);
            list_->setItem(row, c, item);
        }
    }
    // A poll that adds no row leaves the scroll position alone.
    if (!u.added.empty()) {
        // The rows shown decide, should a text be wider than the ones measured in advance.
        for (int c = 0; c < 3; ++c)
            fitColumn(*list_, c, list_->columnWidth(c));
        list_->scrollToBottom();
    }
    // showByCommand creates both views together, so a trend view means that tagView_ is set as
    // well.
    if (trendView_ && trendView_->plot()->seriesCount() > 0) {
        // Every datagram is a point of the trend, at its own arrival time.
        TrendPlot& plot = *trendView_->plot();
        const std::vector<size_t> keys = plot.keys();
        for (const MonitorSample& s : p.samples) {
            const AreaData area{s.toProfibusBytes.data(), s.toProfibusBytes.size(), s.toEthernetBytes.data(),
                                s.toEthernetBytes.size()};
            // Three samples and two series give at most six points, as an element without a number
            // for a sample adds none. The keys fit the present map because a rebuilt map clears
            // the series.
            for (size_t key : keys)
                if (auto v = tagView_->map().number(tagView_->map().elements()[key], area))
                    plot.addPoint(key, s.at.count(), *v);
        }
    }
    // Only the newest sample of the poll is shown as values, while the trend and the file take
    // each one.
    if (tagView_ && !p.samples.empty()) {
        const MonitorSample& s = p.samples.back();
        tagView_->showData({s.toProfibusBytes.data(), s.toProfibusBytes.size(), s.toEthernetBytes.data(),
                            s.toEthernetBytes.size()},
                           s.time);
    }
    // saving_ is tested before each sample, so an error ends the loop: if the second of five
    // fails, one message appears and the last three are not tried.
    for (size_t i = 0; i < p.samples.size() && saving_ && csv_.isOpen(); ++i) {
        const MonitorSample& s = p.samples[i];
        if (auto message = csv_.append(s.time, {s.toProfibusBytes.data(), s.toProfibusBytes.size(),
                                                s.toEthernetBytes.data(), s.toEthernetBytes.size()})) {
            // Cleared before the message, so a poll delivered while the message is open is not
            // saved.
            saving_ = false;
            save_->setText(QStringLiteral("保存内容"));
            prompter_.inform(*message);
        }
    }
    // Every datagram of the poll is saved, each with its own arrival time.
    for (size_t i = 0; i < p.samples.size() && saving_ && recorder_.isOpen(); ++i) {
        if (auto message = recorder_.append(pu.fileNumbers[i], p.samples[i])) {
            // Reported once; saving stops and monitoring goes on.
            saving_ = false;
            save_->setText(QStringLiteral("保存内容"));
            prompter_.inform(*message);
        }
    }
    // Emitted once for each poll, after the table, the views and the file have been served.
    Q_EMIT sampleShown();
}

// Shown rows and an open save file are left as they are; only the running state changes and the
// user is told.
void CStakeout::onInterrupted(bool anyData)
{
    running_ = false;
    prompter_.inform(anyData ? kInterruptedText : kNoMonitorDataText);
}

void CStakeout::togglePause()
{
    if (!rows_.paused()) {
        rows_.setPaused(true);
        pause_->setText(QStringLiteral("继续显示"));
    } else {
        rows_.setPaused(false);
        pause_->setText(QStringLiteral("暂停显示"));
        // Pausing leaves the old rows in view. Resuming empties the table, which fills again from
        // the next poll that adds rows.
        list_->setRowCount(0);
    }
}

void CStakeout::toggleSave()
{
    if (saving_) {
        // Either file may be the one in use, so both are closed.
        recorder_.close();
        csv_.close();
        saving_ = false;
        save_->setText(QStringLiteral("保存内容"));
        return;
    }
    if (!prompter_.askOkCancel(kSaveQuestion, {}, PromptIcon::Question)) {
        save_->setText(QStringLiteral("保存内容"));
        return;
    }
    saving_ = true;
    if (auto path = askPath_()) {
        std::string error;
        // The size test comes first because the subtraction is unsigned: a one-letter path would
        // give a huge start position and compare would throw. For "x.csv" the comparison starts at
        // 1.
        const bool byCommand =
            tagView_ && path->size() >= 4 && path->compare(path->size() - 4, 4, ".csv") == 0;
        // Just one of the two files is opened. The CSV gets the map and the elements shown at this
        // moment.
        if (byCommand ? csv_.open(*path, tagView_->map(), tagView_->shownElements(), error)
                      : recorder_.open(*path, error)) {
            save_->setText(QStringLiteral("停止保存"));
        } else {
            saving_ = false;
            prompter_.inform(error);
        }
    }
}

// The exit button, Esc and closing the window all come here. Monitoring is stopped first, and a
// poll that still arrives finds both files closed.
void CStakeout::reject()
{
    stopMonitoring();
    recorder_.close();
    csv_.close();
    QDialog::reject();
}

}  // namespace tk880
