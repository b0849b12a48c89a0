#pragma once
// "I/O数据监视": the gateway's process data, about once a second, optionally saved to a file.

#include "editor/TagCsv.h"
#include "ethernet/EthernetSettings.h"
#include "ethernet/MonitorSession.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QTableWidget;
class QTabWidget;

namespace tk880 {

struct ConfigSnapshot;
class PosixNetwork;
class TagSettings;
class TagView;
class TrendView;
class Prompter;
namespace link {
class FrameLog;
class JobKeeper;
class WorkerRunner;
}  // namespace link

// The I/O data monitor.
class CStakeout : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "I/O数据监视";
    static constexpr const char* kSaveQuestion = "将数据保存到硬盘吗?";

    using PathAsker = std::function<std::optional<std::string>()>;

    // With an empty `targetAddress` the monitor opens empty and does nothing (the serially
    // configured types). The run outlives the dialog by its goodbye (the pause and the stop
    // frame): on close its runner goes to `keeper`. `askPath` is the save-file dialog; a file
    // dialog by default. With a `frameLog` the run is recorded into it as one session and the
    // "通信日志" button shows it.
    CStakeout(std::string targetAddress, EthernetSettings settings, Prompter& prompter,
              link::JobKeeper& keeper, QWidget* parent = nullptr, PathAsker askPath = {},
              link::FrameLog* frameLog = nullptr);
    ~CStakeout() override;

    // Adds the "按命令" tab: the data read by the configuration's commands; `tagFile` keeps the
    // decode choices (empty: for this run only). A save to a ".csv" name then records by command.
    void showByCommand(const ConfigSnapshot& config, const TagSettings& settings, const std::string& tagFile);

    QTableWidget* list() const { return list_; }
    QTabWidget* tabs() const { return tabs_; }
    TagView* tagView() const { return tagView_; }
    TrendView* trendView() const { return trendView_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* exitButton() const { return exit_; }
    bool running() const { return running_; }

    void reject() override;

Q_SIGNALS:
    // A datagram was shown (or saved while paused).
    void sampleShown();
    void monitoringEnded();

private:
    void onPoll(const MonitorPoll& p);
    void onInterrupted(bool anyData);
    void togglePause();
    void toggleSave();
    void stopMonitoring();

    std::string targetAddress_;
    EthernetSettings settings_;
    Prompter& prompter_;
    link::JobKeeper& keeper_;
    PathAsker askPath_;
    std::shared_ptr<PosixNetwork> network_;
    QPushButton* logButton_;
    std::unique_ptr<link::WorkerRunner> runner_;
    bool running_ = false;
    std::shared_ptr<MonitorSession> session_;
    MonitorList rows_;
    MonitorRecorder recorder_;
    TagCsv csv_;
    bool saving_ = false;
    QTableWidget* list_;
    QTabWidget* tabs_;
    TagView* tagView_ = nullptr;
    TrendView* trendView_ = nullptr;
    QPushButton* save_;
    QPushButton* pause_;
    QPushButton* exit_;
};

}  // namespace tk880
