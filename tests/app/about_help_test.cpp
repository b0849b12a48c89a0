// The about box and its link, and Help finding and opening the manual, offscreen. Opening an
// address or a file goes through injected openers, so nothing leaves the test.

#include "AppHarness.h"

#include "app/CAboutDlg.h"
#include "app/CHyperLink.h"
#include "app/CommandTable.h"
#include "app/DesktopOpen.h"
#include "app/GuiPrompter.h"
#include "app/ManualViewer.h"
#include "editor/ui/Contrast.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <optional>

using namespace tk880;

namespace {

const QString kUrl = QStringLiteral("https://gateways.example.org/support");

// A link with recorded opens, sounds and messages.
struct Link {
    CHyperLink link{QStringLiteral("gateways.example.org"), kUrl};
    GuiPrompter prompter;
    QList<QUrl> opens;
    // The opener reads this at each call, so a test can change the outcome between two opens of
    // the same link.
    int result = CHyperLink::kOpened;
    int beeps = 0;

    Link()
    {
        prompter.setScripted(true);
        link.setPrompter(&prompter);
        // Both callbacks write to this object through `this`, so a Link has to stay where it was
        // built.
        link.setOpener([this](const QUrl& url) {
            opens << url;
            return result;
        });
        link.setBeep([this] { ++beeps; });
    }
};

// A failed QVERIFY returns from this helper only; the test that called it runs on. The one byte is
// enough where only the file's presence counts, and the file is closed on return.
void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

}  // namespace

// QTest runs the private slots in the order declared and calls a slot once for each row of the
// `_data` slot of the same name.
class AboutHelpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linkLook();
    void linkTextAndAddress_data();
    void linkTextAndAddress();
    void fitToText_data();
    void fitToText();
    void hoverColour();
    void activation_data();
    void activation();
    void releaseOutsideIsNoClick();
    void failure_data();
    void failure();
    void accessibleLink();
    void aboutBox();
    void aboutBoxKeyboard();
    void aboutCommand();
    void helpFallback_data();
    void helpFallback();
    void helpInstalledTree();
    void desktopHandler();
    void browserWithoutDesktopOpener();
};

void AboutHelpTest::linkLook()
{
    Link l;
    QCOMPARE(l.link.linkColour(), QColor(0, 0, 238));
    QCOMPARE(l.link.visitedColour(), QColor(85, 26, 139));
    QCOMPARE(l.link.hoverColour(), l.link.palette().color(QPalette::Highlight));
    QCOMPARE(l.link.currentColour(), QColor(0, 0, 238));
    QCOMPARE(l.link.palette().color(QPalette::WindowText), QColor(0, 0, 238));
    QCOMPARE(l.link.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(l.link.toolTip(), kUrl);
    QVERIFY(l.link.font().underline());
    QCOMPARE(l.link.focusPolicy(), Qt::StrongFocus);

    // A font set later (the dialog's, a style's) is underlined too, unless underlining is off.
    QFont bigger = l.link.font();
    // The underline is cleared here so that finding it after setFont proves the link put it back
    // itself.
    bigger.setUnderline(false);
    bigger.setPointSize(bigger.pointSize() + 6);
    l.link.setFont(bigger);
    QVERIFY(l.link.font().underline());
    l.link.setUnderline(false);
    QVERIFY(!l.link.font().underline());

    // The address is text, never markup.
    CHyperLink markup(QStringLiteral("<b>x</b>"), QString());
    QCOMPARE(markup.textFormat(), Qt::PlainText);
}

// Text and address stand in for each other: a missing text shows the address, and a missing
// address is taken from the text.
void AboutHelpTest::linkTextAndAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("address");
    QTest::newRow("both") << "站点" << kUrl << "站点" << kUrl;
    QTest::newRow("address only") << "" << kUrl << kUrl << kUrl;
    QTest::newRow("text only") << "www.example.org"
                               << ""
                               << "www.example.org"
                               << "www.example.org";
}

