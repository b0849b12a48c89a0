/*
 * Lets the user choose between searching for the gateway and asking one known address, and keeps
 * that choice across runs. loadEthernetTarget puts the stored choice into an EthernetTarget, and
 * the dialog then works on the caller's target by reference. OK goes through refusal, which checks
 * the fields and gathers the advanced values; accept then updates the target and writes the
 * settings. The advanced fields exist only when a QSettings was given, so code that touches them
 * tests for that first.
 */
#include "CEthernetConfig.h"

#include "EthernetSettingsStore.h"

#include "ethernet/Transport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tk880 {

namespace {

const char* const kGroup = "Ethernet";
const char* const kUseSearchKey = "UseSearch";
const char* const kDirectAddressKey = "DirectAddress";

bool remembered(const std::string& address)
{
    return !address.empty() && address != "0.0.0.0";
}

// The range is set before the value because a new QSpinBox stops at 99 and would cut a port such
// as 5000 down to that.
QSpinBox* portBox(int minimum, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, 65535);
    box->setValue(value);
    return box;
}

}  // namespace

// Changes `target` only when search was turned off and a usable address was stored. With nothing
// stored, UseSearch reads as true and the target stays as the caller made it.
void loadEthernetTarget(QSettings& settings, EthernetTarget& target)
{
    settings.beginGroup(QLatin1String(kGroup));
    const bool useSearch = settings.value(QLatin1String(kUseSearchKey), true).toBool();
    const std::string address =
        settings.value(QLatin1String(kDirectAddressKey)).toString().trimmed().toStdString();
    settings.endGroup();
    if (useSearch || !remembered(address) || !parseIpv4(address))
        return;
    target.directAddress = address;
    target.targetAddress = address;
    target.directMode = true;
}

