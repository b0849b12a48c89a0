#pragma once
// "下载配置" and "上载配置", run off the UI thread. Each names its target; a transfer that was
// refused or failed can be tried again in place, one that worked is done for this opening.

#include "ethernet/EthernetSettings.h"
#include "ethernet/EthernetTarget.h"
#include "ethernet/TransferSessions.h"

#include "model/State.h"
#include "rules/DownloadChecks.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace tk880 {

class Network;
class PosixNetwork;
class Prompter;
class RecordingNetwork;
namespace link {
class FrameLog;
class WorkerRunner;
}  // namespace link

// The Ethernet download dialog.
class CEthernetDownload : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "下载配置";
    static constexpr const char* kPrompt = "请点击按钮下载配置";
    static constexpr const char* kBusyText = "正在下载…";
    static constexpr const char* kRetryText = "下载未完成，请检查后点击按钮重新下载配置";
    static constexpr const char* kRestartSentText = "重启命令已发送，网关正在重启。";
    static constexpr const char* kRestartFailedText = "重启命令发送失败，连接已断开";
    static constexpr const char* kReadBackUnreadText = "下载校验未完成：未能读回网关中的配置";

    // After a download the gateway took, its configuration is read again and handed over on the UI
    // thread; the line it returns goes under the status. Without one, the download alone.
    using ReadBack = std::function<std::string(const std::vector<uint8_t>& answer)>;

    // The download checks run on `state` (they may recompute its byte counts); the transfer gets
    // a snapshot of it.
    CEthernetDownload(State& state, EthernetTarget target, EthernetSettings settings, Prompter& prompter,
                      QWidget* parent = nullptr);
    ~CEthernetDownload() override;

    QPushButton* downloadButton() const { return download_; }
    QPushButton* exitButton() const { return exit_; }
    QLabel* statusText() const { return status_; }
    QLabel* targetText() const { return targetLine_; }
    bool busy() const;
    bool downloaded() const { return downloaded_; }
    // How the rewritten byte counts enter the configuration (the program: one undo step).
    void setByteCountStep(ByteCountStep step) { byteCountStep_ = std::move(step); }
    // The model the search found, shown with the address.
    void setTargetModel(const std::string& model);

    void startDownload();
    void setReadBack(ReadBack readBack) { readBack_ = std::move(readBack); }
    // Records this opening's frames into `log` as one session, and shows the "通信日志" button.
    void setFrameLog(link::FrameLog& log);
    QPushButton* logButton() const { return logButton_; }
    // "退出" and the close box: the restart offer after a download, then close.
    void reject() override;

Q_SIGNALS:
    // A transfer step ended (download or restart frame) and the dialog shows its result.
    void stepEnded();

private:
    void sendImage();
    // A refused or failed step: the retry text, and the button for another try.
    void failed();
    // The read-back, before the restart is offered at the close.
    void readBack();
    void addStatusLine(const std::string& line);
    void makeSessions(Network& net);

    State& state_;
    EthernetTarget target_;
    EthernetSettings settings_;
    Prompter& prompter_;
    std::shared_ptr<PosixNetwork> network_;
    std::unique_ptr<RecordingNetwork> recording_;
    std::unique_ptr<link::WorkerRunner> runner_;
    std::unique_ptr<Prompter> workerPrompter_;
    std::unique_ptr<StatusObserver> observer_;
    std::unique_ptr<DownloadSession> session_;
    std::unique_ptr<UploadSession> readSession_;
    ReadBack readBack_;
    bool readingBack_ = false;
    bool downloaded_ = false;
    ByteCountStep byteCountStep_;
    QPushButton* download_;
    QPushButton* exit_;
    QPushButton* logButton_;
    QLabel* status_;
    QLabel* targetLine_;
};

// The Ethernet upload dialog.
class CEthernetUpload : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "上载配置";
    static constexpr const char* kPrompt = "请点击按钮上载配置";
    static constexpr const char* kBusyText = "正在上载…";
    static constexpr const char* kRetryText = "上载未完成，请检查后点击按钮重新上载配置";

    // `apply` gets the checked answer on the UI thread and applies it; nothing else changes.
    CEthernetUpload(EthernetTarget target, EthernetSettings settings, Prompter& prompter,
                    std::function<void(const std::vector<uint8_t>&)> apply, QWidget* parent = nullptr);
    ~CEthernetUpload() override;

    QPushButton* uploadButton() const { return upload_; }
    QPushButton* exitButton() const { return exit_; }
    QLabel* statusText() const { return status_; }
    QLabel* targetText() const { return targetLine_; }
    bool busy() const;
    bool uploaded() const { return uploaded_; }
    void setTargetModel(const std::string& model);

    void startUpload();
    void reject() override;
    // A second line under the status text (what the upload could not take in).
    void addStatusLine(const std::string& line);
    void setFrameLog(link::FrameLog& log);
    QPushButton* logButton() const { return logButton_; }

Q_SIGNALS:
    void stepEnded();

private:
    void makeSessions(Network& net);

    EthernetTarget target_;
    EthernetSettings settings_;
    Prompter& prompter_;
    std::function<void(const std::vector<uint8_t>&)> apply_;
    std::shared_ptr<PosixNetwork> network_;
    std::unique_ptr<RecordingNetwork> recording_;
    std::unique_ptr<link::WorkerRunner> runner_;
    std::unique_ptr<Prompter> workerPrompter_;
    std::unique_ptr<StatusObserver> observer_;
    std::unique_ptr<UploadSession> session_;
    bool uploaded_ = false;
    QPushButton* upload_;
    QPushButton* exit_;
    QPushButton* logButton_;
    QLabel* status_;
    QLabel* targetLine_;
};

}  // namespace tk880
