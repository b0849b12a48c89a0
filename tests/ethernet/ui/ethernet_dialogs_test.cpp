// The Ethernet dialogs against tk880-sim: the waits run off the UI thread, results come back to
// it, and closing in the middle of a wait ends it and changes nothing.

#include "EthernetFixtures.h"
#include "UiSupport.h"

#include "support/CliRunner.h"
#include "support/EthernetSimProcess.h"

#include "ethernet/ui/CEthernetConfig.h"
#include "ethernet/ui/CEthernetTransfer.h"
#include "ethernet/ui/CSearch.h"
#include "ethernet/ui/CStakeout.h"

#include "link/JobKeeper.h"
#include "link/ui/UiPost.h"

#include "model/SharedFlags.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace tk880 {
namespace {

using namespace tk880::test;
using Strings = std::vector<std::string>;

EthernetSettings simSettings(const EthernetSimProcess& sim)
{
    EthernetSettings s;
    s.gatewayPort = sim.port();
    s.monitorPort = sim.monitorPort();
    s.localPort = 0;
    s.broadcastAddress = "127.255.255.255";
    return s;
}

// QTableWidget::item returns null for a cell outside the table or one that was not filled. The
// placeholder turns that into a readable mismatch in the test output instead of a crash.
std::string cell(QTableWidget* t, int row, int column)
{
    auto* item = t->item(row, column);
    return item ? item->text().toStdString() : std::string("<none>");
}

TEST(CSearchDialog, BroadcastFillsTheListAndARowClickChoosesTheGateway)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--address", "127.0.0.1", "--address", "127.0.0.3", "--model",
                                            "KVS-600QT", "--firmware", "1.4", "--forbid-remote"});
    EthernetTarget target;
    SharedFlags flags;
    CSearch search(simSettings(sim), target, flags, nullptr, [] { return false; });
    bool ended = false;
    // Connected before show(), because showing the dialog starts the search: searching() is
    // already true on the line after it, without a turn of the event loop.
    QObject::connect(&search, &CSearch::searchEnded, [&] { ended = true; });
    search.show();
    EXPECT_TRUE(search.searching());
    EXPECT_FALSE(search.loginButton()->isEnabled());
    EXPECT_FALSE(search.refreshButton()->isEnabled());
    // An assertion that stops the test, since the rows read below are there once the search has
    // ended.
    ASSERT_TRUE(spinUntil([&] { return ended; }));

    QTableWidget* list = search.list();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->horizontalHeaderItem(2)->text().toStdString(), "IP地址");
    // The row number carries a leading space, so the expected text is " 1" and not "1".
    EXPECT_EQ(cell(list, 0, 0), " 1");
    EXPECT_EQ(cell(list, 1, 2), "127.0.0.3");
    EXPECT_EQ(cell(list, 1, 5), "禁止远程配置");
    EXPECT_EQ(search.progressBar()->value(), 100);
    EXPECT_EQ(search.statusText()->text().toStdString(), "搜索完成");
    EXPECT_TRUE(search.refreshButton()->isEnabled());
    // The end of a search chooses no row by itself: the login button stays off until chooseRow is
    // called.
    EXPECT_FALSE(search.loginButton()->isEnabled());

    // The choice goes straight into the test's own target and flags: address, firmware text and
    // the remote setting can be read while the dialog is still open.
    search.chooseRow(1);
    EXPECT_TRUE(search.loginButton()->isEnabled());
    EXPECT_EQ(search.chosenModel(), "KVS-600QT");
    EXPECT_EQ(target.targetAddress, "127.0.0.3");
    EXPECT_EQ(target.firmwareText, "1.4");
    // Follows from --forbid-remote: the gateway's answer, shown as the sixth column, also clears
    // this flag when its row is chosen.
    EXPECT_FALSE(flags.remoteConfigAllowed);
    search.chooseRow(7);  // outside the rows: nothing changes
    EXPECT_EQ(target.targetAddress, "127.0.0.3");
}

