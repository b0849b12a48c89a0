/*
 * Builds the modal dialog that edits a LinkSettings held by reference, and the two helpers that
 * run it. The constructor first passes the settings through the first-time defaults, the device
 * type and a new port search, then fills the controls from the result, so that order matters. What
 * the user picks reaches the settings only in accept(); after a cancel they stay as the
 * constructor's preparation left them.
 */
#include "CDConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tk880::serial {

namespace {

template <size_t N>
QComboBox* lineBox(QWidget* parent, const std::array<std::string_view, N>& entries, int selected, int id)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("combo%1").arg(id));
    box->setEditable(true);
    // A string_view need not end in a zero byte, so the length is passed along.
    for (std::string_view e : entries)
        box->addItem(QString::fromUtf8(e.data(), static_cast<int>(e.size())));
    // Adding the first entry to an empty box makes it current, so an index outside the list needs
    // the explicit -1 to show nothing. With 5 entries, 4 selects the last one and 5 gives -1,
    // which accept() then writes back.
    box->setCurrentIndex(selected >= 0 && static_cast<size_t>(selected) < N ? selected : -1);
    // Shown only: these follow the device type.
    box->setEnabled(false);
    return box;
}

}  // namespace

CDConfig::CDConfig(LinkSettings& settings, int deviceType, QWidget* parent,
                   std::function<std::vector<ComPort>()> findPorts)
    : QDialog(parent), settings_(settings)
{
    setWindowTitle(QStringLiteral("串口配置"));
    applyFirstDialogDefaults(settings_, deviceType);
    followDeviceType(settings_, deviceType);
    refreshPortList(settings_, findPorts());

    port_ = new QComboBox(this);
    port_->setObjectName(QStringLiteral("combo1022"));
    port_->setEditable(true);
    // Pressing Enter in the edit field adds no item; a typed path enters the settings through
    // accept() instead.
    port_->setInsertPolicy(QComboBox::NoInsert);
    for (const ComPort& p : settings_.comPorts)
        port_->addItem(QString::fromStdString(portLabel(p)), QString::fromStdString(p.device));
    // A stored index that no longer fits falls back to the first port: 3 with two ports found
    // selects 0, and with none found -1.
    port_->setCurrentIndex(settings_.portIndex >= 0 &&
                                   static_cast<size_t>(settings_.portIndex) < settings_.comPorts.size()
                               ? settings_.portIndex
                               : (settings_.comPorts.empty() ? -1 : 0));
    port_->lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    baud_ = lineBox(this, kBaudList, settings_.baudIndex, 1018);
    parity_ = lineBox(this, kParityList, settings_.parityIndex, 1019);
    dataBits_ = lineBox(this, kDataBitsList, settings_.dataBitsIndex, 1020);
    stopBits_ = lineBox(this, kStopBitsList, settings_.stopBitsIndex, 1021);

    auto* grid = new QGridLayout;
    const std::pair<const char*, QComboBox*> rows[] = {{"端口号", port_},
                                                       {"波特率", baud_},
                                                       {"校验位", parity_},
                                                       {"数据位 ", dataBits_},
                                                       {"停止位", stopBits_}};
    // Still needed after the loop: it is then 5, the row under the captions where the check box
    // goes.
    int row = 0;
    for (const auto& [text, box] : rows) {
        auto* caption = new QLabel(QString::fromUtf8(text), this);
        caption->setBuddy(box);
        grid->addWidget(caption, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    }
    port_->setMinimumWidth(260);
    fast_ = new QCheckBox(QStringLiteral("快速传输"), this);
    fast_->setObjectName(QStringLiteral("checkFast"));
    fast_->setToolTip(QStringLiteral("每个应答收齐即读取，不再按50毫秒间隔查询；发送的帧与顺序不变"));
    fast_->setChecked(settings_.fastTransfer);
    grid->addWidget(fast_, row, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("button1"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("button2"));
    // accept() is virtual, so this connection reaches CDConfig::accept(), which stores the choices
    // before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void CDConfig::accept()
{
    // A typed device path that is not an entry becomes one.
    const QString text = port_->currentText().trimmed();
    // Typing leaves currentIndex() on the entry chosen before, so the text is compared with that
    // entry's label to notice an edit. An emptied field means no port and stores -1.
    int portIndex = port_->currentIndex();
    if (!text.isEmpty() && (portIndex < 0 || port_->itemText(portIndex) != text))
        portIndex = addTypedPort(settings_, text.toStdString());
    else if (text.isEmpty())
        portIndex = -1;
    settings_.portIndex = portIndex;
    settings_.baudIndex = baud_->currentIndex();
    settings_.parityIndex = parity_->currentIndex();
    settings_.dataBitsIndex = dataBits_->currentIndex();
    settings_.stopBitsIndex = stopBits_->currentIndex();
    settings_.fastTransfer = fast_->isChecked();
    settings_.settingsChosen = true;
    QDialog::accept();
}

bool showSerialSettings(LinkSettings& settings, int deviceType, QWidget* parent)
{
    CDConfig dialog(settings, deviceType, parent);
    return dialog.exec() == QDialog::Accepted;
}

void showSerialSettingsOnce(LinkSettings& settings, int deviceType, QWidget* parent)
{
    if (settings.settingsChosen)
        return;
    showSerialSettings(settings, deviceType, parent);
    // accept() has already set this after OK; setting it here covers a cancel, so that the next
    // call returns at once.
    settings.settingsChosen = true;
}

}  // namespace tk880::serial