void AboutHelpTest::linkTextAndAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QFETCH(QString, address);
    CHyperLink link(text, url);
    QCOMPARE(link.text(), shown);
    QCOMPARE(link.url(), address);
    QCOMPARE(link.toolTip(), address);

    // Setting the address later fills an empty text; the tooltip follows both.
    CHyperLink later;
    // The setters run in the opposite order to the constructor's arguments. In the "address only"
    // row the empty text comes last and must still leave the address showing.
    later.setUrl(url);
    later.setText(text);
    QCOMPARE(later.text(), shown);
    QCOMPARE(later.toolTip(), address);

    // A bare host name opens as a web address.
    Link l;
    // The Link starts with kUrl, so the address is cleared first; otherwise the host name set next
    // would be only a text.
    l.link.setUrl(QString());
    l.link.setText(QStringLiteral("www.example.org"));
    QVERIFY(l.link.open());
    QCOMPARE(l.opens, QList<QUrl>{QUrl(QStringLiteral("http://www.example.org"))});
}

void AboutHelpTest::fitToText_data()
{
    QTest::addColumn<int>("alignment");
    // Says which part of the original box must stay put when the link shrinks; the vertical rule
    // is read from the alignment itself.
    QTest::addColumn<int>("edge");  // -1 left kept, 0 centre kept, 1 right kept
    QTest::newRow("left") << int(Qt::AlignLeft | Qt::AlignTop) << -1;
    QTest::newRow("centre") << int(Qt::AlignHCenter | Qt::AlignTop) << 0;
    QTest::newRow("right") << int(Qt::AlignRight | Qt::AlignTop) << 1;
    QTest::newRow("vertical centre") << int(Qt::AlignLeft | Qt::AlignVCenter) << -1;
}

void AboutHelpTest::fitToText()
{
    QFETCH(int, alignment);
    QFETCH(int, edge);
    QWidget parent;
    parent.resize(600, 200);
    auto* link = new CHyperLink(&parent);
    // Fitting is off while the box is set, so the link takes the full 400 by 100 first. Switching
    // it on and setting the text then shrinks it from a known place.
    link->setAdjustToFit(false);
    link->setAlignment(Qt::Alignment(alignment));
    const QRect box(50, 40, 400, 100);
    link->setGeometry(box);
    link->setAdjustToFit(true);
    link->setText(kUrl);

    const QRect r = link->geometry();
    const QSize text = link->sizeHint();
    QCOMPARE(r.size(), text);
    QVERIFY(text.width() < box.width());
    // The box spans x from 50 to 449. A left-aligned link keeps 50, a right-aligned one keeps 449,
    // and a centred one may be a pixel off because half of an odd difference is rounded.
    if (edge < 0)
        QCOMPARE(r.left(), box.left());
    else if (edge > 0)
        QCOMPARE(r.right(), box.right());
    else
        QVERIFY(qAbs(r.center().x() - box.center().x()) <= 1);
    if (alignment & Qt::AlignVCenter)
        QVERIFY(qAbs(r.center().y() - box.center().y()) <= 1);
    else
        QCOMPARE(r.top(), box.top());

    // A longer text grows it again.
    link->setText(kUrl + kUrl);
    // The width must follow the longer text in both directions, so the fit is repeated at each
    // setText and not just the first time.
    QCOMPARE(link->width(), link->sizeHint().width());
    QVERIFY(link->width() > text.width());
}

