#include "CStakeout.h"

#include "EthernetRunner.h"
#include "ListColumns.h"

#include "link/JobKeeper.h"

#include "model/Prompter.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

namespace tk880 {

namespace {

class PostingMonitor : public MonitorObserver {
public:
    PostingMonitor(link::WorkerRunner& runner, std::function<void(MonitorPoll)> polled,
                   std::function<void(bool)> interrupted)
        : runner_(runner), polled_(std::move(polled)), interrupted_(std::move(interrupted))
    {
    }
    void polled(const MonitorPoll& p) override
    {
        runner_.post([f = polled_, p] { f(p); });
    }
    void interrupted(bool anyData) override
    {
        runner_.post([f = interrupted_, anyData] { f(anyData); });
    }

private:
    link::WorkerRunner& runner_;
    std::function<void(MonitorPoll)> polled_;
    std::function<void(bool)> interrupted_;
};

struct Column {
    const char* header;
    int width;
};
constexpr Column kColumns[] = {{"序号", 50}, {"时间", 80}, {"数据方向", 150}, {"数据 / 异常代码", 300}};

std::string timeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
}

}  // namespace

CStakeout::CStakeout(std::string targetAddress, EthernetSettings settings, Prompter& prompter,
                     link::JobKeeper& keeper, QWidget* parent, PathAsker askPath)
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
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(pause_);
    buttons->addStretch(1);
    buttons->addWidget(exit_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(std::max(640, listWidthFor(*list_) + 2 * layout->contentsMargins().left()), 420);
    if (!askPath_) {
        askPath_ = [this]() -> std::optional<std::string> {
            const QString path = QFileDialog::getSaveFileName(this, QString(), QString(),
                                                              QStringLiteral("文本文件 (*.txt)"));
            if (path.isEmpty())
                return std::nullopt;
            const QString named =
                path.endsWith(QStringLiteral(".txt")) ? path : path + QStringLiteral(".txt");
            return QFile::encodeName(named).toStdString();
        };
    }
    connect(pause_, &QPushButton::clicked, this, &CStakeout::togglePause);
    connect(save_, &QPushButton::clicked, this, &CStakeout::toggleSave);
    connect(exit_, &QPushButton::clicked, this, &CStakeout::reject);

    if (targetAddress_.empty())
        return;
    // The job holds the session and the network, so both last until its goodbye has gone.
    network_ = std::make_shared<PosixNetwork>();
    runner_ = makeEthernetRunner(network_);
    session_ = std::make_shared<MonitorSession>(*network_, runner_->clock(), settings_, timeOfDay);
    auto observer = std::make_shared<PostingMonitor>(
        *runner_, [this](MonitorPoll p) { onPoll(p); }, [this](bool anyData) { onInterrupted(anyData); });
    std::shared_ptr<MonitorSession> session = session_;
    std::shared_ptr<PosixNetwork> network = network_;
    const std::string target = targetAddress_;
    running_ = runner_->start<MonitorSession::End>(
        [session, network, observer, target] {
            session->start(target);
            const MonitorSession::End end = session->run(*observer);
            if (end != MonitorSession::End::Interrupted)
                session->stop();
            return end;
        },
        [this](MonitorSession::End) {
            running_ = false;
            Q_EMIT monitoringEnded();
        });
}

CStakeout::~CStakeout()
{
    stopMonitoring();
}

void CStakeout::stopMonitoring()
{
    running_ = false;
    if (!runner_)
        return;
    if (runner_->busy()) {
        // Receives end now; the job sends the stop frame after its pause, kept by the
        // application while this dialog goes.
        session_->requestStop();
        network_->interruptReceives();
        keeper_.keep(std::move(runner_));
    }
    runner_.reset();
}

void CStakeout::onPoll(const MonitorPoll& p)
{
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
    if (!u.added.empty()) {
        // The rows shown decide, should a text be wider than the ones measured in advance.
        for (int c = 0; c < 3; ++c)
            fitColumn(*list_, c, list_->columnWidth(c));
        list_->scrollToBottom();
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
    Q_EMIT sampleShown();
}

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
        list_->setRowCount(0);
    }
}

void CStakeout::toggleSave()
{
    if (saving_) {
        recorder_.close();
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
        if (recorder_.open(*path, error)) {
            save_->setText(QStringLiteral("停止保存"));
        } else {
            saving_ = false;
            prompter_.inform(error);
        }
    }
}

void CStakeout::reject()
{
    stopMonitoring();
    recorder_.close();
    QDialog::reject();
}

}  // namespace tk880
