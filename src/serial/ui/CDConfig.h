#pragma once
// The serial settings dialog "串口配置": the port can be chosen (or a device path typed); the
// four line settings are shown but follow the device type.

#include "serial/PortSettings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;

namespace tk880::serial {

// The serial settings dialog.
class CDConfig : public QDialog {
    Q_OBJECT

public:
    // `findPorts` reads the system's ports; it runs on each opening.
    CDConfig(
        LinkSettings& settings, int deviceType, QWidget* parent = nullptr,
        std::function<std::vector<ComPort>()> findPorts = [] { return findComPorts(); });

    void accept() override;

    QComboBox* portBox() const { return port_; }
    QComboBox* baudBox() const { return baud_; }
    QComboBox* parityBox() const { return parity_; }
    QComboBox* dataBitsBox() const { return dataBits_; }
    QComboBox* stopBitsBox() const { return stopBits_; }
    QCheckBox* fastBox() const { return fast_; }

private:
    LinkSettings& settings_;
    QComboBox* port_;
    QComboBox* baud_;
    QComboBox* parity_;
    QComboBox* dataBits_;
    QComboBox* stopBits_;
    QCheckBox* fast_;
};

// Shows the settings dialog modally; SettingsChosen is set after OK. True for OK.
bool showSerialSettings(LinkSettings& settings, int deviceType, QWidget* parent);
// The automatic first display before a download or upload dialog: once per run, and the
// settings count as chosen whichever button closed it.
void showSerialSettingsOnce(LinkSettings& settings, int deviceType, QWidget* parent);

}  // namespace tk880::serial