void AboutHelpTest::hoverColour()
{
    Link l;
    QWidget window;
    window.resize(400, 100);
    // The link sits inside a larger window so that the mouse has somewhere to go when it leaves
    // the link.
    l.link.setParent(&window);
    l.link.move(10, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QColor hover(200, 100, 0);
    // Three different colours, so that the checks below can tell which state the link is painting.
    l.link.setColours(QColor(1, 2, 3), QColor(4, 5, 6), hover);

    QTest::mouseMove(&l.link, l.link.rect().center());
    // The enter event comes through the event loop, hence the waiting check; the leave below is
    // waited for in the same way.
    QTRY_VERIFY(l.link.isOverControl());
    QCOMPARE(l.link.palette().color(QPalette::WindowText), hover);
    // Under the mouse, a visited link still shows the hover colour.
    l.link.setVisited(true);
    QCOMPARE(l.link.currentColour(), hover);

    QTest::mouseMove(&window, QPoint(390, 90));
    QTRY_VERIFY(!l.link.isOverControl());
    // The link was marked visited while hovered, so on leaving it must fall to the visited colour
    // (4, 5, 6) and not back to the unvisited (1, 2, 3).
    QCOMPARE(l.link.palette().color(QPalette::WindowText), QColor(4, 5, 6));
    window.hide();
    // The link is a member of `l`, while a QWidget deletes its children. The window is destroyed
    // before `l`, so the link must be taken out of it first.
    l.link.setParent(nullptr);
}

void AboutHelpTest::activation_data()
{
    QTest::addColumn<int>("key");  // 0 for a mouse click
    QTest::newRow("click") << 0;
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void AboutHelpTest::activation()
{
    QFETCH(int, key);
    Link l;
    QSignalSpy opened(&l.link, &CHyperLink::opened);
    l.link.show();
    QVERIFY(QTest::qWaitForWindowExposed(&l.link));
    if (key == 0)
        QTest::mouseClick(&l.link, Qt::LeftButton);
    else
        QTest::keyClick(&l.link, Qt::Key(key));
    // One activation must open the address once, emit the signal once and turn the link to its
    // visited colour, with no beep and no message.
    QCOMPARE(l.opens, QList<QUrl>{QUrl(kUrl)});
    QCOMPARE(opened.count(), 1);
    QVERIFY(l.link.isVisited());
    QCOMPARE(l.link.palette().color(QPalette::WindowText), QColor(85, 26, 139));
    QCOMPARE(l.beeps, 0);
    QVERIFY(l.prompter.shown().empty());

    // Another key does nothing.
    QTest::keyClick(&l.link, Qt::Key_A);
    QCOMPARE(l.opens.size(), 1);
}

void AboutHelpTest::releaseOutsideIsNoClick()
{
    Link l;
    l.link.show();
    QVERIFY(QTest::qWaitForWindowExposed(&l.link));
    // The press lands on the link and the release outside it, so the pair must not count as a
    // click. The right button must not open anything either, even with both halves on the link.
    QTest::mousePress(&l.link, Qt::LeftButton, {}, l.link.rect().center());
    QTest::mouseRelease(&l.link, Qt::LeftButton, {}, QPoint(-5, -5));
    QVERIFY(l.opens.isEmpty());
    QTest::mouseClick(&l.link, Qt::RightButton);
    QVERIFY(l.opens.isEmpty());
}

void AboutHelpTest::failure_data()
{
    // The code is what the opener returns in place of kOpened; the reason is the text the link
    // must show for it.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    QTest::newRow("sharing violation") << 26 << "A sharing violation occurred. ";
    QTest::newRow("no association")
        << 31 << "There is no application associated\nwith the given filename extension.";
    QTest::newRow("out of memory") << 0 << "The operating system is out\nof memory or resources.";
    // A code without a text of its own is quoted in the message, here the 7.
    QTest::newRow("unknown") << 7 << "Unknown Error (7) occurred.";
}

void AboutHelpTest::failure()
{
    QFETCH(int, code);
    QFETCH(QString, reason);
    Link l;
    l.result = code;
    QSignalSpy opened(&l.link, &CHyperLink::opened);
    // A refused open beeps once and shows one message, the fixed heading followed by the reason.
    // It neither emits the signal nor marks the link visited, so the colour stays the unvisited
    // blue.
    QVERIFY(!l.link.open());
    QCOMPARE(l.beeps, 1);
    QCOMPARE(l.prompter.shown().size(), size_t(1));
    QCOMPARE(QString::fromStdString(l.prompter.shown()[0].text),
             QStringLiteral("Unable to open hyperlink:\n\n") + reason);
    QCOMPARE(opened.count(), 0);
    QVERIFY(!l.link.isVisited());
    QCOMPARE(l.link.currentColour(), QColor(0, 0, 238));

    // A visited link stays visited when a later open fails.
    l.result = CHyperLink::kOpened;
    QVERIFY(l.link.open());
    l.result = code;
    QVERIFY(!l.link.open());
    QVERIFY(l.link.isVisited());

    // No address at all is refused without asking the desktop.
    Link empty;
    // Both have to be cleared, since a text left in place would serve as the address.
    empty.link.setUrl(QString());
    empty.link.setText(QString());
    QVERIFY(!empty.link.open());
    QVERIFY(empty.opens.isEmpty());
    // The refusal is still heard, although the opener was never called.
    QCOMPARE(empty.beeps, 1);
}

void AboutHelpTest::accessibleLink()
{
    Link l;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&l.link);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Link);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("gateways.example.org"));
    QCOMPARE(a->text(QAccessible::Description), kUrl);
    QVERIFY(a->state().focusable);
    // The traversed state mirrors the visited mark: clear before the first open, set after it.
    QVERIFY(!a->state().traversed);
    QAccessibleActionInterface* actions = a->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press action takes the same way as a click, through the recorded opener, so a screen
    // reader's press is checked without a desktop.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(l.opens, QList<QUrl>{QUrl(kUrl)});
    QVERIFY(a->state().traversed);
}

