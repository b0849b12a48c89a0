/*
 * Sends the configuration to the gateway and reads it back from it, in two dialogs that stay
 * responsive while a worker does the network waits. A dialog owns a network, a runner and the
 * sessions; the runner executes a session call on the worker and hands its result to a lambda that
 * updates the widgets. A download goes through checks, connect, image building, send and an
 * optional read-back, and its connection is kept for the restart offered at close. An upload is
 * one job whose answer goes to the caller's function. The worker has to be stopped before a
 * session is destroyed, since the jobs hold plain pointers to the sessions.
 */
#include "CEthernetTransfer.h"

#include "EthernetRunner.h"

#include "link/RunnerPrompter.h"
#include "link/ui/CLinkLogView.h"

#include "ethernet/RecordingNetwork.h"

#include "ethernet/ImageEncoder.h"
#include "rules/DownloadChecks.h"

#include "model/Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tk880 {

namespace {

// Carries a session's status text to the label through the runner's queue, because a session
// reports from the worker and a widget may be touched only on the UI thread. The text is copied
// into the posted call; the label is held by pointer and the runner by reference, so both must
// outlive the observer.
class PostingStatus : public StatusObserver {
public:
    PostingStatus(link::WorkerRunner& runner, QLabel* label) : runner_(runner), label_(label) {}
    void status(const std::string& text) override
    {
        runner_.post([label = label_, text] { label->setText(QString::fromStdString(text)); });
    }

private:
    link::WorkerRunner& runner_;
    QLabel* label_;
};

void lay(QDialog* d, QLabel* target, QLabel* status, QPushButton* run, QPushButton* exit, QPushButton* log)
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(log);
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(target);
    // Wrapping matters because session messages can be long and addStatusLine puts further lines
    // under them.
    status->setWordWrap(true);
    layout->addWidget(status);
    layout->addLayout(buttons);
    d->resize(320, 120);
}

// The gateway a transfer talks to: its model when the search named one, its address and port.
QString targetLine(const std::string& model, const EthernetTarget& target, const EthernetSettings& settings)
{
    QString line = QStringLiteral("网关：");
    if (!model.empty())
        line += QString::fromStdString(model) + QLatin1Char(' ');
    line += QString::fromStdString(target.targetAddress) + QStringLiteral(":%1").arg(settings.gatewayPort);
    return line;
}

}  // namespace

