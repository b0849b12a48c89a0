#include "CDownload.h"

#include "link/ui/CLinkLogView.h"
#include "serial/RecordingLine.h"

#include "CDConfig.h"

#include "serial/PortSettings.h"
#include "serial/SerialDownload.h"
#include "serial/SerialPort.h"
#include "serial/SerialUpload.h"

#include "rules/DownloadChecks.h"

#include "model/Prompter.h"
#include "model/State.h"

#include "link/ui/UiPost.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tk880::serial {

namespace {
const char* const kRetryText = "下载未完成，请检查后点击“下载”重试";
const char* const kUploadRetryText = "上载未完成，请检查后点击“上载”重试";
}  // namespace

SerialDialog::SerialDialog(State& state, Prompter& prompter, const char* title, const char* action,
                           int actionId, QWidget* parent)
    : QDialog(parent),
      state_(state),
      prompter_(prompter),
      runner_(std::make_unique<link::WorkerRunner>(link::uiPost()))
{
    setWindowTitle(QString::fromUtf8(title));
    // 420 x 260 with the frame at 20, 8 and the buttons under it at the default font; laid out, so
    // a larger font or a longer step text makes it larger instead of cutting it.
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("frame"));
    panel_ = std::make_unique<ProgressPanel>(frame, state.model.hasFourSubnets());
    queued_ = std::make_unique<QueuedProgress>(*runner_, *panel_);
    action_ = new QPushButton(QString::fromUtf8(action), this);
    action_->setObjectName(QStringLiteral("button%1").arg(actionId));
    action_->setMinimumSize(90, 28);
    exit_ = new QPushButton(QStringLiteral("退出"), this);
    exit_->setObjectName(QStringLiteral("button2"));
    exit_->setMinimumSize(90, 28);
    logButton_ = link::makeFrameLogButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addSpacing(70);
    buttons->addWidget(action_);
    buttons->addSpacing(60);
    buttons->addWidget(exit_);
    buttons->addStretch(1);
    buttons->addWidget(logButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 18);
    layout->setSpacing(16);
    // The frame is at least 380 x 190, and as large as its lines need.
    auto* frameRow = new QHBoxLayout;
    frameRow->addWidget(frame);
    frameRow->addStrut(190);
    layout->addLayout(frameRow, 1);
    layout->addStrut(380);
    layout->addLayout(buttons);
    // Never smaller than what its texts need; it grows when a step text arrives that is longer.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    resize(layout->sizeHint().expandedTo(QSize(420, 260)));
    connect(exit_, &QPushButton::clicked, this, &SerialDialog::reject);
}

SerialDialog::~SerialDialog() = default;

namespace {

// A recorded line that owns the port it records: the port is closed after the recorder has
// judged the last reply.
struct OwnedPort {
    std::unique_ptr<SerialLine> port;
};
class RecordedPort : private OwnedPort, public RecordingLine {
public:
    RecordedPort(std::unique_ptr<SerialLine> p, link::FrameLog& log,
                 std::shared_ptr<link::SessionLog> session)
        : OwnedPort{std::move(p)}, RecordingLine(*port, log, std::move(session))
    {}
};

}  // namespace

void SerialDialog::setFrameLog(link::FrameLog& log)
{
    frameLog_ = &log;
    logSession_.reset();
    link::attachFrameLog(logButton_, this, log);
}

bool SerialDialog::openPort()
{
    std::unique_ptr<SerialLine> port =
        openConfiguredPort(state_.serialLink, state_.model.deviceType, prompter_);
    if (port && frameLog_) {
        // One session for the opening: a retry reopens the port into the same one.
        if (!logSession_) {
            const LinkSettings& s = state_.serialLink;
            const std::string device =
                s.portIndex >= 0 && static_cast<size_t>(s.portIndex) < s.comPorts.size()
                    ? s.comPorts[static_cast<size_t>(s.portIndex)].device
                    : std::string();
            logSession_ = frameLog_->begin(windowTitle().toStdString(), device);
        }
        if (logSession_)
            port = std::make_unique<RecordedPort>(std::move(port), *frameLog_, logSession_);
    }
    line_ = std::move(port);
    return line_ != nullptr;
}

bool SerialDialog::reopenPort()
{
    line_.reset();
    return openPort();
}

ExchangePace SerialDialog::pace() const
{
    return {state_.serialLink.fastTransfer, lineSettings(state_.serialLink).baud};
}

void SerialDialog::reject()
{
    if (runner_->busy()) {
        // The exchange under way ends at its next poll; the dialog closes when the worker is back.
        closing_ = true;
        runner_->cancel();
        action_->setEnabled(false);
        exit_->setEnabled(false);
        runner_->whenIdle([this] { ended(); });
        return;
    }
    line_.reset();
    QDialog::reject();
}

// Last step of both finished() methods. It clears closing_, so decisions that depend on that flag
// must be made before the call.
void SerialDialog::ended()
{
    exit_->setEnabled(true);
    if (closing_) {
        closing_ = false;
        line_.reset();
        // The base version is called directly: the stop has been handled and the line is already
        // released.
        QDialog::reject();
    }
}

// --- Download.

CDownload::CDownload(State& state, Prompter& prompter, QWidget* parent)
    : SerialDialog(state, prompter, "下载配置", "下载", 1026, parent)
{
    // Stays disabled until initDialog() has passed the completeness check.
    action_->setEnabled(false);
    connect(action_, &QPushButton::clicked, this, &CDownload::download);
}