void AboutHelpTest::aboutBox()
{
    QTemporaryDir dir;
    // The settings live in a temporary file, so the first box finds none of the three keys and the
    // user's own settings stay out of the test.
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    {
        // Nothing set: no maker, telephone or web lines, and no link to nowhere.
        CAboutDlg d(settings);
        QCOMPARE(d.windowTitle(), QStringLiteral("关于网关配置软件"));
        QVERIFY(!d.logo()->pixmap().isNull());
        QStringList shown;
        // A child widget counts as visible only once its window is shown, so the labels are
        // gathered after this call.
        d.show();
        for (QLabel* label : d.findChildren<QLabel*>())
            if (label->isVisible() && label != d.logo())
                shown << label->text();
        // The comparison covers order as well as text, and an empty label left visible would add
        // an entry and fail it.
        QCOMPARE(shown, (QStringList{"网关配置软件TK-880", "版本 2.0.1"}));
        QVERIFY(!d.link()->isVisible());
        QCOMPARE(d.closeButton()->text(), QStringLiteral("关闭"));
        QVERIFY(d.closeButton()->isDefault());
        d.closeButton()->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    settings.setValue(CAboutDlg::kMakerKey, QStringLiteral("某某自动化有限公司"));
    settings.setValue(CAboutDlg::kSupportKey, QStringLiteral("技术支持热线：010-00000000"));
    settings.setValue(CAboutDlg::kWebsiteKey, kUrl);
    CAboutDlg d(settings);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.makerLine()->text(), QStringLiteral("某某自动化有限公司"));
    QCOMPARE(d.supportLine()->text(), QStringLiteral("技术支持热线：010-00000000"));
    QVERIFY(d.makerLine()->isVisible() && d.supportLine()->isVisible());
    QCOMPARE(d.visitLine()->text(), QStringLiteral("需要更多信息和升级，请访问公司网站："));
    QVERIFY(d.link()->isVisible());
    QCOMPARE(d.link()->url(), kUrl);
    QCOMPARE(d.link()->text(), kUrl);
    // The link fits its text rather than the dialog's width.
    QCOMPARE(d.link()->size(), d.link()->sizeHint());
    // The link's colours read on the dialog: the usual blue and purple on a light scheme, and
    // lighter ones on a dark scheme.
    const QColor window = d.palette().color(QPalette::Window);
    QCOMPARE(d.link()->linkColour(), QColor(0, 0, 238));
    QCOMPARE(d.link()->visitedColour(), QColor(85, 26, 139));
    // The hover colour comes from the palette's highlight, so it is held to the same contrast as
    // the two fixed colours.
    for (const QColor& c : {d.link()->linkColour(), d.link()->visitedColour(), d.link()->hoverColour()})
        QVERIFY(contrastRatio(c, window) >= kMinimumTextContrast);
    {
        const QPalette before = QApplication::palette();
        QPalette dark = before;
        dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        // The palette is set for the whole application before the dark box is built, so that the
        // box starts out dark. It is put back at the end of the block for the tests that follow.
        QApplication::setPalette(dark);
        CAboutDlg darkBox(settings);
        const QColor darkWindow = darkBox.palette().color(QPalette::Window);
        for (const QColor& c :
             {darkBox.link()->linkColour(), darkBox.link()->visitedColour(), darkBox.link()->hoverColour()})
            QVERIFY2(contrastRatio(c, darkWindow) >= kMinimumTextContrast, qPrintable(c.name()));
        // Still a blue link.
        QVERIFY(darkBox.link()->linkColour().blue() > darkBox.link()->linkColour().red());
        QApplication::setPalette(before);
    }
    // By hand: TK880_SCREENSHOT_DIR=/tmp/shots app_about_help_tests aboutBox
    const QString shots = qEnvironmentVariable("TK880_SCREENSHOT_DIR");
    // With the variable unset nothing is written; otherwise the folder is made if it is missing.
    if (!shots.isEmpty() && QDir().mkpath(shots))
        d.grab().save(shots + QStringLiteral("/about.png"));
}

