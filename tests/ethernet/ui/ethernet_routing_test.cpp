// The Ethernet routing of the main window against tk880-sim: search first, the model checks,
// the upload's mode switch applied only with a sound answer, and the save question first.

#include "DialogDriver.h"
#include "EthernetFixtures.h"
#include "UiSupport.h"

#include "app/AppHarness.h"
#include "support/EthernetSimProcess.h"
#include "support/ScratchDir.h"

#include "app/CHalyardDoc.h"
#include "app/CommandTable.h"
#include "app/LinkRouting.h"
#include "editor/UndoHistory.h"
#include "ethernet/ui/CEthernetConfig.h"
#include "ethernet/ui/CEthernetTransfer.h"
#include "ethernet/ui/CSearch.h"
#include "ethernet/ui/CStakeout.h"
#include "ethernet/ui/EthernetSettingsStore.h"

#include "support/StateBuilders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace tk880 {
namespace {

using namespace tk880::test;

// Drives the main window's download, upload, compare and monitor commands end to end, with a
// simulator process as the gateway. A test starts the simulator, then the application with the
// simulator's ports in its settings, queues the answers to coming questions and creates a
// DialogDriver before it calls the command, since the dialogs come up while that call runs.
// Afterwards it compares three records: the dialogs the driver saw, the messages the prompter
// showed and the lines the simulator logged. The document state is checked as well where a command
// may change it.
class EthernetRouting : public ::testing::Test {
protected:
    void startApp(ModelChoice model, const EthernetSimProcess& sim)
    {
        // ASSERT in a helper returns from the helper only; the calling test goes on after a failed
        // start.
        ASSERT_TRUE(harness.start(model));
        EthernetSettings s;
        s.gatewayPort = sim.port();
        s.monitorPort = sim.monitorPort();
        s.localPort = 0;
        s.broadcastAddress = "127.255.255.255";
        // The ports are known only once the simulator runs, so they are stored here, after the
        // start and before a command reads them.
        saveEthernetSettings(harness.app->settings(), s);
        // Messages from the start are dropped, so that shown() holds just what the command under
        // test asks or reports.
        harness.app->prompter().clearShown();
    }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (const auto& s : harness.app->prompter().shown())
            out.push_back(s.text);
        return out;
    }

    AppHarness harness;
};

// The simulator answers as a KV-610QT while the project is a KVS-600EN. The command has to stop
// after the search: no download dialog opens and the simulator logs no connection.
TEST_F(EthernetRouting, DownloadToAMismatchedModelWarnsAndSendsNothing)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KV-610QT"});
    startApp(ModelChoice::Kvs600en, sim);
    DialogDriver driver;
    ethernetDownload(*harness.app);
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("search")});
    EXPECT_EQ(shown(), std::vector<std::string>{"选择的设备类型不匹配(当前配置模式为KVS-600EN配置模式)"});
    EXPECT_EQ(sim.count("connection accepted"), 0u);
}

TEST_F(EthernetRouting, DownloadGoesThroughSearchChecksAndTransfer)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KVS-600QT"});
    startApp(ModelChoice::Kvs600qt, sim);
    // Answers are queued ahead and used in the order of the questions. A matching model brings no
    // warning, so the first question here is the restart offer.
    harness.app->prompter().setNextAnswer(false);  // Cancel to the restart offer
    DialogDriver driver;
    ethernetDownload(*harness.app);
    EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("search"), QStringLiteral("download")}));
    // The simulator is a separate process and its log may lag behind the dialog, so this line is
    // waited for and not just counted.
    EXPECT_TRUE(sim.waitFor("write 1844 bytes"));
    EXPECT_EQ(sim.count("restart"), 0u);
}