bool CDownload::initDialog()
{
    showSerialSettingsOnce(state_.serialLink, state_.model.deviceType, parentWidget());
    if (!downloadIsComplete(state_, prompter_, byteCountStep_)) {
        prompter_.inform(kIncompleteMessage, {}, PromptIcon::Warning);
        return false;
    }
    action_->setEnabled(true);
    return openPort();
}

void CDownload::download()
{
    if (runner_->busy())
        return;
    // The download's own checks first, then whatever else `check` would report.
    if (!downloadMayStart(state_, prompter_) || !askRemainingProblems(state_, prompter_))
        return;
    // Every attempt opens the port afresh: a re-plugged adapter is a new device, and the old
    // handle would talk to nothing.
    if (!reopenPort())
        return;
    action_->setEnabled(false);
    // The worker gets a snapshot of the configuration; the state stays here.
    auto session = std::make_shared<SerialDownload>(state_.snapshot(), *line_, runner_->clock(), *queued_,
                                                    runner_->token().flag());
    session->setPace(pace());
    runner_->start<SerialOutcome>([session] { return session->run(); },
                                  [this](SerialOutcome outcome) { finished(std::move(outcome)); });
}

void CDownload::finished(SerialOutcome outcome)
{
    if (outcome.done() && readBack_ && !closing_ && line_) {
        // The runner takes the next job once this result is handled.
        readingBack_ = true;
        exit_->setEnabled(false);
        QTimer::singleShot(0, this, &CDownload::readBack);
        return;
    }
    action_->setEnabled(true);
    if (outcome.kind == SerialOutcome::Kind::Mismatch)
        line_.reset();
    if (!closing_ && !outcome.message.empty()) {
        // The texts of the attempt go: the dialog says what to do next instead of "请等待...".
        panel_->setStatus(kRetryText, "");
        panel_->hideMarks();
        prompter_.inform(outcome.message, {}, PromptIcon::Warning);
    }
    ended();
}

void CDownload::readBack()
{
    // The read-back's upload keeps the download's steps and status on show.
    auto progress = std::make_shared<NoProgress>();
    auto session = std::make_shared<SerialUpload>(state_.model.deviceType, *line_, runner_->clock(),
                                                  *progress, runner_->token().flag());
    runner_->start<SerialOutcome>([session, progress] { return session->run(); },
                                  [this, session](SerialOutcome outcome) {
                                      readingBack_ = false;
                                      action_->setEnabled(true);
                                      const std::string verdict =
                                          outcome.done() ? readBack_(session->tables()) : kReadBackUnreadText;
                                      if (!closing_)
                                          panel_->setStatus(kDownloadComplete, verdict);
                                      ended();
                                  });
}

void CDownload::run(State& state, Prompter& prompter, QWidget* parent, ByteCountStep step, ReadBack readBack,
                    link::FrameLog* frameLog)
{
    CDownload dialog(state, prompter, parent);
    if (frameLog)
        dialog.setFrameLog(*frameLog);
    dialog.setByteCountStep(std::move(step));
    dialog.setReadBack(std::move(readBack));
    if (dialog.initDialog())
        dialog.exec();
}

// --- Upload.

CDUpload::CDUpload(State& state, Prompter& prompter, Hooks hooks, QWidget* parent)
    : SerialDialog(state, prompter, "上载配置", "上载", 1031, parent), hooks_(std::move(hooks))
{
    connect(action_, &QPushButton::clicked, this, &CDUpload::upload);
    // Without a caller's hook the tables are decoded straight into the state. That leaves flags,
    // document and tree as they were, so a caller that needs them updated must supply apply.
    if (!hooks_.apply)
        hooks_.apply = [this](const UploadTables& tables) { decodeUpload(tables, state_); };
}

bool CDUpload::initDialog()
{
    showSerialSettingsOnce(state_.serialLink, state_.model.deviceType, parentWidget());
    return openPort();
}

void CDUpload::upload()
{
    if (runner_->busy())
        return;
    // The upload replaces the configuration: unsaved changes are offered for saving first.
    if (state_.flags.modified && hooks_.mayReplace && !hooks_.mayReplace())
        return;
    if (!reopenPort())
        return;
    action_->setEnabled(false);
    auto session = std::make_shared<SerialUpload>(state_.model.deviceType, *line_, runner_->clock(), *queued_,
                                                  runner_->token().flag());
    session->setPace(pace());
    runner_->start<SerialOutcome>(
        [session] { return session->run(); },
        [this, session](SerialOutcome outcome) { finished(std::move(outcome), session->tables()); });
}

void CDUpload::finished(SerialOutcome outcome, const UploadTables& tables)
{
    action_->setEnabled(true);
    if (outcome.done() && !closing_) {
        hooks_.apply(tables);
        panel_->setStatus("", kUploadComplete);
    } else if (!closing_ && !outcome.message.empty()) {
        panel_->setStatus(kUploadRetryText, "");
        panel_->hideMarks();
        prompter_.inform(outcome.message, {}, PromptIcon::Warning);
    }
    ended();
}

void CDUpload::run(State& state, Prompter& prompter, Hooks hooks, QWidget* parent)
{
    link::FrameLog* frameLog = hooks.frameLog;
    CDUpload dialog(state, prompter, std::move(hooks), parent);
    if (frameLog)
        dialog.setFrameLog(*frameLog);
    if (dialog.initDialog())
        dialog.exec();
}

}  // namespace tk880::serial