void AboutHelpTest::aboutBoxKeyboard()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    // Without a website the link is hidden and Tab could not reach it.
    settings.setValue(CAboutDlg::kWebsiteKey, kUrl);
    CAboutDlg d(settings);
    QList<QUrl> opens;
    // The box makes its own link, so the recording opener has to be put in here, before any key is
    // sent.
    d.link()->setOpener([&](const QUrl& url) {
        opens << url;
        return CHyperLink::kOpened;
    });
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Keyboard focus goes only to the active window, so the box is activated explicitly before the
    // focus is checked.
    QApplication::setActiveWindow(&d);
    QTRY_COMPARE(QApplication::focusWidget(), d.closeButton());
    // Tab reaches the link; Enter there opens it and does not close the box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The focus is waited for rather than assumed, since the next key goes straight to the link
    // and would pass even if Tab had gone elsewhere.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.link()));
    QTest::keyClick(d.link(), Qt::Key_Return);
    QCOMPARE(opens, QList<QUrl>{QUrl(kUrl)});
    QVERIFY(d.isVisible());
    QTest::keyClick(d.link(), Qt::Key_Space);
    QCOMPARE(opens.size(), 2);
    // Back on the button, Enter closes the box.
    QTest::keyClick(d.link(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), d.closeButton());
    QTest::keyClick(d.closeButton(), Qt::Key_Return);
    QVERIFY(!d.isVisible());
    // Still two opens: the last Enter went to the button and not to the link.
    QCOMPARE(opens.size(), 2);
}

void AboutHelpTest::aboutCommand()
{
    test::AppHarness h;
    QVERIFY(h.start(ModelChoice::Kv610qt));
    h.app->settings().setValue(CAboutDlg::kWebsiteKey, kUrl);
    QString seen;
    bool closed = false;
    // The box is modal: look at it from the event loop it runs, then close it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        // With no about box there, `closed` stays false and the test fails below.
        if (!box)
            return;
        seen = box->link()->url();
        box->closeButton()->click();
        closed = true;
    });
    // If the box is never closed by the code above, this closes whatever modal window is up after
    // 10 seconds, so that trigger() returns and the test fails instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    watchdog.start(10000);
    h.action(cmd::About)->trigger();
    QVERIFY(closed);
    QCOMPARE(seen, kUrl);
}