// After the gateway took the image the dialog reads it back before the restart offer and says what
// it found; a gateway that stores something else is named in the differences list too.
TEST_F(EthernetRouting, TheReadBackAfterADownloadSaysWhatTheGatewayHolds)
{
    // Called after startApp, because it writes into the state of the running application. The
    // command's mapping address is hexadecimal 14, the value the later comparison shows as 14H.
    const auto withCommand = [this] {
        putNode(harness.state(), 0, "3", "127.0.0.9");
        putCommand(harness.state(), 0, 1, "3", "4", "14");
        harness.state().store().ports[0].commands[0].registerStart = "0";
        // The entries were written straight into the store, past the editor, so the editor has to
        // be rebuilt from it.
        harness.editor().rebuildAll();
    };
    {
        EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KVS-600QT"});
        startApp(ModelChoice::Kvs600qt, sim);
        withCommand();
        harness.app->prompter().setNextAnswer(false);  // Cancel to the restart offer
        DialogDriver driver;
        ethernetDownload(*harness.app);
        EXPECT_TRUE(driver.lastStatus.endsWith(QStringLiteral("\n下载校验通过")))
            << driver.lastStatus.toStdString();
        // One read in the log shows that the pass message comes from a real second exchange with
        // the gateway and not from the image that was just sent.
        EXPECT_EQ(sim.count("read, answering"), 1u);
        // The restart question came after the read-back, at the close.
        EXPECT_EQ(shown().back(), kRestartQuestion);
    }
    // This simulator accepts the download but stores something else, so writing succeeds and only
    // the read-back can tell.
    EthernetSimProcess other(TK880_SIM_PATH,
                             {"--model", "KVS-600QT", "--fault", "store-other", "--fault-on", "download"});
    // The second start saves the new simulator's ports. The node and command expected in the
    // difference below are the ones put in by the first block.
    startApp(ModelChoice::Kvs600qt, other);
    harness.app->prompter().setNextAnswer(false);
    {
        DialogDriver driver;
        ethernetDownload(*harness.app);
        // The line reads from project to gateway: the project has 14H and the gateway holds 16H.
        // The same text must end the dialog's status and be the one entry in the main window's
        // list.
        const std::string line =
            "以太网 / 节点-127.0.0.9-3 / 命令1 03 读保持寄存器: 内存映射起始地址(十六进制) 14H → 16H";
        EXPECT_TRUE(driver.lastStatus.contains(QStringLiteral("下载校验失败")))
            << driver.lastStatus.toStdString();
        EXPECT_TRUE(driver.lastStatus.endsWith(QString::fromStdString("\n" + line)));
        auto* list = harness.frame().findChild<QListWidget*>(QStringLiteral("differencesList"));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text().toStdString(), line);
    }
    // Off: the download alone, as before.
    harness.app->settings().setValue(QStringLiteral("Download/ReadBack"), false);
    harness.app->prompter().setNextAnswer(false);
    // The simulator's count runs on from the download before, so the check is that it does not
    // grow, not that it is zero.
    const size_t reads = other.count("read, answering");
    DialogDriver driver;
    ethernetDownload(*harness.app);
    // The gateway still stores something else; with the read-back off nothing is compared, so the
    // status must claim neither a pass nor a failure.
    EXPECT_FALSE(driver.lastStatus.contains(QStringLiteral("下载校验"))) << driver.lastStatus.toStdString();
    EXPECT_EQ(other.count("read, answering"), reads);
}

// What check still finds is asked after the download's own checks, with No as the default; the
// byte counts the download rewrites are one undo step; the restart offer defaults to Cancel.
TEST_F(EthernetRouting, DownloadAsksAboutWhatCheckFindsAndRecordsTheByteCountsAsOneStep)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KVS-600QT"});
    startApp(ModelChoice::Kvs600qt, sim);
    State& state = harness.state();
    CONFIG& eth = state.store().ports[0];
    // A reference into the live store: what the download and the undo do to the project is seen
    // through `eth` and `command`.
    addNode(eth, "1", "127.0.0.9").statusEnabled = "关闭";
    CommandEntry& command = addCommand(eth, 1, "3", "4", "0");
    command.registerStart.clear();  // check: not filled in
    command.byteCount = "0";        // a download stores 8
    harness.editor().rebuildAll();
    // The text names the node, the command and its mapping address, then the finding, then a blank
    // line and the question itself.
    const std::string question = "以太网 / 新节点 / 命令1 03 读保持寄存器 映射地址0H: Modbus寄存器起始地址"
                                 "未填\n\n仍要下载吗?";

    // No has to come first. The simulator's log is never reset, so the check for zero connections
    // could not hold after a Yes.
    for (bool yes : {false, true}) {
        harness.app->prompter().clearShown();
        harness.app->prompter().setNextAnswer(yes);  // 仍要下载吗?
        if (yes)
            harness.app->prompter().setNextAnswer(false);  // Cancel to the restart offer
        DialogDriver driver;
        ethernetDownload(*harness.app);
        const auto& asked = harness.app->prompter().shown();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0].text, question);
        // With No as the default, pressing Enter without reading does not send a configuration
        // that still has findings.
        EXPECT_TRUE(asked[0].defaultNo);
        if (yes) {
            EXPECT_TRUE(sim.waitFor("write 1844 bytes"));
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[1].kind, "okcancel");
            EXPECT_TRUE(asked[1].defaultNo);
        } else {
            EXPECT_EQ(asked.size(), 1u);
            EXPECT_EQ(sim.count("connection accepted"), 0u);
        }
    }
    // Four registers of two bytes each give 8, in place of the 0 entered above.
    EXPECT_EQ(command.byteCount, "8");
    EXPECT_TRUE(state.flags.modified);
    UndoHistory& history = harness.editor().history();
    // The name shows that the byte counts are the newest step; a single undo must then bring back
    // the 0.
    ASSERT_EQ(history.undoName(), steps::kByteCounts);
    ASSERT_TRUE(harness.editor().undo());
    EXPECT_EQ(command.byteCount, "0");
}