TEST(CSearchDialog, ADoubleClickOnARowLogsIn)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KVS-600EN"});
    EthernetTarget target;
    SharedFlags flags;
    CSearch search(simSettings(sim), target, flags, nullptr, [] { return false; });
    bool ended = false;
    QObject::connect(&search, &CSearch::searchEnded, [&] { ended = true; });
    search.show();
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    ASSERT_EQ(search.list()->rowCount(), 1);
    QTableWidget* list = search.list();
    // visualItemRect answers in viewport coordinates, so the clicks below go to list->viewport()
    // and not to the table, whose origin differs by the headers.
    const QRect cellRect = list->visualItemRect(list->item(0, 1));
    // A cell scrolled out of view still has a rectangle, but a click at its centre would miss it;
    // the test stops here rather than fail later for an unclear reason.
    ASSERT_TRUE(list->viewport()->rect().contains(cellRect.center()));
    // A double click is a click, then the second press that the view reports as the double one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cellRect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cellRect.center());
    // Read without spinning the event loop: the login has to happen while the double click is
    // being delivered.
    EXPECT_EQ(search.result(), QDialog::Accepted);
    EXPECT_FALSE(search.isVisible());
    EXPECT_EQ(search.chosenModel(), "KVS-600EN");
    EXPECT_EQ(target.targetAddress, "127.0.0.1");
}

TEST(CSearchDialog, NothingFoundSaysWhatToTryAndDirectRefreshAsksAgain)
{
    // The simulator receives the search and logs it but sends no answer, so the dialog runs into
    // its own time limit while the test can still count the requests.
    EthernetSimProcess sim(TK880_SIM_PATH, {"--fault", "silent", "--fault-on", "search"});
    EthernetTarget target;
    target.directMode = true;
    target.targetAddress = "127.0.0.1";
    SharedFlags flags;
    CSearch search(simSettings(sim), target, flags, nullptr, [] { return false; });
    // A counter and not a flag, because the same dialog ends two searches here: 1 after opening, 2
    // after the refresh.
    int ended = 0;
    QObject::connect(&search, &CSearch::searchEnded, [&] { ++ended; });
    search.show();
    ASSERT_TRUE(spinUntil([&] { return ended == 1; }));
    EXPECT_EQ(search.list()->rowCount(), 0);
    const QString status = search.statusText()->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("未找到网关：地址127.0.0.1没有应答。")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("“以太网配置”"))) << status.toStdString();
    EXPECT_TRUE(search.statusText()->wordWrap());
    EXPECT_TRUE(search.refreshButton()->isEnabled());
    EXPECT_FALSE(search.loginButton()->isEnabled());
    // One search sends its request three times. The log is cumulative, so the second search is
    // complete at 6, not at another 3.
    EXPECT_TRUE(sim.waitFor("search from 127.0.0.1", 3));

    // 刷新 asks the address again, with the dialog back to "正在搜索" while it waits.
    search.refreshButton()->click();
    // Checked before the event loop runs again, so the click itself must reset the text and the
    // button; otherwise a second press could start another search.
    EXPECT_EQ(search.statusText()->text().toStdString(), "正在搜索");
    EXPECT_FALSE(search.refreshButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return ended == 2; }));
    EXPECT_TRUE(sim.waitFor("search from 127.0.0.1", 6));
    EXPECT_TRUE(search.statusText()->text().startsWith(QStringLiteral("未找到网关")));
    search.reject();
}

TEST(CSearchDialog, ClosingInTheMiddleOfASearchEndsItAndChangesNothing)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--fault", "silent"});
    EthernetTarget target;
    // An address that the simulator does not have, set beforehand so that any write to the target
    // by the cancelled search would be noticed.
    target.targetAddress = "127.0.0.9";
    SharedFlags flags;
    CSearch search(simSettings(sim), target, flags);
    search.show();
    // Waits until the broadcast has reached the simulator. Closing earlier could end the search
    // before anything was sent and would not test the middle of a wait.
    ASSERT_TRUE(spinUntil([&] { return sim.count("broadcast from") >= 1; }));
    EXPECT_TRUE(search.searching());
    search.reject();
    // No event loop turn lies between reject() and this check: the search has to be over when
    // reject() returns, not some time later.
    EXPECT_FALSE(search.searching());
    EXPECT_EQ(search.result(), QDialog::Rejected);
    EXPECT_EQ(target.targetAddress, "127.0.0.9");
    EXPECT_TRUE(flags.remoteConfigAllowed);
}