void AboutHelpTest::helpFallback_data()
{
    QTest::addColumn<bool>("compiled");
    // -1 becomes an empty optional, 0 becomes false and other values become true.
    QTest::addColumn<int>("viewerKnown");  // what the desktop says of the compiled manual: -1 cannot tell
    QTest::addColumn<bool>("compiledOpens");
    QTest::addColumn<bool>("pages");
    QTest::addColumn<bool>("pagesOpen");
    QTest::addColumn<QStringList>("opened");  // file names in the order tried
    QTest::addColumn<QString>("message");     // start of the message shown, empty for none
    QTest::addColumn<bool>("inProgram");      // the pages shown inside the program
    const QString chm = QStringLiteral("TK-880软件说明书.chm");
    const QString html = QStringLiteral("index.html");
    QTest::newRow("viewer opens the compiled manual")
        << true << -1 << true << true << true << QStringList{chm} << "" << false;
    QTest::newRow("no viewer: the pages in the browser")
        << true << -1 << false << true << true << QStringList{chm, html} << "" << false;
    // The opener would accept the compiled manual here, yet it must not be tried: the desktop's
    // clear "no" is enough to skip it.
    QTest::newRow("the desktop knows no viewer: straight to the pages")
        << true << 0 << true << true << true << QStringList{html} << "" << false;
    QTest::newRow("only the pages") << false << -1 << false << true << true << QStringList{html} << ""
                                    << false;
    // Both openers refuse, but the pages exist, so the program shows them itself and no message
    // appears.
    QTest::newRow("no viewer, no browser: the pages inside the program")
        << true << -1 << false << true << false << QStringList{chm, html} << "" << true;
    // A manual that is there but cannot be opened gets a different message from one that is not
    // found, as the next row shows.
    QTest::newRow("no viewer, no pages")
        << true << -1 << false << false << false << QStringList{chm} << "无法打开帮助文件" << false;
    QTest::newRow("nothing there") << false << -1 << false << false << false << QStringList{}
                                   << "找不到帮助文件" << false;
}

