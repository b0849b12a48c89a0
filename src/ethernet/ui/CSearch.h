#pragma once
// "搜索设备": finds the gateways, lists them and hands the chosen one to the caller.

#include "ethernet/EthernetSettings.h"
#include "ethernet/EthernetTarget.h"
#include "ethernet/SearchSession.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tk880 {

class PosixNetwork;
class RecordingNetwork;
struct SharedFlags;
namespace link {
class FrameLog;
class WorkerRunner;
}  // namespace link

// The device search dialog.
class CSearch : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "搜索设备";

    // A click on a row sets `target` and RemoteConfigAllowed in `flags` from it.
    CSearch(EthernetSettings settings, EthernetTarget& target, SharedFlags& flags, QWidget* parent = nullptr,
            FirewallProbe firewall = hostFirewallActive);
    ~CSearch() override;

    // The model of the chosen row, after OK.
    const std::string& chosenModel() const { return chosenModel_; }
    // The chosen row, after OK.
    const std::optional<CEquipment>& chosen() const { return chosen_; }
    bool searching() const;

    QTableWidget* list() const { return list_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* statusText() const { return status_; }
    QPushButton* loginButton() const { return login_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Opens the row as a click on it does.
    void chooseRow(int row);
    void done(int result) override;
    // Records this opening's searches into `log` as one session, and shows the "通信日志" button.
    void setFrameLog(link::FrameLog& log);
    QPushButton* logButton() const { return logButton_; }

Q_SIGNALS:
    // A search (the first one or a refresh) has ended and the list shows its result.
    void searchEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startSearch(bool first);
    void showOutcome(const SearchOutcome& out);
    void fitColumns();

    EthernetSettings settings_;
    EthernetTarget& target_;
    SharedFlags& flags_;
    bool direct_;
    std::string directAddress_;
    std::shared_ptr<PosixNetwork> network_;
    std::unique_ptr<RecordingNetwork> recording_;
    FirewallProbe firewall_;
    std::unique_ptr<link::WorkerRunner> runner_;
    std::unique_ptr<SearchSession> session_;
    std::unique_ptr<SearchObserver> observer_;
    std::vector<CEquipment> found_;
    std::string chosenModel_;
    std::optional<CEquipment> chosen_;
    bool started_ = false;

    QTableWidget* list_;
    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* login_;
    QPushButton* refresh_;
    QPushButton* cancel_;
    QPushButton* logButton_;
};

}  // namespace tk880
