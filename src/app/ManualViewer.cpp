/*
 * Builds a dialog around one text browser and wires its buttons to the browser's own history, so
 * the class keeps no navigation state itself. The object must be created with `new`, because it
 * deletes itself on closing.
 */
#include "ManualViewer.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tk880 {

ManualViewer::ManualViewer(const QString& indexPage, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("manual"));
    // Pages of the manual open here; addresses outside it are not followed.
    browser_->setOpenExternalLinks(false);
    // Relative links and images are looked up in the folder of the index page. The path is made
    // absolute, so a later change of the working folder does not matter.
    browser_->setSearchPaths({QFileInfo(indexPage).absolutePath()});
    browser_->setSource(QUrl::fromLocalFile(QFileInfo(indexPage).absoluteFilePath()));

    auto* back = new QPushButton(QStringLiteral("后退"), this);
    auto* home = new QPushButton(QStringLiteral("目录"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    // There is no history at the start; from then on `backwardAvailable` switches the button on
    // and off.
    back->setEnabled(false);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(home, &QPushButton::clicked, browser_, &QTextBrowser::home);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(home);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addLayout(buttons);
    resize(760, 560);
}

}  // namespace tk880