// Tools › 与网关比较: the upload routing into a scratch configuration; the document stays as it was.
TEST_F(EthernetRouting, CompareWithTheGatewayListsWhatItHoldsAndChangesNothing)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KVS-600QT"});
    startApp(ModelChoice::Kvs600qt, sim);
    putNode(harness.state(), 0, "3", "127.0.0.9");
    putCommand(harness.state(), 0, 1, "3", "4", "14");
    harness.state().store().ports[0].commands[0].registerStart = "0";
    harness.editor().rebuildAll();
    // Set before the comparison, so that the test can tell that the flag is left alone and that
    // unsaved changes raise no question here.
    markModified(harness.state());
    // A full copy, not a reference: it is compared with the live store once the command has run.
    const ConfigStore before = harness.state().store();
    auto* list = harness.frame().findChild<QListWidget*>(QStringLiteral("differencesList"));
    ASSERT_TRUE(list);
    auto* compare = harness.frame().findChild<QAction*>(QStringLiteral("compareGateway"));
    ASSERT_TRUE(compare);
    {
        DialogDriver driver;
        // The menu action is triggered instead of a routing function, so its connection to the
        // command is covered too.
        compare->trigger();
        EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("search"), QStringLiteral("upload")}));
    }
    // The simulator holds its default image: the project's node and command are not there.
    ASSERT_EQ(list->count(), 1);
    // A node the gateway lacks counts as deleted. Its command is not listed on a line of its own
    // but only counted in the brackets.
    EXPECT_EQ(list->item(0)->text().toStdString(), "以太网 / 节点-127.0.0.9-3: 删除 （1条命令）");
    EXPECT_TRUE(harness.state().store() == before);
    EXPECT_TRUE(harness.state().flags.modified);
    // No answer was queued for this test, so a save or mode question would show up here.
    EXPECT_EQ(harness.app->prompter().unanswered(), 0);
}

TEST_F(EthernetRouting, ARowWhoseAnswerNamesAnotherAddressSaysSoAndTheDownloadAsksFirst)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KVS-600QT", "--answer-ip", "10.9.9.9"});
    startApp(ModelChoice::Kvs600qt, sim);
    // No to the question: nothing is sent.
    harness.app->prompter().setNextAnswer(false);
    {
        DialogDriver driver;
        ethernetDownload(*harness.app);
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("search")});
        EXPECT_EQ(driver.addressShown, "127.0.0.1（应答地址10.9.9.9）");
    }
    // Exactly one question: after the No there is neither a restart offer nor an error message.
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find("10.9.9.9"), std::string::npos);
    EXPECT_EQ(sim.count("connection accepted"), 0u);

    // Yes: the configuration goes to where the answer came from.
    harness.app->prompter().clearShown();
    // Two questions follow this time, the address question and then the restart offer, so the
    // answers are queued in that order.
    harness.app->prompter().setNextAnswer(true);
    harness.app->prompter().setNextAnswer(false);  // Cancel to the restart offer
    DialogDriver driver;
    ethernetDownload(*harness.app);
    EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("search"), QStringLiteral("download")}));
    EXPECT_TRUE(sim.waitFor("write 1844 bytes"));
}

