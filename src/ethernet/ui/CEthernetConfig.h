#pragma once
// "以太网配置": broadcast search, or one known gateway address asked directly; with the program's
// settings, also the link's ports, broadcast address and restart signature, all kept across runs.

#include "ethernet/EthernetSettings.h"
#include "ethernet/EthernetTarget.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSettings;
class QSpinBox;
class QWidget;

namespace tk880 {

// The Ethernet settings dialog.
class CEthernetConfig : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "以太网配置";

    // Without `settings` the dialog only decides the search mode and keeps nothing.
    explicit CEthernetConfig(EthernetTarget& target, QSettings* settings = nullptr,
                             QWidget* parent = nullptr);

    QCheckBox* useSearchBox() const { return useSearch_; }
    QLineEdit* addressEdit() const { return address_; }
    // Why OK was refused; hidden while there is nothing to say.
    QLabel* reasonText() const { return reason_; }
    QCheckBox* advancedBox() const { return advancedToggle_; }
    QWidget* advancedSection() const { return advanced_; }
    QSpinBox* gatewayPortBox() const { return gatewayPort_; }
    QSpinBox* monitorPortBox() const { return monitorPort_; }
    QSpinBox* localPortBox() const { return localPort_; }
    QLineEdit* broadcastEdit() const { return broadcast_; }
    QLineEdit* signatureEdit() const { return signature_; }

    // OK: refused (the reason shown, the dialog stays open) while the address or an advanced
    // value is not whole.
    void accept() override;
    void reject() override;

private:
    std::optional<std::string> refusal(EthernetSettings& values) const;

    EthernetTarget& target_;
    QSettings* settings_;
    QCheckBox* useSearch_;
    QLineEdit* address_;
    QLabel* reason_;
    QCheckBox* advancedToggle_ = nullptr;
    QWidget* advanced_ = nullptr;
    QSpinBox* gatewayPort_ = nullptr;
    QSpinBox* monitorPort_ = nullptr;
    QSpinBox* localPort_ = nullptr;
    QLineEdit* broadcast_ = nullptr;
    QLineEdit* signature_ = nullptr;
};

// The search mode and direct address kept in the program's settings, put back into `target` at
// the start of a run.
void loadEthernetTarget(QSettings& settings, EthernetTarget& target);

}  // namespace tk880