TEST(CEthernetConfigDialog, RemembersTheDirectAddress)
{
    EthernetTarget target;
    {
        CEthernetConfig config(target);
        EXPECT_TRUE(config.useSearchBox()->isChecked());
        EXPECT_FALSE(config.addressEdit()->isEnabled());
        // The box starts checked because a fresh target is not in direct mode. Unchecking it
        // enables the address field, and accept() then stores directMode = true together with the
        // address.
        config.useSearchBox()->click();
        EXPECT_TRUE(config.addressEdit()->isEnabled());
        config.addressEdit()->setText(QStringLiteral("127.0.0.4"));
        config.accept();
    }
    EXPECT_TRUE(target.directMode);
    EXPECT_EQ(target.targetAddress, "127.0.0.4");
    CEthernetConfig again(target);
    EXPECT_FALSE(again.useSearchBox()->isChecked());
    EXPECT_EQ(again.addressEdit()->text().toStdString(), "127.0.0.4");
    // A half-typed address is refused with the reason; the remembered one stays the target.
    again.show();
    again.addressEdit()->setText(QStringLiteral("127.0"));
    again.accept();
    EXPECT_TRUE(again.isVisible());
    // isVisible() is true just when the parent windows are visible too, which is why the second
    // dialog is shown before the refused accept().
    EXPECT_TRUE(again.reasonText()->isVisible());
    EXPECT_EQ(target.targetAddress, "127.0.0.4");
}

// Stands in for a gateway chosen in the search dialog, so the transfer tests can start without a
// search. Combined with simSettings it leads to the simulator's port on 127.0.0.1.
EthernetTarget simTarget(const std::string& firmware = "1.0")
{
    EthernetTarget t;
    t.targetAddress = "127.0.0.1";
    t.firmwareText = firmware;
    return t;
}

TEST(CEthernetDownloadDialog, DownloadsOffTheUiThreadAndOffersTheRestart)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KVS-600QT"});
    auto state = downloadState(ModelChoice::Kvs600qt);
    // Answers are used up by questions in order, while plain messages need none: one answer is
    // enough here although two texts are shown.
    ScriptedPrompter prompter({true});  // OK to the restart question
    CEthernetDownload dialog(*state, simTarget(), simSettings(sim), prompter);
    // Counts finished background steps: the download makes it 1, the restart sent on closing makes
    // it 2.
    int steps = 0;
    QObject::connect(&dialog, &CEthernetDownload::stepEnded, [&] { ++steps; });
    dialog.setTargetModel("KVS-600QT");
    dialog.show();
    EXPECT_EQ(dialog.statusText()->text().toStdString(), "请点击按钮下载配置");
    EXPECT_EQ(dialog.targetText()->text(), QStringLiteral("网关：KVS-600QT 127.0.0.1:%1").arg(sim.port()));
    dialog.downloadButton()->click();
    // These three checks run before the event loop does, so they see the state that the click
    // left: the button is locked at once and the transfer is still under way.
    EXPECT_FALSE(dialog.downloadButton()->isEnabled());
    EXPECT_TRUE(dialog.busy());
    EXPECT_EQ(dialog.statusText()->text().toStdString(), "正在下载…");
    ASSERT_TRUE(spinUntil([&] { return steps == 1; }));
    EXPECT_TRUE(dialog.downloaded());
    EXPECT_EQ(dialog.statusText()->text().toStdString(), "下载配置已成功完成!");
    // One download per opening once the gateway has the image.
    EXPECT_FALSE(dialog.downloadButton()->isEnabled());
    EXPECT_TRUE(sim.waitFor("write 1844 bytes"));

    // After a successful download reject() does not simply close. It asks the restart question,
    // and on OK starts a second step; the dialog must stay alive until that has ended, hence the
    // wait.
    dialog.reject();
    ASSERT_TRUE(spinUntil([&] { return steps == 2; }));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(sim.waitFor("restart accepted"));
    // The restart question, then the confirmation that the restart went out.
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{
                                  "下载的配置参数须在重新启动网关后生效!\r\n是否要远程执行重新启动网关操作?",
                                  "重启命令已发送，网关正在重启。"}));
}

