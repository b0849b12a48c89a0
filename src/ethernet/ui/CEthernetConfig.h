#pragma once
// "以太网配置": broadcast search, or one known gateway address asked directly.

#include "ethernet/EthernetTarget.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace tk880 {

// The Ethernet settings dialog.
class CEthernetConfig : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "以太网配置";

    explicit CEthernetConfig(EthernetTarget& target, QWidget* parent = nullptr);

    QCheckBox* useSearchBox() const { return useSearch_; }
    QLineEdit* addressEdit() const { return address_; }

    void accept() override;
    void reject() override;

private:
    EthernetTarget& target_;
    QCheckBox* useSearch_;
    QLineEdit* address_;
};

}  // namespace tk880
