// The frame log's window: rows arrive while a download runs through the real dialog, the
// window keeps answering, and the filter, the copy and the saved files show what was recorded.

#include "UiSupport.h"

#include "support/EthernetSimProcess.h"
#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "ethernet/ui/CEthernetTransfer.h"
#include "ethernet/ui/CSearch.h"
#include "ethernet/ui/CStakeout.h"

#include "link/JobKeeper.h"
#include "link/ui/UiPost.h"

#include "model/SharedFlags.h"

#include "link/FrameDecoder.h"
#include "link/Pcapng.h"
#include "link/ui/CLinkLogView.h"

#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace tk880 {
namespace {

using namespace tk880::test;
using link::CLinkLogView;
using link::FrameEntry;

// Checks that the frame log records what the download, search and monitor dialogs exchange with
// the gateway, and that its window shows, filters, copies and saves those records. The dialogs
// write into a FrameLog as sessions of frames, and the view follows the newest session. Rows reach
// the view through the event loop, so the tests with live traffic spin until a condition holds
// before they compare. The later tests fill a log by hand, where times and verdicts are fixed. The
// log is declared ahead of the view and dialogs that use it and so outlives them.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string tempPath(const char* name)
{
    // The process id in front keeps test processes that run at the same time from writing to the
    // same file.
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + name)).string();
}

TEST(CLinkLogView, RowsArriveWhileADownloadRunsAndTheWindowKeepsAnswering)
{
    // The answer to the image comes 800 ms late, inside the download's limit: the sent image
    // is in the log while the worker still waits.
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KVS-600QT", "--fault", "late", "--fault-on",
                                            "download", "--late-ms", "800"});
    auto state = downloadState(ModelChoice::Kvs600qt);
    ScriptedPrompter prompter({false});  // no restart at the close
    link::FrameLog log;
    CLinkLogView view(log);
    view.show();

    EthernetSettings settings;
    settings.gatewayPort = sim.port();
    settings.monitorPort = sim.monitorPort();
    settings.localPort = 0;
    settings.broadcastAddress = "127.255.255.255";
    EthernetTarget target;
    target.targetAddress = "127.0.0.1";
    target.firmwareText = "1.0";
    CEthernetDownload dialog(*state, target, settings, prompter);
    // The dialog has not been shown yet, so isVisible() would be false either way. isVisibleTo
    // tells whether the button would appear with its parent: hidden until a log is given.
    EXPECT_FALSE(dialog.logButton()->isVisibleTo(&dialog));
    dialog.setFrameLog(log);
    EXPECT_TRUE(dialog.logButton()->isVisibleTo(&dialog));
    int steps = 0;
    QObject::connect(&dialog, &CEthernetDownload::stepEnded, [&] { ++steps; });
    dialog.show();

    int ticksWhileBusy = 0;
    int rowsWhileBusy = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Ticks outside the transfer are ignored, so both counters speak only for the time the
        // worker was running.
        if (!dialog.busy())
            return;
        ++ticksWhileBusy;
        // The highest count is kept, as rows seen at any moment of the transfer are proof enough.
        rowsWhileBusy = std::max(rowsWhileBusy, view.model()->rowCount());
    });
    tick.start(10);
    dialog.downloadButton()->click();
    ASSERT_TRUE(spinUntil([&] { return steps == 1; }));
    tick.stop();
    EXPECT_TRUE(dialog.downloaded());
    EXPECT_GT(rowsWhileBusy, 0);
    // The UI thread ran its timer through the 800 ms wait, not once after it.
    EXPECT_GE(ticksWhileBusy, 10);

    const auto session = log.latest();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->title(), CEthernetDownload::kTitle);
    // The worker may have recorded frames that the view has not yet taken over, so the row count
    // is given time to catch up.
    ASSERT_TRUE(
        spinUntil([&] { return view.model()->rowCount() == static_cast<int>(session->frameCount()); }));
    ASSERT_GE(session->frameCount(), 2u);
    const auto frames = session->frames();
    EXPECT_EQ(frames.front().direction, link::Direction::Sent);
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                            [](const FrameEntry& e) { return e.direction == link::Direction::Received; }));
    EXPECT_EQ(view.countersText()->text().toStdString(), link::countersText(session->counters()));
    EXPECT_EQ(view.sessionChooser()->count(), 1);

    // The filter: failures and the rest split the rows between them.
    const auto failures = std::count_if(frames.begin(), frames.end(),
                                        [](const FrameEntry& e) { return link::isFailure(e.verdict); });
    view.filterChooser()->setCurrentIndex(CLinkLogView::FailuresOnly);
    EXPECT_EQ(view.visibleRows(), failures);
    view.filterChooser()->setCurrentIndex(CLinkLogView::OkOnly);
    // With 5 frames and 1 failure the two filters must show 1 and 4 rows: none lost, none in both.
    EXPECT_EQ(view.visibleRows(), static_cast<int>(frames.size()) - failures);
    view.filterChooser()->setCurrentIndex(CLinkLogView::All);
    EXPECT_EQ(view.visibleRows(), static_cast<int>(frames.size()));

    // Saved as a capture, the file reads back to the same frames.
    const QString capture = QString::fromStdString(tempPath("-logview.pcapng"));
    // saveTo returns the reason for a failure, so an empty string means the file was written. It
    // is given only the path, and the same call writes text for the .txt name further down.
    ASSERT_EQ(view.saveTo(capture).toStdString(), "");
    const QByteArray bytes = readAll(capture);
    QFile::remove(capture);
    const link::CaptureRead read =
        link::readPcapng(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
    EXPECT_EQ(read.error, "");
    // ASSERT, because the loop below indexes both lists with one counter.
    ASSERT_EQ(read.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(read.frames[i].entry.bytes, frames[i].bytes) << i;
        EXPECT_EQ(read.frames[i].entry.direction, frames[i].direction) << i;
        EXPECT_EQ(read.frames[i].entry.verdict, frames[i].verdict) << i;
    }
    dialog.reject();
    // The dialog gets up to three seconds to go away while events are still handled; the view and
    // the log stay alive meanwhile.
    spinUntil([&] { return !dialog.isVisible(); }, 3000);
}