TEST_F(EthernetRouting, UploadSwitchesModeOnlyWithASoundAnswer)
{
    // A refused answer: the question was answered Yes, yet mode, store and flags stay as they are.
    {
        EthernetSimProcess sim(TK880_SIM_PATH,
                               {"--model", "KVS-600QT", "--fault", "wrong-code", "--fault-on", "upload"});
        startApp(ModelChoice::Kv610qt, sim);
        State& state = harness.state();
        // A value set by hand makes this store differ from a fresh one, so a reset by the failed
        // upload would show in the comparison below.
        state.store().fieldbus[FieldbusField::InputBytes] = "77";
        const ConfigStore before = state.store();
        const ModelState modelBefore = state.model;
        // Set so that a failed upload which clears the flag is caught.
        state.flags.conflictChecked = true;
        harness.app->prompter().setNextAnswer(true);
        DialogDriver driver;
        ethernetUpload(*harness.app);
        EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("search"), QStringLiteral("upload")}));
        // The order matters: the switch is agreed to before the answer is read, so the Yes alone
        // must not have changed the mode by the time reading fails.
        EXPECT_EQ(shown(),
                  (std::vector<std::string>{"当前配置模式为KV-610QT配置模式,是否自动切换到KVS-600QT配置模式?",
                                            "读取配置失败!"}));
        EXPECT_TRUE(state.store() == before);
        // The three fields are compared one by one, so a switch applied only in part fails as
        // well.
        EXPECT_EQ(state.model.deviceType, modelBefore.deviceType);
        EXPECT_EQ(state.model.modelVariant, modelBefore.modelVariant);
        EXPECT_EQ(state.model.modelFlag, modelBefore.modelFlag);
        EXPECT_TRUE(state.flags.conflictChecked);
    }
}

// The counterpart of the refused answer: the same question gets the same Yes, but the gateway's
// answer is sound, so mode, store, path and modified flag change together.
TEST_F(EthernetRouting, UploadAppliesTheSwitchAndTheAnswerTogether)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KVS-600QT"});
    startApp(ModelChoice::Kv610qt, sim);
    // The project that was open: the upload must not become that file's content.
    harness.app->document().setPath(QStringLiteral("/nonexistent/plant.chg"));
    harness.app->prompter().setNextAnswer(true);
    DialogDriver driver;
    ethernetUpload(*harness.app);
    const State& state = harness.state();
    // These three values together identify the KVS-600QT mode the upload has switched to from
    // KV-610QT.
    EXPECT_EQ(state.model.deviceType, 4);
    EXPECT_EQ(state.model.modelVariant, 1);
    EXPECT_EQ(state.model.modelFlag, 0);
    EXPECT_EQ(state.store().ports[1][Slot::Protocol], "Modbus主站");
    EXPECT_TRUE(harness.app->document().path().isEmpty());
    // In no file yet: closing, New or Open ask before it is lost.
    EXPECT_TRUE(state.flags.modified);
    EXPECT_TRUE(harness.frame().windowTitle().startsWith(QLatin1Char('*')));
    // Cancel at the save question must make onFileNew return false and leave the uploaded
    // configuration in place, which the last line checks through the variant.
    harness.app->prompter().setNextAnswer(SaveAnswer::Cancel);
    EXPECT_FALSE(harness.app->onFileNew());
    EXPECT_EQ(harness.app->prompter().shown().back().kind, "save");
    EXPECT_EQ(state.model.modelVariant, 1);
}