TEST(CEthernetDownloadDialog, AFailedDownloadCanBeTriedAgainInPlace)
{
    // The simulator takes the image but answers with a wrong code, so the failure comes from
    // checking the answer and not from a lost connection.
    EthernetSimProcess sim(TK880_SIM_PATH,
                           {"--model", "KVS-600QT", "--fault", "wrong-code", "--fault-on", "download"});
    auto state = downloadState(ModelChoice::Kvs600qt);
    ScriptedPrompter prompter;
    CEthernetDownload dialog(*state, simTarget(), simSettings(sim), prompter);
    int steps = 0;
    QObject::connect(&dialog, &CEthernetDownload::stepEnded, [&] { ++steps; });
    dialog.show();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        dialog.downloadButton()->click();
        // Waiting for steps == attempt ties the checks to this press: on the second round the
        // state left by the first would otherwise pass them at once.
        ASSERT_TRUE(spinUntil([&] { return steps == attempt; }));
        EXPECT_FALSE(dialog.downloaded());
        EXPECT_TRUE(dialog.downloadButton()->isEnabled()) << attempt;
        EXPECT_EQ(dialog.statusText()->text().toStdString(), CEthernetDownload::kRetryText);
        // One message per failed attempt: 1 after the first press, 2 after the second.
        EXPECT_EQ(prompter.shown.size(), static_cast<size_t>(attempt));
        EXPECT_EQ(prompter.shown.back(), "写入失败!");
    }
    // Each press was a download of its own (the simulator's log line may trail its answer).
    EXPECT_TRUE(sim.waitFor("write 1844 bytes", 2));
    // The wait above is satisfied by two lines; this exact count also rules out a third write,
    // such as an automatic repeat.
    EXPECT_EQ(sim.count("write 1844 bytes"), 2u);
    dialog.reject();
    EXPECT_EQ(prompter.shown.size(), 2u);  // no restart offer after a failure
}

TEST(CEthernetDownloadDialog, AStoppingCheckLeavesTheDialogReadyForARetryAndConnectsNowhere)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KVS-600QT"});
    auto state = downloadState(ModelChoice::Kvs600qt);
    // A reference into the live state that the dialog also works on, so the correction further
    // down is seen by the next press without building a new dialog.
    auto& port0 = state->store().ports[0];
    port0.nodeCount = 1;
    port0.nodes[0] = defaultNodeEntry();
    // With this address the check before the download stops with the message about an empty node
    // address.
    port0.nodes[0].address = "-1";
    ScriptedPrompter prompter;
    CEthernetDownload dialog(*state, simTarget(), simSettings(sim), prompter);
    dialog.show();
    dialog.downloadButton()->click();
    // The check runs inside the click, so the dialog is ready again without a turn of the event
    // loop, and the prompt text is still the one from opening.
    EXPECT_TRUE(dialog.downloadButton()->isEnabled());
    EXPECT_EQ(dialog.statusText()->text().toStdString(), "请点击按钮下载配置");
    EXPECT_FALSE(dialog.busy());
    EXPECT_EQ(prompter.shown, std::vector<std::string>{"节点地址不能为空!"});
    // Mended in place, the same dialog downloads.
    port0.nodes[0].address = "1";
    port0.nodes[0].serverIp = "127.0.0.1";
    port0.nodes[0].statusEnabled = "关闭";  // on, it would need a status address check accepts
    dialog.downloadButton()->click();
    EXPECT_TRUE(dialog.busy());
    ASSERT_TRUE(spinUntil([&] { return dialog.downloaded(); }));
    EXPECT_TRUE(sim.waitFor("write 1844 bytes"));
    // The refused attempt connected nowhere: one connection, the second attempt's.
    EXPECT_EQ(sim.count("connection accepted"), 1u);
    // Added this late because the question comes on closing after a successful download. With "no"
    // the dialog closes without the restart step, so nothing is left to wait for.
    prompter.answers.push_back(false);  // no restart
    dialog.reject();
}