// Members are initialised in the order the class declares them, so network_ must stay declared
// before runner_, which is made from it.
CEthernetDownload::CEthernetDownload(State& state, EthernetTarget target, EthernetSettings settings,
                                     Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      state_(state),
      target_(std::move(target)),
      settings_(std::move(settings)),
      prompter_(prompter),
      network_(std::make_shared<PosixNetwork>()),
      runner_(makeEthernetRunner(network_))
{
    setWindowTitle(QString::fromUtf8(kTitle));
    status_ = new QLabel(QString::fromUtf8(kPrompt), this);
    targetLine_ = new QLabel(targetLine({}, target_, settings_), this);
    download_ = new QPushButton(QStringLiteral("下载"), this);
    exit_ = new QPushButton(QStringLiteral("退出"), this);
    download_->setDefault(true);
    logButton_ = link::makeFrameLogButton(this);
    lay(this, targetLine_, status_, download_, exit_, logButton_);
    // The prompter and the observer must exist before makeSessions, which dereferences the one and
    // passes the other to the new session.
    workerPrompter_ = std::make_unique<link::RunnerPrompter>(*runner_, prompter_);
    observer_ = std::make_unique<PostingStatus>(*runner_, status_);
    makeSessions(*network_);
    connect(download_, &QPushButton::clicked, this, &CEthernetDownload::startDownload);
    connect(exit_, &QPushButton::clicked, this, &CEthernetDownload::reject);
}

// Waiting comes first because a running job uses session_ or readSession_ through a plain pointer.
CEthernetDownload::~CEthernetDownload()
{
    // The worker first, then the session (its socket), then the runner's network.
    runner_->cancelAndWait();
    readSession_.reset();
    session_.reset();
}

// Builds both sessions on `net`, which has to outlive them. It replaces whatever sessions there
// were, so it may run only while no job is using one.
void CEthernetDownload::makeSessions(Network& net)
{
    readSession_.reset();
    session_.reset();
    session_ = std::make_unique<DownloadSession>(net, runner_->clock(), settings_, *workerPrompter_,
                                                 observer_.get());
    // Without a status observer: the download's result stays on the status line.
    readSession_ = std::make_unique<UploadSession>(net, runner_->clock(), settings_, *workerPrompter_);
}

// Does nothing while a job runs. Call it before startDownload: the connection made there lives in
// session_ until the restart, and replacing the session loses it.
void CEthernetDownload::setFrameLog(link::FrameLog& log)
{
    if (runner_->busy())
        return;
    // The sessions go before recording_ is replaced, because after an earlier call they are built
    // on the old recording network.
    readSession_.reset();
    session_.reset();
    recording_ = std::make_unique<RecordingNetwork>(*network_, log, log.begin(kTitle), settings_.monitorPort);
    makeSessions(*recording_);
    link::attachFrameLog(logButton_, this, log);
}

// readingBack_ covers the moment between the end of the send and the start of the read-back job,
// when the runner may already be idle.
bool CEthernetDownload::busy() const
{
    return runner_->busy() || readingBack_;
}

// Rebuilds the whole line, so a later call replaces the model and an empty one leaves just the
// address and port.
void CEthernetDownload::setTargetModel(const std::string& model)
{
    targetLine_->setText(targetLine(model, target_, settings_));
}

void CEthernetDownload::startDownload()
{
    if (runner_->busy() || downloaded_)
        return;
    // The runner is still idle during the checks, so its busy test would not stop a second click
    // while they ask something; the disabled button does.
    download_->setEnabled(false);
    // The download's own checks first, then whatever else `check` would report.
    if (!runDownloadChecks(state_, prompter_, byteCountStep_).go ||
        !askRemainingProblems(state_, prompter_, target_.firmwareText)) {
        // Refused before anything was sent: the dialog is as it was opened, ready for another try.
        status_->setText(QString::fromUtf8(kPrompt));
        download_->setEnabled(true);
        Q_EMIT stepEnded();
        return;
    }
    status_->setText(QString::fromUtf8(kBusyText));
    // The job gets a pointer to the session and its own copy of the target, so the worker reads no
    // member of the dialog.
    DownloadSession* session = session_.get();
    const EthernetTarget target = target_;
    runner_->start<bool>([session, target] { return session->connect(target); },
                         [this](bool connected) {
                             if (connected)
                                 sendImage();
                             else
                                 failed();
                         });
}

void CEthernetDownload::failed()
{
    // Its message shown: the button is there for a retry.
    status_->setText(QString::fromUtf8(kRetryText));
    download_->setEnabled(true);
    Q_EMIT stepEnded();
}

void CEthernetDownload::sendImage()
{
    // Connected: the firmware's layout, its notices and refusals are shown here, on the UI thread,
    // and the worker gets the image to send.
    const DownloadImage image = buildDownloadImage(state_, target_.firmwareText, prompter_);
    if (!image.go) {
        // The connection is already open here. It is closed because another try begins with
        // connect again.
        session_->close();
        failed();
        return;
    }
    DownloadSession* session = session_.get();
    // The bytes are copied into the job, as `image` ends with this function while the worker may
    // still be sending.
    runner_->start<bool>([session, bytes = image.bytes] { return session->send(bytes); },
                         [this](bool ok) {
                             // From here on a true value blocks another startDownload and makes
                             // reject offer the restart.
                             downloaded_ = ok;
                             // The gateway has the image: one download per opening.
                             if (!ok) {
                                 failed();
                                 return;
                             }
                             // With a read-back, stepEnded is held until that has finished, so a
                             // listener hears of the two as one step.
                             if (readBack_) {
                                 // The runner takes the next job once this result is handled.
                                 readingBack_ = true;
                                 exit_->setEnabled(false);
                                 // A zero timer runs after control is back in the event loop, and
                                 // with the dialog as its context it is dropped if the dialog is
                                 // destroyed first.
                                 QTimer::singleShot(0, this, &CEthernetDownload::readBack);
                                 return;
                             }
                             Q_EMIT stepEnded();
                         });
}

// Uses readSession_, leaving session_ and its connection for the restart.
void CEthernetDownload::readBack()
{
    // Closing now would skip the restart offer: the read-back is waited for, within its limit.
    UploadSession* session = readSession_.get();
    const EthernetTarget target = target_;
    runner_->start<UploadResult>([session, target] { return session->upload(target); },
                                 [this](const UploadResult& result) {
                                     readingBack_ = false;
                                     exit_->setEnabled(true);
                                     // A failed read-back does not undo the download: downloaded_
                                     // stays true, only the added line differs, and the restart is
                                     // still offered.
                                     addStatusLine(result.ok ? readBack_(result.answer)
                                                             : kReadBackUnreadText);
                                     Q_EMIT stepEnded();
                                 });
}

void CEthernetDownload::addStatusLine(const std::string& line)
{
    status_->setText(status_->text() + QLatin1Char('\n') + QString::fromStdString(line));
}

void CEthernetDownload::reject()
{
    // The worker is stopped before the session is closed, so the two threads do not use the
    // session at once.
    if (runner_->busy()) {
        // Closed in the middle of a wait: it ends now, the socket closes, nothing else happens.
        runner_->cancelAndWait();
        session_->close();
        QDialog::reject();
        return;
    }
    // After a download the restart is offered on every close; a failed send leaves the dialog
    // open, and Cancel then closes it.
    if (downloaded_ && prompter_.confirmOkCancel(kRestartQuestion, {}, PromptIcon::Question)) {
        DownloadSession* session = session_.get();
        exit_->setEnabled(false);
        // reject returns here with the dialog still open; the closing is left to the result
        // lambda. The exit button is off meanwhile so that a second click does not land in the
        // busy branch and cancel the send.
        runner_->start<bool>([session] { return session->sendRestart(); },
                             [this](bool sent) {
                                 exit_->setEnabled(true);
                                 Q_EMIT stepEnded();
                                 // A failed send closed the connection and keeps the dialog open.
                                 if (!sent) {
                                     status_->setText(QString::fromUtf8(kRestartFailedText));
                                     return;
                                 }
                                 session_->close();
                                 // The dialog is closed before the message appears. prompter_ is a
                                 // member read after that, so the dialog object must live until
                                 // this lambda returns.
                                 QDialog::reject();
                                 prompter_.inform(kRestartSentText, kTitle, PromptIcon::Information);
                             });
        return;
    }
    session_->close();
    QDialog::reject();
}

// Built in the same order as the download: network, runner, prompter and observer, then the
// session that uses them. `apply` must hold a function, because startUpload calls it without a
// test and an empty std::function throws.
CEthernetUpload::CEthernetUpload(EthernetTarget target, EthernetSettings settings, Prompter& prompter,
                                 std::function<void(const std::vector<uint8_t>&)> apply, QWidget* parent)
    : QDialog(parent),
      target_(std::move(target)),
      settings_(std::move(settings)),
      prompter_(prompter),
      apply_(std::move(apply)),
      network_(std::make_shared<PosixNetwork>()),
      runner_(makeEthernetRunner(network_))
{
    setWindowTitle(QString::fromUtf8(kTitle));
    status_ = new QLabel(QString::fromUtf8(kPrompt), this);
    targetLine_ = new QLabel(targetLine({}, target_, settings_), this);
    upload_ = new QPushButton(QStringLiteral("上载"), this);
    exit_ = new QPushButton(QStringLiteral("退出"), this);
    upload_->setDefault(true);
    logButton_ = link::makeFrameLogButton(this);
    lay(this, targetLine_, status_, upload_, exit_, logButton_);
    workerPrompter_ = std::make_unique<link::RunnerPrompter>(*runner_, prompter_);
    observer_ = std::make_unique<PostingStatus>(*runner_, status_);
    makeSessions(*network_);
    connect(upload_, &QPushButton::clicked, this, &CEthernetUpload::startUpload);
    connect(exit_, &QPushButton::clicked, this, &CEthernetUpload::reject);
}

// Waits for the worker first, as its job holds a plain pointer to the session.
CEthernetUpload::~CEthernetUpload()
{
    runner_->cancelAndWait();
    session_.reset();
}

// This session does get the observer: it is the only one here, so its messages overwrite no other
// result.
void CEthernetUpload::makeSessions(Network& net)
{
    session_.reset();
    session_ =
        std::make_unique<UploadSession>(net, runner_->clock(), settings_, *workerPrompter_, observer_.get());
}

void CEthernetUpload::setFrameLog(link::FrameLog& log)
{
    if (runner_->busy())
        return;
    // Released before recording_ is replaced, since it may be built on the old one.
    session_.reset();
    recording_ = std::make_unique<RecordingNetwork>(*network_, log, log.begin(kTitle), settings_.monitorPort);
    makeSessions(*recording_);
    link::attachFrameLog(logButton_, this, log);
}

// The runner's state is enough here, as an upload is a single job with no follow-up step.
bool CEthernetUpload::busy() const
{
    return runner_->busy();
}

void CEthernetUpload::setTargetModel(const std::string& model)
{
    targetLine_->setText(targetLine(model, target_, settings_));
}

// Connecting and reading are one job here. After a failure the button comes back for another try;
// after a success it stays off and uploaded_ turns further calls away.
void CEthernetUpload::startUpload()
{
    if (runner_->busy() || uploaded_)
        return;
    upload_->setEnabled(false);
    status_->setText(QString::fromUtf8(kBusyText));
    UploadSession* session = session_.get();
    const EthernetTarget target = target_;
    runner_->start<UploadResult>([session, target] { return session->upload(target); },
                                 [this](UploadResult r) {
                                     if (r.ok) {
                                         // Set before apply_ runs, so code called from there
                                         // already sees uploaded() as true. stepEnded follows
                                         // last, when the answer has been applied and any line
                                         // added to the status is in place.
                                         uploaded_ = true;
                                         apply_(r.answer);
                                     } else {
                                         status_->setText(QString::fromUtf8(kRetryText));
                                         upload_->setEnabled(true);
                                     }
                                     Q_EMIT stepEnded();
                                 });
}

// Appends to the text in place, so it has to come after the status it belongs under; a later
// status replaces both lines.
void CEthernetUpload::addStatusLine(const std::string& line)
{
    status_->setText(status_->text() + QLatin1Char('\n') + QString::fromStdString(line));
}

// Nothing is offered at this close, so one path serves an idle and a busy runner. The session is
// left to the destructor.
void CEthernetUpload::reject()
{
    // Closing in the middle of the upload drops it: nothing is applied.
    runner_->cancelAndWait();
    QDialog::reject();
}

}  // namespace tk880
