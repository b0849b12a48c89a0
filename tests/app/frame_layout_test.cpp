// The main window on a small laptop screen at 125 % (the screen and scale come from the test's
// environment): where it first opens, what it remembers for the next run, and long paths in the
// status bar and the recent-file list.

#include "AppHarness.h"

#include "app/CHalyardDoc.h"
#include "app/RecentFiles.h"
#include "editor/ui/FormView.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <cstdlib>

using namespace tk880;

namespace {

struct Harness : test::AppHarness {
    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.ini")); }
};

// A project saved under a deep folder with a long Chinese name.
QString deepPath(const QTemporaryDir& dir)
{
    QString folder = dir.path();
    for (int i = 0; i < 6; ++i)
        folder += QStringLiteral("/现场调试项目资料第%1层目录备份").arg(i);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/一号生产线网关配置.chg");
}

}  // namespace

class FrameLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstPlacementFitsTheScreen()
    {
        Harness h;
        QVERIFY(h.start(ModelChoice::Kv610qt));
        const QRect available = h.frame().screen()->availableGeometry();
        QVERIFY2(available.width() < 1100, "the test expects a small laptop screen at 125 %");
        QVERIFY2(available.contains(h.frame().frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 outside %5x%6")
                                .arg(h.frame().frameGeometry().x())
                                .arg(h.frame().frameGeometry().y())
                                .arg(h.frame().frameGeometry().width())
                                .arg(h.frame().frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        // As large as the room allows, up to the usual 1000 x 600, and centred.
        const QSize expected = QSize(1000, 600).boundedTo(
            available.size() - (h.frame().frameGeometry().size() - h.frame().size()));
        QCOMPARE(h.frame().size(), expected);
        QVERIFY(std::abs(h.frame().frameGeometry().center().x() - available.center().x()) <= 1);
        QVERIFY(std::abs(h.frame().frameGeometry().center().y() - available.center().y()) <= 1);
    }

    void fitAndCentre_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");
        // 1366 x 768 at 125 % with a 32-pixel panel, a title bar of 30 and borders of 4.
        QTest::newRow("laptop, shrunk to fit") << QRect(0, 0, 1093, 582) << QSize(1000, 600)
                                               << QMargins(4, 30, 4, 4) << QRect(47, 30, 1000, 548);
        QTest::newRow("desktop, kept and centred") << QRect(0, 0, 1920, 1040) << QSize(1000, 600)
                                                   << QMargins(4, 30, 4, 4) << QRect(460, 233, 1000, 600);
        QTest::newRow("panel at the top") << QRect(0, 40, 1093, 574) << QSize(1000, 600)
                                          << QMargins(4, 30, 4, 4) << QRect(47, 70, 1000, 540);
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 720) << QSize(1000, 600)
                                       << QMargins(0, 0, 0, 0) << QRect(2060, 60, 1000, 600);
    }

    void fitAndCentre()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, client);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);
        const QRect placed = CMainFrame::fitAndCentre(available, client, frame);
        QCOMPARE(placed, expected);
        QVERIFY(available.contains(placed.marginsAdded(frame)));
    }

    // Size, position and divider come back in the next run; a frame of the next run with other
    // settings starts centred again.
    void layoutIsRememberedForTheNextRun()
    {
        Harness h;
        QVERIFY(h.start(ModelChoice::Kv610qt));
        const QRect available = h.frame().screen()->availableGeometry();
        h.frame().resize(700, 450);
        h.frame().move(available.topLeft() + QPoint(20, 15));
        h.app->view()->setTreeWidth(300);
        const QRect before = h.frame().geometry();
        QVERIFY(h.frame().close());

        {
            CHalyardApp again(std::make_unique<QSettings>(h.settingsPath(), QSettings::IniFormat));
            again.prompter().setScripted(true);
            again.prompter().setNextModel(ModelChoice::Kv610qt);
            QVERIFY(again.initInstance({QStringLiteral("tk880")}));
            QCOMPARE(again.mainFrame()->geometry(), before);
            QCOMPARE(again.view()->treeWidth(), 300);
        }

        // Without a remembered divider the tree keeps the width its font gives it.
        Harness fresh;
        QVERIFY(fresh.start(ModelChoice::Kv610qt));
        QCOMPARE(fresh.app->view()->treeWidth(), fresh.app->view()->metrics().treeWidth);
    }

    // A message shown before the window is (the file opened from the command line) does not
    // leave the idle text under it; the idle text is back when the message ends.
    void statusMessageReplacesTheIdleText()
    {
        Harness h;
        const QString file = h.dir.filePath(QStringLiteral("plant.chg"));
        QVERIFY(h.start(ModelChoice::Kv610qt));
        h.app->prompter().setNextPath(file);
        QVERIFY(h.app->onFileSaveAs());
        QVERIFY(h.frame().close());

        Harness second;
        QVERIFY(second.start(ModelChoice::Kv610qt, {file}));
        QVERIFY(second.frame().statusBar()->currentMessage().startsWith(QStringLiteral("已打开 ")));
        QVERIFY(!second.frame().statusText()->isVisible());
        second.frame().statusBar()->clearMessage();
        QVERIFY(second.frame().statusText()->isVisible());
        QCOMPARE(second.frame().statusText()->text(), QStringLiteral("就绪"));
    }

    // A deep path is elided in the middle (its start and its file name stay) to fit beside the
    // model's name; the tooltip holds it whole. The recent-file entry likewise.
    void longPathsAreElidedInTheMiddle()
    {
        Harness h;
        const QString path = deepPath(h.dir);
        QVERIFY(h.start(ModelChoice::Kv610qt));
        h.app->prompter().setNextPath(path);
        QVERIFY(h.app->onFileSaveAs());
        QVERIFY(h.app->openDocumentFile(path));
        const QString native = QDir::toNativeSeparators(path);

        QStatusBar* bar = h.frame().statusBar();
        const QString message = bar->currentMessage();
        QVERIFY(message.startsWith(QStringLiteral("已打开 ") + native.left(4)));
        QVERIFY(message.endsWith(QStringLiteral("一号生产线网关配置.chg")));
        QVERIFY(message.contains(QChar(0x2026)));
        const int modelLeft = h.frame().modelText()->geometry().left();
        QVERIFY(bar->fontMetrics().horizontalAdvance(message) < modelLeft);
        QCOMPARE(bar->toolTip(), QStringLiteral("已打开 ") + native);

        QAction* entry = h.frame().recentActions().front();
        QVERIFY(entry->text().startsWith(QStringLiteral("&1 ")));
        QVERIFY(entry->text().endsWith(QStringLiteral("一号生产线网关配置.chg")));
        QVERIFY(entry->text().contains(QChar(0x2026)));
        QVERIFY(QFontMetrics(h.frame().menuBar()->font()).horizontalAdvance(entry->text()) <=
                h.frame().recentEntryWidth() + 60);
        QCOMPARE(entry->toolTip(), native);
        // The entry still opens the whole path.
        entry->trigger();
        QCOMPARE(h.app->document().path(), QFileInfo(path).absoluteFilePath());
    }
};

QTEST_MAIN(FrameLayoutTest)
#include "frame_layout_test.moc"