TEST(CEthernetDownloadDialog, ClosingWhileTheGatewayIsSilentEndsAtOnceWithoutTheRestartOffer)
{
    EthernetSimProcess sim(TK880_SIM_PATH,
                           {"--model", "KVS-600QT", "--fault", "silent", "--fault-on", "download"});
    auto state = downloadState(ModelChoice::Kvs600qt);
    ScriptedPrompter prompter;  // any question would fail the test
    CEthernetDownload dialog(*state, simTarget(), simSettings(sim), prompter);
    dialog.show();
    dialog.downloadButton()->click();
    // The image is built on the UI thread once connected: the event loop runs meanwhile.
    ASSERT_TRUE(spinUntil([&] { return sim.count("write 1844 bytes") > 0; }));
    // The simulator has logged the whole image but withholds its answer, so the dialog is waiting
    // for the reply at this point.
    EXPECT_TRUE(dialog.busy());
    dialog.reject();
    EXPECT_FALSE(dialog.busy());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.downloaded());
    // The dialog is already gone from view; the simulator's log proves that the waiting connection
    // was really closed and not left open in the background.
    EXPECT_TRUE(sim.waitFor("connection closed by the program"));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(CEthernetUploadDialog, AppliesOnlyACheckedAnswer)
{
    // One row per simulator behaviour: its arguments, whether the bytes reach the callback, and
    // the messages the user sees. A success shows no message box, just the status text.
    struct Case {
        Strings sim;
        bool applied;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {{"--model", "KVS-600QT"}, true, {}},
        {{"--model", "KVS-600QT", "--fault", "wrong-code", "--fault-on", "upload"}, false, {"读取配置失败!"}},
    };
    for (const Case& c : cases) {
        EthernetSimProcess sim(TK880_SIM_PATH, c.sim);
        ScriptedPrompter prompter;
        std::vector<uint8_t> got;
        int applied = 0;
        // Counts the calls as well as keeping the bytes, so that applying one upload twice would
        // fail too. Both variables are declared before the dialog and outlive it.
        CEthernetUpload dialog(simTarget(), simSettings(sim), prompter, [&](const std::vector<uint8_t>& a) {
            got = a;
            ++applied;
        });
        bool ended = false;
        QObject::connect(&dialog, &CEthernetUpload::stepEnded, [&] { ended = true; });
        dialog.show();
        EXPECT_EQ(dialog.statusText()->text().toStdString(), "请点击按钮上载配置");
        dialog.uploadButton()->click();
        EXPECT_FALSE(dialog.uploadButton()->isEnabled());
        ASSERT_TRUE(spinUntil([&] { return ended; }));
        EXPECT_EQ(applied, c.applied ? 1 : 0);
        EXPECT_EQ(prompter.shown, c.shown);
        if (c.applied) {
            // The same 1844 bytes that the download tests see written: one full configuration
            // image.
            EXPECT_EQ(got.size(), 1844u);
            EXPECT_EQ(dialog.statusText()->text().toStdString(), "上载配置已成功完成!");
        }
    }
}

