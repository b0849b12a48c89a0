/*
 * Shows a label that behaves as a link: a click or a key press leads to open(), which hands the
 * address to a replaceable opener and then either marks the link visited or beeps and reports the
 * error. Hover, visited state and address feed refresh(), which updates colour and tooltip, while
 * text and font changes lead to fitToText(), which shrinks the control to its text. An
 * accessibility interface, registered when the first link is built, exposes the same state and
 * action to assistive technology.
 */
#include "CHyperLink.h"

#include "DesktopOpen.h"

#include "model/Prompter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>

namespace tk880 {

const QColor CHyperLink::kLinkColour(0, 0, 238);
const QColor CHyperLink::kVisitedColour(85, 26, 139);

namespace {

// Assistive technology reads the control as a link named by its text, with the address as its
// description, "visited" as the traversed state, and a press action that opens it.
class HyperLinkAccessible : public QAccessibleWidget {
public:
    explicit HyperLinkAccessible(CHyperLink* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        const CHyperLink* l = link();
        switch (t) {
        // A name set explicitly on the widget wins over the visible text; the description below
        // treats the address the same way.
        case QAccessible::Name: return l->accessibleName().isEmpty() ? l->text() : l->accessibleName();
        case QAccessible::Description:
            return l->accessibleDescription().isEmpty() ? l->url() : l->accessibleDescription();
        default: return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.traversed = link()->isVisited();
        s.hotTracked = link()->isOverControl();
        return s;
    }

    QStringList actionNames() const override
    {
        // The press action is put ahead of the base class's own names, and doAction() must handle
        // what is announced here.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            link()->open();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because accessibleFactory() creates this interface only for a CHyperLink.
    CHyperLink* link() const { return static_cast<CHyperLink*>(widget()); }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    // Qt asks with class names, so this must match the meta-object's full name, namespace
    // included. Null for other classes leaves them to Qt's other factories.
    if (className == QLatin1String(CHyperLink::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new HyperLinkAccessible(static_cast<CHyperLink*>(object));
    return nullptr;
}

void installAccessibleFactory()
{
    // The static initialiser runs once, so further links do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

CHyperLink::CHyperLink(QWidget* parent) : CHyperLink(QString(), QString(), parent) {}

CHyperLink::CHyperLink(const QString& text, const QString& url, QWidget* parent)
    : QLabel(parent), url_(url), hover_(palette().color(QPalette::Highlight))
{
    installAccessibleFactory();
    // The address comes from settings: never read it as markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Must follow setTextInteractionFlags(), which adjusts the focus policy itself and would
    // otherwise take the link out of the tab order.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    opener_ = &CHyperLink::openWithDesktop;
    beep_ = [] { QApplication::beep(); };
    // The font is set before the text, so that the size fitted in setText() already allows for it.
    applyFont();
    setText(text);
}

void CHyperLink::setText(const QString& text)
{
    // A link without a text shows its address; url() does the reverse and uses the text as the
    // address when none is set.
    QLabel::setText(text.isEmpty() ? url_ : text);
    refresh();
    fitToText();
}

void CHyperLink::setUrl(const QString& url)
{
    url_ = url;
    // Only an empty label takes the address as its text, so a caption given by the caller is kept.
    if (text().isEmpty())
        QLabel::setText(url_);
    refresh();
    fitToText();
}

QString CHyperLink::url() const
{
    return url_.isEmpty() ? text() : url_;
}

void CHyperLink::setColours(const QColor& link, const QColor& visited, const QColor& hover)
{
    link_ = link;
    visitedColour_ = visited;
    hover_ = hover;
    refresh();
}

QColor CHyperLink::currentColour() const
{
    // Hover takes precedence, so a visited link also changes colour under the mouse.
    if (over_)
        return hover_;
    return visited_ ? visitedColour_ : link_;
}

void CHyperLink::setVisited(bool visited)
{
    // Compared before the assignment so that only a real change is announced, and announced after
    // it, so that a reader asking for the state in response gets the new value.
    const bool changed = visited_ != visited;
    visited_ = visited;
    refresh();
    if (changed && QAccessible::isActive()) {
        QAccessible::State traversed;
        // The event names the state that changed, not its new value, so the flag is set for both
        // directions.
        traversed.traversed = true;
        QAccessibleStateChangeEvent event(this, traversed);
        QAccessible::updateAccessibility(&event);
    }
}

void CHyperLink::setUnderline(bool underline)
{
    // Stored before applyFont(), because the font change comes back through changeEvent(), which
    // compares the font with this value.
    underline_ = underline;
    applyFont();
}

void CHyperLink::setAdjustToFit(bool adjust)
{
    adjustToFit_ = adjust;
    // Without fitting, the width is left to the layout; the height stays fixed to the size hint
    // either way. Switching fitting off does not restore an earlier size.
    setSizePolicy(adjust ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    fitToText();
}

bool CHyperLink::open()
{
    // User input rules apply, so a bare host name gets a scheme. An address that still gives no
    // valid URL never reaches the opener and is reported as code 2, file not found.
    const QUrl target = QUrl::fromUserInput(url());
    const int result = target.isValid() ? opener_(target) : 2;
    // Openers report success with a value above 32: 33 marks the link visited and emits opened(),
    // while 32 is still an error with a text of its own.
    if (result > 32) {
        setVisited(true);
        Q_EMIT opened(url());
        return true;
    }
    if (beep_)
        beep_();
    const QString message = errorText(result);
    // The message goes through the prompter when one is set; otherwise a modal box appears over
    // the link's window.
    if (prompter_)
        prompter_->inform(message.toStdString(), {}, PromptIcon::Warning);
    else
        QMessageBox::warning(window(), QApplication::applicationDisplayName(), message);
    return false;
}

QString CHyperLink::errorText(int code)
{
    QString reason;
    switch (code) {
    case 0: reason = QStringLiteral("The operating system is out\nof memory or resources."); break;
    case 2: reason = QStringLiteral("The specified file was not found."); break;
    case 3: reason = QStringLiteral("The specified path was not found."); break;
    case 5: reason = QStringLiteral("The operating system denied\naccess to the specified file."); break;
    case 8: reason = QStringLiteral("There was not enough memory to complete the operation."); break;
    case 11:
        reason = QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
        break;
    case 26: reason = QStringLiteral("A sharing violation occurred. "); break;
    case 27: reason = QStringLiteral("The filename association is\nincomplete or invalid."); break;
    case 28:
        reason = QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
        break;
    case 29: reason = QStringLiteral("The DDE transaction failed."); break;
    case 30:
        reason = QStringLiteral("The DDE transaction could not\nbe completed because other DDE "
                                "transactions\nwere being processed.");
        break;
    case 31:
        reason = QStringLiteral("There is no application associated\nwith the given filename extension.");
        break;
    case 32: reason = QStringLiteral("The specified dynamic-link library was not found."); break;
    // Codes without a case are shown by number: 7 gives "Unknown Error (7) occurred."
    default: reason = QStringLiteral("Unknown Error (%1) occurred.").arg(code); break;
    }
    return QStringLiteral("Unable to open hyperlink:\n\n") + reason;
}

int CHyperLink::openWithDesktop(const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return kOpened;
    // Without the desktop's opener, a web address still goes to the system's default browser.
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    // The && binds tighter than ?:, so the browser is started only for http and https; a mail
    // address, for example, ends as kNoAssociation.
    return web && startDefaultBrowser(url) ? kOpened : kNoAssociation;
}

void CHyperLink::paintEvent(QPaintEvent* event)
{
    // The text is painted first so that the focus frame lies on top of it.
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void CHyperLink::enterEvent(QEnterEvent* event)
{
    // Set before refresh(), which picks the colour from this flag.
    over_ = true;
    refresh();
    QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event)
{
    over_ = false;
    refresh();
    QLabel::leaveEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Remembered so that a release counts as a click only when the press began on this link.
        pressed_ = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressed_) {
        // Cleared before open(), which may show a modal message and process further events before
        // it returns.
        pressed_ = false;
        event->accept();
        // Letting go outside the text is no click, as with a button.
        if (rect().contains(event->position().toPoint()))
            open();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CHyperLink::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Taken here, so Enter opens the link rather than pressing the dialog's default button.
        if (!event->isAutoRepeat())
            open();
        // Repeats from a held key open nothing but are still accepted, so they do not reach the
        // dialog's default button either.
        event->accept();
        return;
    default: QLabel::keyPressEvent(event);
    }
}

void CHyperLink::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // applyFont() sets a font and so enters this handler again; by then the underline matches,
    // which ends the recursion.
    if (event->type() == QEvent::FontChange) {
        // A font given later (a dialog's, a style's) is underlined too.
        if (font().underline() != underline_)
            applyFont();
        fitToText();
    }
}

void CHyperLink::refresh()
{
    // The label draws its text in the palette's WindowText colour, so replacing that role
    // recolours the link. A palette change is not a font change and does not trigger refitting.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, currentColour());
    setPalette(p);
    setToolTip(url());
    update();
}

void CHyperLink::applyFont()
{
    QFont f = font();
    f.setUnderline(underline_);
    setFont(f);
}

void CHyperLink::fitToText()
{
    if (!adjustToFit_)
        return;
    // Tells a surrounding layout that the size hint has changed, even if the geometry set below is
    // then overruled by it.
    updateGeometry();
    const QSize size = sizeHint();
    const QRect old = geometry();
    const Qt::Alignment align = alignment();
    // Shrinks or grows the rectangle while keeping the text where its alignment put it. With left
    // 10, width 100 and a hint of 60, centring moves left to 30; right alignment gives 109 + 1 -
    // 60 = 50, so the right edge stays at 109. Since setTop() and setLeft() move one edge and
    // thereby alter the size, height and width must be set after them.
    QRect r = old;
    if (align & Qt::AlignVCenter)
        r.setTop(old.top() + (old.height() - size.height()) / 2);
    r.setHeight(size.height());
    if (align & Qt::AlignHCenter)
        r.setLeft(old.left() + (old.width() - size.width()) / 2);
    else if (align & Qt::AlignRight)
        r.setLeft(old.right() + 1 - size.width());
    r.setWidth(size.width());
    // A layout that holds the link places it again from the size hint.
    setGeometry(r);
}

}  // namespace tk880
