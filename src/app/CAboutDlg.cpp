#include "CAboutDlg.h"

#include "Artwork.h"
#include "CHalyardApp.h"
#include "CHyperLink.h"

#include "editor/ui/Contrast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace tk880 {

namespace {

// Plain text format keeps markup in a configured value from being interpreted. An empty label is
// hidden rather than left out, so the accessors still return a valid pointer.
QLabel* line(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    // The maker's texts can be copied into a mail or a ticket.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setVisible(!text.isEmpty());
    return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QSettings& settings, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    setModal(true);

    const QString maker = settings.value(QString::fromLatin1(kMakerKey)).toString().trimmed();
    const QString support = settings.value(QString::fromLatin1(kSupportKey)).toString().trimmed();
    const QString website = settings.value(QString::fromLatin1(kWebsiteKey)).toString().trimmed();

    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setPixmap(productLogo());
    logo_->setAccessibleName(QStringLiteral("TK-880"));

    auto* name = line(QString::fromUtf8(CHalyardApp::kStartTitle), "name", this);
    auto* version = line(QString::fromUtf8(kVersion), "version", this);
    maker_ = line(maker, "maker", this);
    support_ = line(support, "support", this);
    // Without an address there is nothing to invite the user to.
    visit_ = line(website.isEmpty() ? QString() : QString::fromUtf8(kVisit), "visit", this);
    link_ = new CHyperLink(website, website, this);
    link_->setObjectName(QStringLiteral("link"));
    // The usual link colours are made for a light window: on a dark scheme the same hues,
    // lightened as far as they must be to read on it (the hover colour, the scheme's highlight,
    // likewise on a light one).
    const QColor window = palette().color(QPalette::Window);
    link_->setColours(readableOn(link_->linkColour(), window), readableOn(link_->visitedColour(), window),
                      readableOn(link_->hoverColour(), window));
    link_->setVisible(!website.isEmpty());

    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    for (QLabel* label : {name, version, maker_, support_, visit_})
        texts->addWidget(label);
    texts->addWidget(link_, 0, Qt::AlignLeft);
    texts->addStretch(1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(close_);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout(this);
    top->addWidget(logo_, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    top->addSpacing(12);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    close_->setFocus();
}

}  // namespace tk880