EthernetSettings loopbackSettings(const EthernetSimProcess& sim)
{
    EthernetSettings s;
    s.gatewayPort = sim.port();
    s.monitorPort = sim.monitorPort();
    s.localPort = 0;
    s.broadcastAddress = "127.255.255.255";
    return s;
}

TEST(CLinkLogView, TheSearchAndTheMonitorRecordTheirSessions)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--monitor-interval-ms", "100"});
    link::FrameLog log;
    {
        // The inner scope destroys the search dialog before its session is read, so the records
        // must outlive the dialog that made them.
        EthernetTarget target;
        SharedFlags flags;
        CSearch search(loopbackSettings(sim), target, flags);
        search.setFrameLog(log);
        EXPECT_TRUE(search.logButton()->isVisibleTo(&search));
        search.show();
        // Both conditions are needed: a row may appear while the search still runs, and before the
        // search begins it is not searching either.
        ASSERT_TRUE(spinUntil([&] { return !search.searching() && search.list()->rowCount() > 0; }));
        search.reject();
    }
    ASSERT_TRUE(log.latest());
    EXPECT_EQ(log.latest()->title(), CSearch::kTitle);
    const auto searchFrames = log.latest()->frames();
    ASSERT_GE(searchFrames.size(), 2u);
    EXPECT_EQ(searchFrames.front().link, link::LinkKind::Search);

    ScriptedPrompter prompter({});
    link::JobKeeper keeper(link::uiPost());
    {
        CStakeout monitor("127.0.0.1", loopbackSettings(sim), prompter, keeper, nullptr, {}, &log);
        const auto buttons = monitor.findChildren<QPushButton*>();
        // The monitor gets its log through the constructor, and its button is found by caption. It
        // must be visible within the monitor before the monitor itself is shown.
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](QPushButton* b) {
            return b->text() == QString::fromUtf8(CLinkLogView::kTitle) && b->isVisibleTo(&monitor);
        }));
        monitor.show();
        ASSERT_TRUE(spinUntil([&] {
            // latest() is asked again on each turn. Until the monitor opens its session it still
            // returns the search's, which has no monitor frames and counts 0.
            const auto frames = log.latest()->frames();
            return std::count_if(frames.begin(), frames.end(), [](const FrameEntry& e) {
                       return e.link == link::LinkKind::Monitor && e.direction == link::Direction::Received;
                   }) >= 2;
        }));
        EXPECT_EQ(log.latest()->title(), CStakeout::kTitle);
        monitor.reject();
    }
    // The monitor's job can outlast its dialog and is then held by the keeper, so the test waits
    // for it to finish before the keeper and the simulator go.
    EXPECT_TRUE(spinUntil([&] { return keeper.kept() == 0; }, 5000));
    EXPECT_EQ(log.sessions().size(), 2u);
}