TEST(CEthernetUploadDialog, ClosingInTheMiddleOfTheWaitAppliesNothing)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--fault", "silent"});
    ScriptedPrompter prompter;
    int applied = 0;
    CEthernetUpload dialog(simTarget(), simSettings(sim), prompter,
                           [&](const std::vector<uint8_t>&) { ++applied; });
    dialog.show();
    dialog.uploadButton()->click();
    // Waits until the simulator has the request, so that closing hits the wait for the answer and
    // not the connection phase.
    ASSERT_TRUE(spinUntil([&] { return sim.count("read, answering") == 1; }));
    EXPECT_TRUE(dialog.busy());
    dialog.reject();
    EXPECT_FALSE(dialog.busy());
    EXPECT_FALSE(dialog.isVisible());
    // The condition is never true, so this runs the event loop for the full 100 ms and delivers
    // whatever was still queued for the UI thread.
    spinUntil([] { return false; }, 100);  // any late result would arrive here
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(CStakeoutDialog, ListsDatagramsPausesAndSaysGoodbyeOnClose)
{
    EthernetSimProcess sim(TK880_SIM_PATH,
                           {"--monitor-interval-ms", "200", "--count1", "2", "--count2", "1"});
    ScriptedPrompter prompter({true});
    test::ScratchDir dir("tk880-stakeout");
    const std::string saved = dir.at("io.txt");
    // Declared outside the block below so that it outlives the dialog: the goodbye is still to be
    // sent when the dialog has been destroyed.
    link::JobKeeper keeper(link::uiPost());
    {
        // The last argument takes the place of the file dialog and hands back the scratch path, so
        // saving needs no user.
        CStakeout monitor("127.0.0.1", simSettings(sim), prompter, keeper, nullptr,
                          [&]() -> std::optional<std::string> { return saved; });
        int samples = 0;
        QObject::connect(&monitor, &CStakeout::sampleShown, [&] { ++samples; });
        monitor.show();
        EXPECT_EQ(monitor.list()->horizontalHeaderItem(3)->text().toStdString(), "数据 / 异常代码");
        ASSERT_TRUE(spinUntil([&] { return samples == 1; }));
        QTableWidget* list = monitor.list();
        // One sample fills two rows, one for each direction of the data.
        ASSERT_EQ(list->rowCount(), 2);
        EXPECT_EQ(cell(list, 0, 0), "1");
        EXPECT_EQ(cell(list, 0, 2), "EtherNet->Profibus");
        // Five datagrams a second: the poll lists the newest, not the first one sent.
        EXPECT_EQ(cell(list, 0, 3).size(), 6u);
        EXPECT_NE(cell(list, 0, 3), "00 01 ");
        EXPECT_EQ(cell(list, 1, 0), "2");

        // Starting to save asks the question first, which uses up the one scripted answer, and
        // then asks for the path. The button text tells whether saving is on.
        monitor.saveButton()->click();
        EXPECT_EQ(monitor.saveButton()->text().toStdString(), "停止保存");
        monitor.pauseButton()->click();
        EXPECT_EQ(monitor.pauseButton()->text().toStdString(), "继续显示");
        ASSERT_TRUE(spinUntil([&] { return samples == 2; }));
        EXPECT_EQ(list->rowCount(), 2) << "paused: received and saved, not listed";
        // Resuming empties the list, so the next sample is numbered from 1 again instead of
        // continuing after the rows shown before the pause.
        monitor.pauseButton()->click();
        EXPECT_EQ(list->rowCount(), 0);
        ASSERT_TRUE(spinUntil([&] { return samples == 3; }));
        EXPECT_EQ(cell(list, 0, 0), "1");
        monitor.reject();
    }
    // The goodbye goes out after the dialog is gone.
    EXPECT_TRUE(sim.waitFor("monitor stop"));
    const std::string file = readFile(saved);
    // The record saved while paused has its own numbers (2 and 3), the next one starts again at 0.
    EXPECT_NE(file.find("序号\t2\n"), std::string::npos) << file;
    EXPECT_NE(file.find("序号\t3\n"), std::string::npos) << file;
    EXPECT_EQ(prompter.shown, std::vector<std::string>{"将数据保存到硬盘吗?"});
    // A further 300 ms of event loop, so that a second goodbye would have time to arrive before
    // the exact count is taken.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(sim.count("monitor stop"), 1u);
}

// "保存内容" checks the file as every save does and leaves an old file alone until a record comes.
TEST(CStakeoutDialog, SaveKeepsAnOldFileUntilTheFirstRecordAndRefusesAFifo)
{
    // A minute between datagrams keeps records away while saving is switched on and off.
    EthernetSimProcess sim(TK880_SIM_PATH, {"--monitor-interval-ms", "60000"});
    ScriptedPrompter prompter({true, true});
    test::ScratchDir dir("tk880-stakeout");
    const std::string old = dir.at("old.txt");
    {
        // The unnamed stream is destroyed at the end of the statement, which writes and closes the
        // file before the dialog gets its path.
        std::ofstream(old) << "yesterday\n";
    }
    // Opening a FIFO for writing normally blocks until someone reads from it, and nobody does
    // here. The dialog must therefore recognise it before opening, or the click would hang.
    ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0644), 0);
    // Used up from the front, one path for each start of saving. Stopping asks for none, so the
    // three clicks below need two paths and two answers.
    std::vector<std::string> paths = {old, dir.at("fifo")};
    link::JobKeeper keeper(link::uiPost());
    CStakeout monitor("127.0.0.1", simSettings(sim), prompter, keeper, nullptr,
                      [&]() -> std::optional<std::string> {
                          std::string next = paths.front();
                          paths.erase(paths.begin());
                          return next;
                      });
    monitor.show();
    monitor.saveButton()->click();
    EXPECT_EQ(monitor.saveButton()->text().toStdString(), "停止保存");
    monitor.saveButton()->click();  // stopped before any datagram came
    EXPECT_EQ(readFile(old), "yesterday\n");

    monitor.saveButton()->click();  // the FIFO: refused at once, saving off again
    EXPECT_EQ(monitor.saveButton()->text().toStdString(), "保存内容");
    // Two save questions and then the refusal. The test stops if the count differs, because the
    // next line reads the third entry.
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_NE(prompter.shown[2].find("无法保存文件“" + dir.at("fifo") + "”：它是管道"), std::string::npos)
        << prompter.shown[2];
    monitor.reject();
}

}  // namespace
}  // namespace tk880
