/*
 * Lets the user choose between the gateway search and one fixed address. The widgets start from
 * openEthernetConfig, clicks on the check box go through toggleUseSearch, and closing ends in
 * acceptEthernetConfig or cancelEthernetConfig, all on the caller's target.
 */
#include "CEthernetConfig.h"

#include "ethernet/Transport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tk880 {

CEthernetConfig::CEthernetConfig(EthernetTarget& target, QWidget* parent) : QDialog(parent), target_(target)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    useSearch_ = new QCheckBox(QStringLiteral("使用搜索功能"), this);
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("address"));
    // The IP address control takes four numbers 0..255.
    const QString octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    // One to four numbers match, so "192.168" is acceptable input here while "300" cannot be
    // typed; accept() does the check for a whole address.
    address_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^%1(\\.%1){0,3}$").arg(octet)), address_));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("要连接的IP地址:"), this));
    row->addWidget(address_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(useSearch_);
    layout->addLayout(row);
    layout->addWidget(buttons);

    const EthernetConfigView view = openEthernetConfig(target_);
    useSearch_->setChecked(view.useSearch);
    address_->setEnabled(view.addressEnabled);
    address_->setText(QString::fromStdString(view.address));

    // clicked fires for the user's clicks but not for setChecked, so filling in the dialog never
    // runs toggleUseSearch.
    connect(useSearch_, &QCheckBox::clicked, this,
            [this](bool checked) { address_->setEnabled(toggleUseSearch(target_, checked)); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CEthernetConfig::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEthernetConfig::reject);
}

void CEthernetConfig::accept()
{
    // Only a whole address counts; a half-typed one is as good as none.
    std::string text = address_->text().trimmed().toStdString();
    if (!parseIpv4(text))
        text.clear();
    acceptEthernetConfig(target_, useSearch_->isChecked(), text);
    QDialog::accept();
}

void CEthernetConfig::reject()
{
    // Escape and the close box also arrive here through QDialog, so they cancel just as the button
    // does.
    cancelEthernetConfig(target_);
    QDialog::reject();
}

}  // namespace tk880
