#pragma once
// The serial download dialog "下载配置" and the serial upload dialog "上载配置". Their
// sequences run on a worker; the dialog repaints and marks each step as it is done, and "退出"
// during a sequence ends it at the exchange under way, closes the port and changes nothing.

#include "ProgressPanel.h"
#include "QueuedProgress.h"

#include "link/FrameLog.h"
#include "link/WorkerRunner.h"

#include "serial/SerialExchange.h"
#include "serial/SerialJudge.h"
#include "serial/SerialLine.h"
#include "serial/SerialUpload.h"

#include "rules/DownloadChecks.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QPushButton;

namespace tk880 {
class Prompter;
struct State;
}  // namespace tk880

namespace tk880::serial {

// What both dialogs share: the port, the progress controls, the runner and the exit rules.
class SerialDialog : public QDialog {
    Q_OBJECT

public:
    ~SerialDialog() override;

    QPushButton* actionButton() const { return action_; }
    QPushButton* exitButton() const { return exit_; }
    ProgressPanel& progress() { return *panel_; }
    bool busy() const { return runner_->busy(); }
    bool portOpen() const { return line_ != nullptr; }

    // "退出" or closing the window.
    void reject() override;
    // Records every exchange of this opening into `log` as one session, and shows the
    // "通信日志" button. Called before the port is first opened.
    void setFrameLog(link::FrameLog& log);
    QPushButton* logButton() const { return logButton_; }

protected:
    SerialDialog(State& state, Prompter& prompter, const char* title, const char* action, int actionId,
                 QWidget* parent);
    // Shows the settings dialog the first time in a run; then opens the port. False (message shown)
    // when it could not.
    bool openPort();
    // Closes the port if open and opens it again, as every attempt does.
    bool reopenPort();
    // Fast or the default reading, at the baud the port was opened with.
    ExchangePace pace() const;
    void ended();

    State& state_;
    Prompter& prompter_;
    std::unique_ptr<SerialLine> line_;
    std::unique_ptr<ProgressPanel> panel_;
    std::unique_ptr<QueuedProgress> queued_;
    QPushButton* action_;
    QPushButton* exit_;
    QPushButton* logButton_;
    link::FrameLog* frameLog_ = nullptr;
    std::shared_ptr<link::SessionLog> logSession_;
    bool closing_ = false;
    // Last, so it is destroyed first: the worker is joined before the line and the progress go.
    std::unique_ptr<link::WorkerRunner> runner_;
};

// The serial download dialog.
class CDownload : public SerialDialog {
    Q_OBJECT

public:
    CDownload(State& state, Prompter& prompter, QWidget* parent = nullptr);

    // The opening: the settings dialog once, the completeness check, the port. False when the
    // dialog has closed again (its message shown).
    bool initDialog();
    // "下载".
    void download();

    // How the rewritten byte counts enter the configuration (the program: one undo step).
    void setByteCountStep(ByteCountStep step) { byteCountStep_ = std::move(step); }

    // After a download the gateway took, its configuration is uploaded again over the same line
    // and handed over; the line returned goes under the status. Without one, the download alone.
    using ReadBack = std::function<std::string(const UploadTables& tables)>;
    static constexpr const char* kReadBackUnreadText = "下载校验未完成：未能读回网关中的配置";
    void setReadBack(ReadBack readBack) { readBack_ = std::move(readBack); }
    bool readingBack() const { return readingBack_; }

    // Opens the dialog and runs it modally.
    static void run(State& state, Prompter& prompter, QWidget* parent, ByteCountStep step = {},
                    ReadBack readBack = {}, link::FrameLog* frameLog = nullptr);

private:
    void finished(SerialOutcome outcome);
    void readBack();

    ByteCountStep byteCountStep_;
    ReadBack readBack_;
    bool readingBack_ = false;
};

// The serial upload dialog.
class CDUpload : public SerialDialog {
    Q_OBJECT

public:
    struct Hooks {
        // Asked before the sequence when the configuration has unsaved changes; false stops.
        std::function<bool()> mayReplace;
        // Makes a successful upload the program's configuration (new document, decode, tree).
        std::function<void(const UploadTables&)> apply;
        // Where the exchanges are recorded; none when null.
        link::FrameLog* frameLog = nullptr;
    };

    CDUpload(State& state, Prompter& prompter, Hooks hooks, QWidget* parent = nullptr);

    bool initDialog();
    // "上载".
    void upload();

    static void run(State& state, Prompter& prompter, Hooks hooks, QWidget* parent);

private:
    void finished(SerialOutcome outcome, const UploadTables& tables);

    Hooks hooks_;
};

}  // namespace tk880::serial