void AboutHelpTest::helpFallback()
{
    QFETCH(bool, compiled);
    QFETCH(int, viewerKnown);
    QFETCH(bool, compiledOpens);
    QFETCH(bool, pages);
    QFETCH(bool, pagesOpen);
    QFETCH(QStringList, opened);
    QFETCH(QString, message);
    QFETCH(bool, inProgram);
    test::AppHarness h;
    QVERIFY(h.start(ModelChoice::Kv610qt));
    const QString bin = h.dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // Help looks in this empty folder, so each row decides alone which manuals exist.
    h.app->setHelpDirectory(bin);
    if (compiled)
        writeFile(bin + QStringLiteral("/TK-880软件说明书.chm"));
    if (pages) {
        QDir().mkpath(bin + QStringLiteral("/manual"));
        QFile page(bin + QStringLiteral("/manual/index.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        // The page needs real content because the last check reads "TK-880" back from the viewer.
        page.write("<html><body><h1>TK-880</h1><a href=\"start.html\">start</a></body></html>");
    }
    // The desktop is asked on another thread than the window's.
    QThread* probedOn = nullptr;
    h.app->setHelpProbe([&](const QString&) {
        probedOn = QThread::currentThread();
        // Turns the row's number into the probe's three answers: yes, no and cannot tell.
        return viewerKnown < 0 ? std::optional<bool>() : std::optional<bool>(viewerKnown != 0);
    });
    QStringList tried;
    h.app->setHelpOpener([&](const QString& path) {
        // Only files that are there are handed to the desktop.
        tried << (QFileInfo(path).isFile() ? QFileInfo(path).fileName() : QStringLiteral("missing ") + path);
        // The answer depends on the file's ending, so each row can refuse the compiled manual and
        // the pages separately.
        return path.endsWith(QStringLiteral(".chm")) ? compiledOpens : pagesOpen;
    });
    // Drops what starting the program may have shown, so that only Help's own messages are
    // counted.
    h.app->prompter().clearShown();
    h.action(cmd::HelpContents)->trigger();
    // The probe runs on another thread, so trigger() may return before a manual has been chosen.
    // The results are read only once nothing is pending.
    QTRY_VERIFY(!h.app->helpPending());
    QCOMPARE(tried, opened);
    // Checked only with a compiled manual present; the rows without one leave open whether the
    // desktop is asked.
    if (compiled)
        QVERIFY(probedOn && probedOn != QThread::currentThread());
    const auto& shown = h.app->prompter().shown();
    if (message.isEmpty()) {
        QVERIFY(shown.empty());
    } else {
        QCOMPARE(shown.size(), size_t(1));
        const QString text = QString::fromStdString(shown[0].text);
        QVERIFY2(text.startsWith(message), qPrintable(text));
        // The message must also name a file, so the user learns which manual is meant.
        QVERIFY(text.contains(QStringLiteral("TK-880软件说明书.chm")) ||
                text.contains(QStringLiteral("index.html")));
    }
    // The viewer is created only when it is needed, so in the other rows the pointer must still be
    // null.
    QCOMPARE(h.app->manualViewer() != nullptr, inProgram);
    if (inProgram) {
        QVERIFY(h.app->manualViewer()->isVisible());
        QCOMPARE(h.app->manualViewer()->browser()->source().fileName(), QStringLiteral("index.html"));
        QVERIFY(h.app->manualViewer()->browser()->toPlainText().contains(QStringLiteral("TK-880")));
    }
}

void AboutHelpTest::helpInstalledTree()
{
    // Installed: the program in PREFIX/bin, the manual in PREFIX/share/tk880.
    test::AppHarness h;
    QVERIFY(h.start(ModelChoice::Kv610qt));
    const QString prefix = h.dir.filePath(QStringLiteral("usr"));
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    h.app->setHelpDirectory(prefix + QStringLiteral("/bin"));
    const QString chm = prefix + QStringLiteral("/share/tk880/TK-880软件说明书.chm");
    const QString html = prefix + QStringLiteral("/share/tk880/manual/index.html");
    writeFile(chm);
    writeFile(html);
    // Canonical paths are compared because the program may reach the folder through "..", and the
    // temporary folder may lie behind a link.
    QCOMPARE(QFileInfo(h.app->helpPath()).canonicalFilePath(), QFileInfo(chm).canonicalFilePath());
    QStringList tried;
    h.app->setHelpOpener([&](const QString& path) {
        tried << QFileInfo(path).canonicalFilePath();
        // Refusing the compiled manual sends Help on to the pages, so one run checks that both are
        // found under share.
        return !path.endsWith(QStringLiteral(".chm"));
    });
    h.app->prompter().clearShown();
    h.action(cmd::HelpContents)->trigger();
    QTRY_VERIFY(!h.app->helpPending());
    QCOMPARE(tried, (QStringList{QFileInfo(chm).canonicalFilePath(), QFileInfo(html).canonicalFilePath()}));
    QVERIFY(h.app->prompter().shown().empty());
}

void AboutHelpTest::desktopHandler()
{
    // A stand-in for the desktop's xdg-mime that knows a viewer only under the CHM type's alias.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("queries"));
    const QString tool = dir.filePath(QStringLiteral("xdg-mime"));
    QFile script(tool);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The type asked for arrives as the third argument and is logged. The script ends with 0 even
    // when it knows nothing, so "no viewer" shows only as empty output.
    script.write(
        QStringLiteral("#!/bin/sh\necho \"$3\" >> '%1'\n"
                       "[ \"$3\" = application/x-chm ] && [ -n \"$KNOWS_CHM\" ] && echo viewer.desktop\n"
                       "exit 0\n")
            .arg(log)
            .toUtf8());
    // Closed before it is run: this writes out the buffer, and Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // The folder becomes the whole path, so a real xdg-mime cannot answer. The script still runs,
    // since it names /bin/sh in full and uses only the shell's own commands.
    qputenv("PATH", QFile::encodeName(dir.path()));
    // A failed check returns from the test at once, so a guard restores the environment for the
    // tests that follow.
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qunsetenv("KNOWS_CHM");
    });

    qputenv("KNOWS_CHM", "1");
    // The first type gets no answer and the alias does, which makes the result true.
    QCOMPARE(desktopHandlesType(QStringLiteral("application/vnd.ms-htmlhelp")), std::optional<bool>(true));
    qunsetenv("KNOWS_CHM");
    QCOMPARE(desktopHandlesType(QStringLiteral("application/vnd.ms-htmlhelp")), std::optional<bool>(false));
    QFile queries(log);
    QVERIFY(queries.open(QIODevice::ReadOnly));
    // Each of the two calls asks for the main type and then the alias, which gives four lines in
    // this order.
    QCOMPARE(QString::fromUtf8(queries.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{"application/vnd.ms-htmlhelp", "application/x-chm", "application/vnd.ms-htmlhelp",
                          "application/x-chm"}));

    // No viewer: the compiled manual is not handed to the desktop's opener, so Help can fall back.
    const QString chm = dir.filePath(QStringLiteral("TK-880软件说明书.chm"));
    writeFile(chm);
    QVERIFY(!openLocalFile(chm));

    // Without xdg-mime nobody can tell.
    qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("nothing-here"))));
    // Not being able to ask gives an empty optional and not false. Help treats the two
    // differently: with "cannot tell" it still tries the compiled manual.
    QCOMPARE(desktopHandlesType(QStringLiteral("application/vnd.ms-htmlhelp")), std::nullopt);
}