TEST_F(EthernetRouting, AnUploadOfMoreCommandsThanTheLayoutCarriesSaysSoOnASecondLine)
{
    // A whole answer frame built by hand: zeros throughout, sized for the base image plus as many
    // commands as the compact layout holds.
    std::vector<uint8_t> a(kCompactImageBaseSize + kCompactMaxCommands * kEthernetCommandSize, 0);
    putBe32(a, 0, kCodeReadConfig);
    // The length field counts what follows the frame header, so the header's own size is taken
    // off.
    putBe32(a, 4, static_cast<uint32_t>(a.size() - kFrameHeaderSize));
    // The count claims 129, one more than the 128 the upload is expected to keep.
    putBe32(a, kOffCommandCount, 129);
    for (size_t k = 0; k < kCompactMaxCommands; ++k) {
        // Commands lie back to back at a fixed size: entry 0 starts at kOffCommands and entry 2
        // starts 2 × kEthernetCommandSize further on.
        const size_t at = kOffCommands + k * kEthernetCommandSize;
        // Written high byte first this is 7F 00 00 05, the address 127.0.0.5. The entries are
        // identical, so they share one address.
        putBe32(a, at, 0x7F000005);
        a[at + 4] = 1;
        a[at + 5] = 3;
        a[at + 9] = 1;
    }
    test::ScratchDir dir("tk880-routing-many");
    const std::string answer = dir.at("answer.bin");
    {
        // The inner scope closes the stream, which flushes the file before the simulator is
        // started with its path.
        std::ofstream f(answer, std::ios::binary);
        f.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
    }
    // The simulator reports the model the project already has, so no mode question comes up and no
    // answer is queued.
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KV-610QT", "--firmware", "2.0", "--answer", answer});
    startApp(ModelChoice::Kv610qt, sim);
    DialogDriver driver;
    ethernetUpload(*harness.app);
    EXPECT_EQ(harness.state().store().ports[0].commandCount, 128);
    // Success and shortfall are both reported: the first line says the upload finished, the second
    // gives 129 reported against 128 read.
    EXPECT_EQ(driver.uploadStatus, "上载配置已成功完成!\n网关报告了129条命令,只读取了前128条");
}

// The save question is the first step of an upload. Cancel must end the command before a dialog
// opens or the simulator logs a request.
TEST_F(EthernetRouting, UploadWithUnsavedChangesAsksFirstAndCancelStopsBeforeTheSearch)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--model", "KV-610QT"});
    startApp(ModelChoice::Kv610qt, sim);
    harness.state().flags.modified = true;
    harness.app->prompter().setNextAnswer(SaveAnswer::Cancel);
    DialogDriver driver;
    ethernetUpload(*harness.app);
    EXPECT_TRUE(driver.seen.isEmpty());
    ASSERT_EQ(harness.app->prompter().shown().size(), 1u);
    EXPECT_EQ(harness.app->prompter().shown()[0].kind, "save");
    EXPECT_EQ(sim.count("from"), 0u);
    // Cancel neither saves nor discards, so the changes still count as unsaved.
    EXPECT_TRUE(harness.state().flags.modified);
}

// The gateway is found but answers the download with a wrong code. The failure is reported once,
// and the dialog then offers a retry and still names its target.
TEST_F(EthernetRouting, AFailedDownloadInTheMainWindowLeavesTheDialogReadyToRetry)
{
    EthernetSimProcess sim(TK880_SIM_PATH,
                           {"--model", "KV-610QT", "--fault", "wrong-code", "--fault-on", "download"});
    startApp(ModelChoice::Kv610qt, sim);
    harness.state().flags.conflictChecked = true;
    DialogDriver driver;
    harness.action(cmd::Download)->trigger();
    EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("search"), QStringLiteral("download")}));
    EXPECT_EQ(shown(), std::vector<std::string>{"写入失败!"});
    EXPECT_EQ(driver.lastStatus.toStdString(), CEthernetDownload::kRetryText);
    EXPECT_TRUE(driver.retryOffered);
    // The port is part of the text and differs from run to run, so it is taken from the simulator.
    EXPECT_EQ(driver.lastTarget, QStringLiteral("网关：KV-610QT 127.0.0.1:%1").arg(sim.port()));
}

// The simulator runs but keeps silent on a search, so the search has to end by itself with no row.
// The download dialog must not open after it.
TEST_F(EthernetRouting, ASearchThatFindsNothingSaysWhatToTry)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--fault", "silent", "--fault-on", "search"});
    startApp(ModelChoice::Kv610qt, sim);
    DialogDriver driver;
    harness.action(cmd::Download)->trigger();
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("search")});
    EXPECT_TRUE(driver.lastStatus.startsWith(QStringLiteral("未找到网关。")))
        << driver.lastStatus.toStdString();
    // The advice names the Ethernet settings by their title, so that the user knows where to look.
    EXPECT_TRUE(driver.lastStatus.contains(QStringLiteral("“以太网配置”")));
}

