/*
 * Builds a fixed-size modal dialog whose drop-down lists the gateway models first, then a
 * separator and the serially configured types. Model rows are identified by their position, serial
 * rows by the device type stored as item data. The caller reads the selection back through
 * choice(), which turns the current row into a DeviceChoice.
 */
#include "CDlgSelectDevice.h"

#include "Artwork.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tk880 {

CDlgSelectDevice::CDlgSelectDevice(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowIcon(applicationIcon());
    setModal(true);

    picture_ = new QLabel(this);
    picture_->setPixmap(deviceBanner(devicePixelRatioF()));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setAccessibleName(QStringLiteral("TK-880"));

    auto* label = new QLabel(QString::fromUtf8(kLabel), this);
    list_ = new QComboBox(this);
    // These rows carry no data: choice() casts the row number to ModelChoice, so the names must
    // stay in that enum's order and start at row 0.
    for (std::string_view name : kModelNames)
        list_->addItem(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    // The serially configured gateways follow the three models; their data is the DeviceType.
    list_->insertSeparator(list_->count());
    for (const SerialGatewayEntry& gateway : kSerialGateways)
        list_->addItem(QString::fromUtf8(gateway.name.data(), static_cast<int>(gateway.name.size())),
                       gateway.deviceType);
    list_->setCurrentIndex(0);
    label->setBuddy(list_);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    ok_->setDefault(true);
    // Keeps OK the default button even while Cancel has the focus.
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(picture_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->addLayout(row);
    body->addSpacing(8);
    body->addLayout(buttons);
    layout->addLayout(body);
    setFixedSize(sizeHint());
}

DeviceChoice CDlgSelectDevice::choice() const
{
    const int index = list_->currentIndex();
    // With three models, row 1 is cast directly, row 3 is the separator and row 4 the first serial
    // gateway. The separator and an empty selection have no valid data and fall back to Kv610qt.
    if (index < 0 || index >= static_cast<int>(kModelNames.size())) {
        const QVariant type = index < 0 ? QVariant() : list_->itemData(index);
        if (type.isValid())
            return DeviceChoice::serial(type.toInt());
        return ModelChoice::Kv610qt;
    }
    return static_cast<ModelChoice>(index);
}

}  // namespace tk880