void AboutHelpTest::browserWithoutDesktopOpener()
{
    // No desktop opener on the path, only the system's default browser, which records its
    // arguments.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("browser"));
    QFile script(dir.filePath(QStringLiteral("x-www-browser")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The arguments go to a temporary file that is then renamed, so the log appears only when it
    // is complete and the test can wait for its existence. mv is named in full because the path
    // holds only this folder.
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.tmp'\n"
                                "/bin/mv '%1.tmp' '%1'\n")
                     .arg(log)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    // The blank and the "&" would split or cut the address if it went through a shell unquoted. It
    // must arrive as one argument, with the blank as %20.
    const QUrl url(QStringLiteral("https://gateways.example.org/a b?x=1&y=2"));
    QCOMPARE(CHyperLink::openWithDesktop(url), CHyperLink::kOpened);
    // The browser runs on its own after the call returns, so the log is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log), 10000);
    QFile args(log);
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(args.readAll()),
             QStringLiteral("https://gateways.example.org/a%20b?x=1&y=2\n"));
    args.close();

    // Only web addresses go to the browser.
    QCOMPARE(CHyperLink::openWithDesktop(QUrl(QStringLiteral("mailto:support@example.org"))),
             CHyperLink::kNoAssociation);

    // The manual's pages go there too; the compiled manual does not.
    QVERIFY(QFile::remove(log));
    const QString page = dir.filePath(QStringLiteral("manual/index.html"));
    writeFile(page);
    QVERIFY(openLocalFile(page));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log), 10000);
    QVERIFY(args.open(QIODevice::ReadOnly));
    // The page is handed over as a fully encoded file address and not as a plain path.
    QCOMPARE(QString::fromUtf8(args.readAll()),
             QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded) + QLatin1Char('\n'));
    args.close();
    const QString chm = dir.filePath(QStringLiteral("TK-880软件说明书.chm"));
    writeFile(chm);
    QVERIFY(!openLocalFile(chm));
    // Nothing at all: the failure the link reports.
    qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("none"))));
    // With neither an opener nor a browser on the path, the result is the same code as for an
    // address the browser may not have.
    QCOMPARE(CHyperLink::openWithDesktop(url), CHyperLink::kNoAssociation);
}

// Supplies a main that creates the QApplication the widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(AboutHelpTest)
#include "about_help_test.moc"