TEST_F(EthernetRouting, SettingsRefuseAPartAddressAndAreKeptForTheNextRun)
{
    ASSERT_TRUE(harness.start(ModelChoice::Kv610qt));
    std::vector<QString> reasons;
    bool closed = false;
    // Registered before the action is triggered, because trigger() does not return until the modal
    // dialog closes; the edits run inside that call.
    onNextModal<CEthernetConfig>([&](CEthernetConfig* d) {
        EXPECT_TRUE(d->useSearchBox()->isChecked());
        EXPECT_FALSE(d->advancedSection()->isVisible());
        // One click turns the search off, which makes the typed address count.
        d->useSearchBox()->click();
        d->addressEdit()->setText(QStringLiteral("127.0.0"));
        // Refused: “127.0.0” has three parts of four. The dialog stays open with a reason, and the
        // same callback goes on editing it.
        d->accept();
        // A hidden reason is recorded as an empty string, so old text left in an invisible label
        // cannot pass the check.
        reasons.push_back(d->reasonText()->isVisible() ? d->reasonText()->text() : QString());
        d->addressEdit()->setText(QStringLiteral("127.0.0.5"));
        d->advancedBox()->setChecked(true);
        d->gatewayPortBox()->setValue(28801);
        d->monitorPortBox()->setValue(28802);
        d->localPortBox()->setValue(0);
        d->broadcastEdit()->setText(QStringLiteral("127.255.255.255"));
        // Seven characters where eight are required; the address is complete by now, so this is
        // the only reason left to refuse. “EIGHT888” has eight and is accepted.
        d->signatureEdit()->setText(QStringLiteral("SEVEN77"));
        d->accept();
        reasons.push_back(d->reasonText()->isVisible() ? d->reasonText()->text() : QString());
        d->signatureEdit()->setText(QStringLiteral("EIGHT888"));
        d->accept();
        closed = !d->isVisible();
    });
    harness.action(cmd::EthernetSettings)->trigger();
    // Checked first: had the callback not run, reading reasons[0] would go out of bounds.
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_TRUE(reasons[0].contains(QStringLiteral("“127.0.0”不完整"))) << reasons[0].toStdString();
    EXPECT_TRUE(reasons[1].contains(QStringLiteral("8个字符"))) << reasons[1].toStdString();
    EXPECT_TRUE(closed);
    const EthernetSettings kept = loadEthernetSettings(harness.app->settings());
    EXPECT_EQ(kept.gatewayPort, 28801);
    EXPECT_EQ(kept.monitorPort, 28802);
    EXPECT_EQ(kept.localPort, 0);
    EXPECT_EQ(kept.broadcastAddress, "127.255.255.255");
    EXPECT_EQ(kept.restartSignature, "EIGHT888");

    // The next run over the same settings starts in direct mode with the address.
    CHalyardApp next(std::make_unique<QSettings>(harness.dir.filePath(QStringLiteral("settings.ini")),
                                                 QSettings::IniFormat));
    next.prompter().setScripted(true);
    // The model choice is queued before initInstance, which asks for it while starting.
    next.prompter().setNextModel(ModelChoice::Kv610qt);
    ASSERT_TRUE(next.initInstance({QStringLiteral("tk880")}));
    // Both start at the opposite of what is expected, so a dialog that never opened fails the
    // checks.
    bool useSearch = true;
    QString address;
    onNextModal<CEthernetConfig>([&](CEthernetConfig* d) {
        useSearch = d->useSearchBox()->isChecked();
        address = d->addressEdit()->text();
        d->reject();
    });
    next.mainFrame()->action(cmd::EthernetSettings)->trigger();
    EXPECT_FALSE(useSearch);
    EXPECT_EQ(address, QStringLiteral("127.0.0.5"));
}

// With the search unanswered there is no gateway to watch: the monitor command must end with the
// search dialog and send no monitor start.
TEST_F(EthernetRouting, MonitorRunsItsOwnSearchAndCancelClosesIt)
{
    EthernetSimProcess sim(TK880_SIM_PATH, {"--fault", "silent", "--fault-on", "search"});
    startApp(ModelChoice::Kv610qt, sim);
    DialogDriver driver;
    ioMonitor(*harness.app);
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("search")});
    EXPECT_EQ(sim.count("monitor start"), 0u);
}

}  // namespace
}  // namespace tk880
