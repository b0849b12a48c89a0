/*
 * Asks what to do with unsaved changes and keeps the choice in answer_. Each button stores its
 * answer before it closes the dialog, so the caller can read answer() once the dialog has ended.
 */
#include "CDSave.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tk880 {

CDSave::CDSave(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* text = new QLabel(QString::fromUtf8(kText), this);
    text->setWordWrap(false);

    yes_ = new QPushButton(QStringLiteral("是(&Y)"), this);
    no_ = new QPushButton(QStringLiteral("否(&N)"), this);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    // Enter keeps the work: "是" is the default, and "否" throws it away only when chosen.
    no_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    yes_->setDefault(true);

    // Yes and No both accept, so the dialog's result code cannot tell them apart; only answer()
    // can.
    connect(yes_, &QPushButton::clicked, this, [this] {
        answer_ = SaveAnswer::Yes;
        accept();
    });
    connect(no_, &QPushButton::clicked, this, [this] {
        answer_ = SaveAnswer::No;
        accept();
    });
    // Closing with Escape also rejects without passing through here; answer_ then still holds its
    // initial value, which is Cancel as well.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        answer_ = SaveAnswer::Cancel;
        reject();
    });

    auto* message = new QHBoxLayout;
    message->addWidget(icon, 0, Qt::AlignTop);
    message->addSpacing(8);
    message->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes_);
    buttons->addWidget(no_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(message);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // Must follow the filling of the layouts, because the size hint is computed from them.
    setFixedSize(sizeHint());
}

}  // namespace tk880