CEthernetConfig::CEthernetConfig(EthernetTarget& target, QSettings* settings, QWidget* parent)
    : QDialog(parent), target_(target), settings_(settings)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    useSearch_ = new QCheckBox(QStringLiteral("使用搜索功能"), this);
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("address"));
    // The IP address control takes four numbers 0..255.
    const QString octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    // The pattern accepts one to four numbers, so "192.168" passes here while "256" cannot be
    // typed. A whole address is demanded only at OK, by parseIpv4 in refusal.
    const auto* quad = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^%1(\\.%1){0,3}$").arg(octet)), this);
    address_->setValidator(quad);
    reason_ = new QLabel(this);
    reason_->setObjectName(QStringLiteral("reason"));
    reason_->setWordWrap(true);
    reason_->setStyleSheet(QStringLiteral("color: #b00000"));
    reason_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* row = new QHBoxLayout;
    auto* addressLabel = new QLabel(QStringLiteral("要连接的IP地址:"), this);
    addressLabel->setBuddy(address_);
    row->addWidget(addressLabel);
    row->addWidget(address_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(useSearch_);
    layout->addLayout(row);

    // Without settings the advanced pointers keep their null defaults, and refusal and accept must
    // not reach for them.
    if (settings_) {
        const EthernetSettings values = loadEthernetSettings(*settings_);
        advancedToggle_ = new QCheckBox(QStringLiteral("高级设置"), this);
        advanced_ = new QWidget(this);
        auto* form = new QFormLayout(advanced_);
        form->setContentsMargins(16, 0, 0, 0);
        gatewayPort_ = portBox(1, values.gatewayPort, advanced_);
        monitorPort_ = portBox(1, values.monitorPort, advanced_);
        localPort_ = portBox(0, values.localPort, advanced_);
        // Qt shows the special text only at the box's minimum, so it depends on portBox getting 0
        // as the minimum here.
        localPort_->setSpecialValueText(QStringLiteral("0 (任意空闲端口)"));
        broadcast_ = new QLineEdit(QString::fromStdString(values.broadcastAddress), advanced_);
        broadcast_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^%1(\\.%1){0,3}$").arg(octet)), broadcast_));
        signature_ = new QLineEdit(QString::fromStdString(values.restartSignature), advanced_);
        // Caps the typing only; refusal still asks for exactly eight.
        signature_->setMaxLength(8);
        form->addRow(QStringLiteral("网关端口(搜索与配置):"), gatewayPort_);
        form->addRow(QStringLiteral("监视端口:"), monitorPort_);
        form->addRow(QStringLiteral("本机UDP端口:"), localPort_);
        form->addRow(QStringLiteral("广播地址:"), broadcast_);
        form->addRow(QStringLiteral("重启签名(8个字符):"), signature_);
        advanced_->setVisible(false);
        connect(advancedToggle_, &QCheckBox::toggled, this, [this](bool on) {
            advanced_->setVisible(on);
            adjustSize();
        });
        layout->addWidget(advancedToggle_);
        layout->addWidget(advanced_);
    }
    layout->addWidget(reason_);
    layout->addWidget(buttons);

    const EthernetConfigView view = openEthernetConfig(target_);
    useSearch_->setChecked(view.useSearch);
    address_->setEnabled(view.addressEnabled);
    address_->setText(QString::fromStdString(view.address));

    // clicked fires for the user's clicks but not for setChecked, so filling the box from the view
    // above never runs toggleUseSearch.
    connect(useSearch_, &QCheckBox::clicked, this, [this](bool checked) {
        address_->setEnabled(toggleUseSearch(target_, checked));
        reason_->hide();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &CEthernetConfig::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEthernetConfig::reject);
}

// Returns the text to show, or nothing when OK may go on. `values` is filled only when there are
// settings, and it is usable only when nothing is returned.
std::optional<std::string> CEthernetConfig::refusal(EthernetSettings& values) const
{
    if (!useSearch_->isChecked()) {
        const std::string text = address_->text().trimmed().toStdString();
        if (!remembered(text) && !remembered(target_.directAddress))
            return "请输入要连接的网关IP地址，或选择“使用搜索功能”。";
        if (remembered(text) && !parseIpv4(text))
            return "IP地址“" + text + "”不完整：需要四个0～255的数字，以点分隔，例如192.168.1.10。";
    }
    if (!settings_)
        return std::nullopt;
    // Starts from the stored settings so that a value without a field in this dialog is written
    // back unchanged.
    values = loadEthernetSettings(*settings_);
    values.gatewayPort = static_cast<uint16_t>(gatewayPort_->value());
    values.monitorPort = static_cast<uint16_t>(monitorPort_->value());
    values.localPort = static_cast<uint16_t>(localPort_->value());
    values.broadcastAddress = broadcast_->text().trimmed().toStdString();
    // Not trimmed, unlike the addresses: a space is an allowed character and counts towards the
    // eight.
    values.restartSignature = signature_->text().toStdString();
    if (!parseIpv4(values.broadcastAddress))
        return "广播地址“" + values.broadcastAddress + "”不完整：需要四个0～255的数字，例如255.255.255.255。";
    if (values.restartSignature.size() != 8)
        return "重启签名必须是8个字符(当前" + std::to_string(signature_->text().size()) + "个)。";
    // Bytes of a non-ASCII character fail on either kind of char: negative, so below 0x20, when it
    // is signed, and above 0x7E when it is unsigned.
    for (char c : values.restartSignature)
        if (c < 0x20 || c > 0x7E)
            return "重启签名只能包含英文字母、数字和符号。";
    if (checkEthernetSettings(values))
        return "以太网设置无效。";
    return std::nullopt;
}

void CEthernetConfig::accept()
{
    EthernetSettings values;
    if (const std::optional<std::string> reason = refusal(values)) {
        reason_->setText(QString::fromStdString(*reason));
        reason_->show();
        // The message's wording picks the field to show: both address refusals contain "IP地址",
        // while the advanced ones do not (the broadcast text says "广播地址"). Rewording a message in
        // refusal can send the user to the wrong place.
        if (!useSearch_->isChecked() && reason->find("IP地址") != std::string::npos)
            address_->setFocus();
        else if (advancedToggle_)
            advancedToggle_->setChecked(true);
        return;
    }
    reason_->hide();
    std::string text = address_->text().trimmed().toStdString();
    // In search mode refusal does not look at the address, so a partial one such as "192.168" can
    // get this far and is passed on as empty.
    if (!parseIpv4(text))
        text.clear();
    acceptEthernetConfig(target_, useSearch_->isChecked(), text);
    // Saved after acceptEthernetConfig, because the mode and address are taken from the target as
    // it stands then, not from the fields. The mode is stored inverted: directMode true is kept as
    // UseSearch false, which loadEthernetTarget reads back.
    if (settings_) {
        saveEthernetSettings(*settings_, values);
        settings_->beginGroup(QLatin1String(kGroup));
        settings_->setValue(QLatin1String(kUseSearchKey), !target_.directMode);
        settings_->setValue(QLatin1String(kDirectAddressKey), QString::fromStdString(target_.directAddress));
        settings_->endGroup();
        settings_->sync();
    }
    QDialog::accept();
}

// Escape and the close box come here too, so the target gets its cancel call however the dialog is
// dismissed.
void CEthernetConfig::reject()
{
    cancelEthernetConfig(target_);
    QDialog::reject();
}

}  // namespace tk880