// A log the test fills itself: one answered request, then a wait that ran out.
struct FilledLog {
    int64_t now = 1000000;
    // Members are initialised in the order they are declared: the clock reads `now`, and `session`
    // is begun on `log`. The lambda holds `this`, so a copied or moved FilledLog would still read
    // the first one's clock.
    link::FrameLog log{[this] { return now; }};
    std::shared_ptr<link::SessionLog> session = log.begin("下载配置");

    FilledLog()
    {
        FrameEntry sent;
        // 1000 µs after the session began, which the time column shows as 1.000 ms.
        sent.us = now + 1000;
        sent.peer = {0x7F000001, 502};
        sent.bytes = {1, 2, 3, 4};
        log.record(*session, sent);
        FrameEntry timeout;
        // 3001000 µs after the beginning, so 3000 ms after the request, which matches limitMs;
        // shown as 3001.000.
        timeout.us = now + 3001000;
        timeout.direction = link::Direction::Event;
        timeout.verdict = link::Verdict::Timeout;
        timeout.peer = sent.peer;
        timeout.limitMs = 3000;
        log.record(*session, timeout);
    }
};

TEST(CLinkLogView, FilterCopyAndTextSaveShowTheRecordedVerdicts)
{
    FilledLog filled;
    CLinkLogView view(filled.log);
    ASSERT_EQ(view.model()->rowCount(), 2);
    EXPECT_EQ(view.model()->index(0, link::FrameTableModel::Time).data().toString(), QStringLiteral("1.000"));
    EXPECT_EQ(view.model()->index(1, link::FrameTableModel::Time).data().toString(),
              QStringLiteral("3001.000"));
    // Only the failure's verdict is coloured.
    EXPECT_FALSE(
        view.model()->index(0, link::FrameTableModel::VerdictColumn).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(
        view.model()->index(1, link::FrameTableModel::VerdictColumn).data(Qt::ForegroundRole).isValid());

    view.filterChooser()->setCurrentIndex(CLinkLogView::FailuresOnly);
    ASSERT_EQ(view.visibleRows(), 1);
    // selectAll works on the rows the filter lets through, so the copied text must hold the
    // timeout alone.
    view.table()->selectAll();
    const auto frames = filled.session->frames();
    EXPECT_EQ(view.selectedText().toStdString(), link::frameLine(*filled.session, frames[1]) + "\n");
    view.filterChooser()->setCurrentIndex(CLinkLogView::All);
    view.table()->selectAll();
    EXPECT_EQ(view.selectedText().toStdString(), link::frameLine(*filled.session, frames[0]) + "\n" +
                                                     link::frameLine(*filled.session, frames[1]) + "\n");

    const QString text = QString::fromStdString(tempPath("-logview.txt"));
    ASSERT_EQ(view.saveTo(text).toStdString(), "");
    // The saved text opens with the counters and then has one line for each frame, in the same
    // form as the copy. The filter is back on All by now.
    EXPECT_EQ(readAll(text).toStdString(), link::countersText(filled.session->counters()) + "\n" +
                                               link::frameLine(*filled.session, frames[0]) + "\n" +
                                               link::frameLine(*filled.session, frames[1]) + "\n");
    QFile::remove(text);
    // A folder that is not there: the reason, and no file.
    EXPECT_NE(view.saveTo(QStringLiteral("/nonexistent-dir/x.pcapng")).toStdString(), "");
}

TEST(CLinkLogView, FollowsTheNewestSession)
{
    FilledLog filled;
    CLinkLogView view(filled.log);
    auto second = filled.log.begin("上载配置");
    view.refresh();
    EXPECT_EQ(view.sessionChooser()->count(), 2);
    // The view was built while the first session was the newest. After refresh() it must have
    // moved to the second without a choice by the user, and that one has no rows yet.
    EXPECT_EQ(view.model()->session(), second);
    EXPECT_EQ(view.model()->rowCount(), 0);
    // Recording switched off adds no session.
    filled.log.setEnabled(false);
    // begin() returns a null session while the log is off, so a caller has to test the pointer
    // before it records.
    EXPECT_FALSE(filled.log.begin("下载配置"));
    view.refresh();
    EXPECT_EQ(view.sessionChooser()->count(), 2);
}

}  // namespace
}  // namespace tk880
