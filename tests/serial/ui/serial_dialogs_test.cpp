// The serial settings, download and upload dialogs, offscreen, against tk880-sim.

#include "SerialFixtures.h"
#include "support/SimProcess.h"

#include "serial/ui/CDConfig.h"
#include "serial/ui/CDownload.h"

#include "model/ProjectFile.h"

#include "link/FrameLog.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <functional>
#include <memory>

using namespace tk880;
using namespace tk880::serial;

namespace {

// Runs the simulator as a serial gateway of the given type, with `more` added after the fixed
// arguments. A start error is printed as a warning and the object is still returned, so the
// caller's later checks are what make the test fail.
std::unique_ptr<test::SimProcess> startSim(int type, std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--serial", "--device-type", std::to_string(type)};
    args.insert(args.end(), more.begin(), more.end());
    auto sim = std::make_unique<test::SimProcess>(TK880_SIM, args);
    if (!sim->error().empty())
        qWarning("%s", sim->error().c_str());
    return sim;
}

// Makes `device` the one known port and marks the settings as chosen. Without settingsChosen,
// initDialog() would first open the modal settings dialog and the test would block there.
void usePort(State& state, const std::string& device)
{
    state.serialLink.comPorts = {{device, {}}};
    state.serialLink.portIndex = 0;
    state.serialLink.settingsChosen = true;
}

// Closes the next modal dialog that opens (as the user pressing Cancel would).
void cancelNextModal()
{
    // Arm this before the call that opens the modal dialog, because that call blocks. The timer
    // then fires inside the dialog's own event loop, and while no modal widget exists it arms
    // itself again every 20 ms.
    QTimer::singleShot(20, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
        else
            cancelNextModal();
    });
}

// A download dialog on the port of a simulated gateway of type `simType`, over a state that
// `fill` makes; the test opens it.
struct DownloadDesk {
    // `fill` runs before usePort(), so the simulator's port is what stays in the state even if
    // `fill` touches the link settings. The dialog is built last, over a complete state.
    DownloadDesk(int simType, const std::function<void(State&)>& fill, std::vector<std::string> simArgs = {})
        : sim(startSim(simType, std::move(simArgs)))
    {
        fill(state);
        usePort(state, sim->firstLine());
        dialog = std::make_unique<CDownload>(state, prompter);
    }

    std::unique_ptr<test::SimProcess> sim;
    State state;
    // A question the test has not scripted gets the answer No, so a run cannot go on past an
    // unexpected question unnoticed.
    test::ScriptedPrompter prompter{test::Unscripted::AnswerNo};
    std::unique_ptr<CDownload> dialog;
};

std::string at(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromUtf8(name)).toStdString();
}

// Counts the lines of a simulator log that begin with `direction`: '>' for a request to the
// gateway, '<' for its reply. A file that does not exist yet gives 0, as the first getline fails.
int lines(const std::string& path, char direction)
{
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += !line.empty() && line[0] == direction ? 1 : 0;
    return n;
}

}  // namespace

// QtTest runs each private slot as one test. The class has no data members, so every slot builds
// its own state, prompter and dialogs; the application font is the one global thing changed, and
// its test puts it back.
class SerialDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsShowTheLineByDeviceType()
    {
        // Each pair is a device type and the baud rate its dialog must show. Type 2 is the
        // exception with 115200.
        for (const auto& [type, baud] : {std::pair{0, "19200"}, {1, "19200"}, {2, "115200"}, {3, "19200"}}) {
            LinkSettings settings;
            // The port finder is passed in, so the result does not depend on the serial ports of
            // the machine running the test.
            CDConfig dialog(settings, type, nullptr, [] {
                return std::vector<ComPort>{{"/dev/ttyUSB0", "/dev/serial/by-id/usb-A"}, {"/dev/ttyS0", {}}};
            });
            QCOMPARE(dialog.baudBox()->currentText(), QString::fromUtf8(baud));
            QCOMPARE(dialog.parityBox()->currentText(), QStringLiteral("无"));
            QCOMPARE(dialog.dataBitsBox()->currentText(), QStringLiteral("8"));
            QCOMPARE(dialog.stopBitsBox()->currentText(), QStringLiteral("1"));
            // The device type fixes the line parameters: they are shown but cannot be edited, and
            // the port is left as the user's choice.
            for (QComboBox* box :
                 {dialog.baudBox(), dialog.parityBox(), dialog.dataBitsBox(), dialog.stopBitsBox()})
                QVERIFY(!box->isEnabled());
            QVERIFY(dialog.portBox()->isEnabled());
            QCOMPARE(dialog.portBox()->count(), 2);
            // A port with a stable name is listed as the device path, two spaces, then that name.
            QCOMPARE(dialog.portBox()->itemText(0), QStringLiteral("/dev/ttyUSB0  /dev/serial/by-id/usb-A"));
        }
    }

    void settingsTakeATypedPathAndCancelStoresNothing()
    {
        LinkSettings settings;
        const auto ports = [] { return std::vector<ComPort>{{"/dev/ttyUSB0", {}}}; };
        {
            CDConfig dialog(settings, 0, nullptr, ports);
            dialog.portBox()->lineEdit()->setText(QStringLiteral("/dev/pts/9"));
            dialog.reject();
        }
        // Index 0 is also what a fresh LinkSettings holds, so settingsChosen below is the clearer
        // sign that Cancel stored nothing.
        QCOMPARE(settings.portIndex, 0);
        QVERIFY(!settings.settingsChosen);
        {
            CDConfig dialog(settings, 0, nullptr, ports);
            dialog.portBox()->lineEdit()->setText(QStringLiteral("/dev/pts/9"));
            dialog.accept();
        }
        QVERIFY(settings.settingsChosen);
        // The typed path was not among the found ports, so OK has to put it into comPorts and
        // point portIndex at it.
        QCOMPARE(settings.comPorts.at(static_cast<size_t>(settings.portIndex)).device,
                 std::string("/dev/pts/9"));
        // The next opening reads the ports again and keeps the typed path chosen.
        CDConfig again(settings, 0, nullptr, [] {
            return std::vector<ComPort>{{"/dev/ttyACM0", {}}, {"/dev/ttyUSB0", {}}};
        });
        QCOMPARE(again.portBox()->currentText(), QStringLiteral("/dev/pts/9"));
        // Two ports found now plus the typed path, which the finder no longer reports, make three
        // entries. Losing the typed one would silently move the user to another port.
        QCOMPARE(again.portBox()->count(), 3);
    }

    void fastTransferIsOffUntilChosenWithOk()
    {
        LinkSettings settings;
        const auto ports = [] { return std::vector<ComPort>{{"/dev/ttyUSB0", {}}}; };
        {
            CDConfig dialog(settings, 0, nullptr, ports);
            QCOMPARE(dialog.fastBox()->text(), QStringLiteral("快速传输"));
            QVERIFY(!dialog.fastBox()->isChecked());
            QVERIFY(dialog.fastBox()->isEnabled());
            dialog.fastBox()->setChecked(true);
            // The box is ticked and then cancelled: the tick lives in the dialog until accept()
            // writes it to the settings.
            dialog.reject();
        }
        QVERIFY(!settings.fastTransfer);
        {
            CDConfig dialog(settings, 0, nullptr, ports);
            dialog.fastBox()->setChecked(true);
            dialog.accept();
        }
        QVERIFY(settings.fastTransfer);
        // Opened for type 2 after being set under type 0: the choice belongs to the link settings,
        // not to one device type.
        CDConfig again(settings, 2, nullptr, ports);
        QVERIFY(again.fastBox()->isChecked());
        again.fastBox()->setChecked(false);
        again.accept();
        QVERIFY(!settings.fastTransfer);
    }

    void downloadMarksEachStepOnTheWay()
    {
        DownloadDesk desk(0, test::deviceType0);
        State& state = desk.state;
        test::ScriptedPrompter& prompter = desk.prompter;
        CDownload& dialog = *desk.dialog;
        QVERIFY(dialog.initDialog());
        // A copy taken before the transfer, compared at the end to show that a download leaves the
        // configuration as it was.
        const ConfigStore before = state.store();
        dialog.show();
        QVERIFY(dialog.actionButton()->isEnabled());

        std::vector<int> marksSeen;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            // Records the number of marks only when it changes, so a long step adds one entry. The
            // exact list 0, 1, 2, 3 expected below needs each count to last until at least one 5
            // ms tick; with an immediate jump from 1 to 3 the 2 would be absent.
            const int n = dialog.progress().marksDone();
            if (marksSeen.empty() || marksSeen.back() != n)
                marksSeen.push_back(n);
        });
        watch.start(5);
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        // The click returns with the transfer still running. It goes on in the event loop, which
        // is why the results below are waited for and not compared at once.
        QVERIFY(dialog.busy());
        QTRY_COMPARE_WITH_TIMEOUT(dialog.progress().statusB()->text(), QStringLiteral("下载完成!"), 10000);
        // Waited for separately, since the final text may appear before the dialog stops being
        // busy.
        QTRY_VERIFY(!dialog.busy());
        QCOMPARE(marksSeen, (std::vector<int>{0, 1, 2, 3}));
        QCOMPARE(dialog.progress().stepText(0)->text(), QStringLiteral("下载DeviceNet参数配置"));
        // A type 0 panel has step rows and no subnet rows, so the subnet accessor gives null here.
        QVERIFY(dialog.progress().subnetText(0) == nullptr);
        QVERIFY(prompter.shown.empty());
        QVERIFY(state.store() == before);
        dialog.reject();
        QVERIFY(!dialog.portOpen());
    }

    // With a read-back the gateway is uploaded again over the same line after the download, and
    // the verdict goes under "下载完成!".
    void theReadBackReadsWhatTheGatewayTookOverTheSameLine()
    {
        DownloadDesk desk(0, test::deviceType0);
        CDownload& dialog = *desk.dialog;
        std::string mapped;
        // The callback gets the tables uploaded after the download, and the string it returns
        // becomes the second status line.
        dialog.setReadBack([&](const UploadTables& tables) {
            State back;
            // Decoding goes into a fresh State, so the address can come only from what the gateway
            // sent back and not from the configuration that was downloaded.
            decodeUpload(tables, back);
            mapped = back.store().ports[0].commands[1].mapAddress;
            return std::string("读回 ") + mapped;
        });
        QVERIFY(dialog.initDialog());
        dialog.show();
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        // The time limit is longer than for a plain download because an upload follows in the same
        // run.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.progress().statusB()->text(), QStringLiteral("读回 4000"), 15000);
        QCOMPARE(dialog.progress().statusA()->text(), QStringLiteral("下载完成!"));
        QCOMPARE(mapped, std::string("4000"));
        QTRY_VERIFY(!dialog.busy());
        QVERIFY(dialog.exitButton()->isEnabled());
        QVERIFY(desk.prompter.shown.empty());
        dialog.reject();
    }

    // What check still finds is asked after the dialog's own checks, No by default: No sends nothing.
    void whatCheckFindsIsAskedBeforeAnyFrame()
    {
        const auto sim = startSim(0);
        State state;
        test::deviceType0(state);
        // An empty register start in one command gives the check something to report while the
        // rest of the fixture stays as it was.
        state.store().ports[0].commands[0].registerStart.clear();
        usePort(state, sim->firstLine());
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        CDownload dialog(state, prompter);
        QVERIFY(dialog.initDialog());
        dialog.show();
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QVERIFY(!dialog.busy());
        QCOMPARE(prompter.shown.size(), size_t{1});
        QVERIFY(QString::fromStdString(prompter.shown[0]).endsWith(QStringLiteral("\n\n仍要下载吗?")));
        // The questions recorded as having No for default are exactly those shown, so pressing
        // Enter by habit would not start the download.
        QCOMPARE(prompter.defaultNo, prompter.shown);
        QCOMPARE(dialog.progress().marksDone(), 0);
        QVERIFY(dialog.actionButton()->isEnabled());
        dialog.reject();
    }

    void mismatchClosesThePortAndTheNextPressOpensItAgain()
    {
        // The simulator plays type 1 while the project is type 0, so the device type comparison
        // must fail.
        DownloadDesk desk(1, test::deviceType0);
        State& state = desk.state;
        test::ScriptedPrompter& prompter = desk.prompter;
        CDownload& dialog = *desk.dialog;
        QVERIFY(dialog.initDialog());
        dialog.show();
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 5000);
        QCOMPARE(prompter.shown, (std::vector<std::string>{"设备类型不匹配"}));
        QVERIFY(!dialog.portOpen());
        QVERIFY(dialog.isVisible());

        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        // Busy again means that the port closed by the mismatch was opened anew. The gateway is
        // still of the wrong type, so a second message follows.
        QVERIFY(dialog.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 5000);
        QCOMPARE(prompter.shown.size(), size_t{2});

        // Changed while the dialog is open: the port path is read from the state at each press,
        // not kept from initDialog().
        state.serialLink.comPorts[0].device = "/nonexistent/tty";
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QVERIFY(!dialog.busy());
        // Only the first line is compared; section() cuts off whatever follows the line break.
        QCOMPARE(QString::fromStdString(prompter.shown.back()).section('\n', 0, 0),
                 QStringLiteral("端口/nonexistent/tty打开失败!"));
        QVERIFY(dialog.isVisible());
    }

    void aReplugBetweenAttemptsIsFoundAndAFailureResetsTheText()
    {
        // The adapter's stable name is a link that a re-plugged adapter moves to a new device.
        QTemporaryDir dir;
        const std::string link = at(dir, "gw");
        State state;
        test::deviceType0(state);
        usePort(state, link);
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        // Not const, because the test later destroys this simulator to play the unplugging.
        auto first = startSim(0, {"--link", link, "--fault", "silent", "--on", "21"});
        CDownload dialog(state, prompter);
        QVERIFY(dialog.initDialog());
        dialog.show();

        // A silent gateway: the timeout's own message, and the dialog ready for the next press.
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 5000);
        QCOMPARE(prompter.shown, (std::vector<std::string>{"DeviceNet或Profibus配置参数超时"}));
        QCOMPARE(dialog.progress().statusA()->text(), QStringLiteral("下载未完成，请检查后点击“下载”重试"));
        // After a failure the second line is emptied and the marks go back to 0, so nothing on
        // screen looks like progress of the next attempt.
        QCOMPARE(dialog.progress().statusB()->text(), QString());
        QCOMPARE(dialog.progress().marksDone(), 0);
        QVERIFY(dialog.actionButton()->isEnabled());

        // Unplugged and plugged in again: a new device behind the same name.
        first.reset();
        // Started after the first simulator is gone, as both use the same link path. The dialog
        // still holds that path, so the next press opens whatever device the link leads to now.
        const auto second = startSim(0, {"--link", link});
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.progress().statusB()->text(), QStringLiteral("下载完成!"), 10000);
        QTRY_VERIFY(!dialog.busy());
        // Still the one timeout message: the successful retry added none.
        QCOMPARE(prompter.shown.size(), size_t{1});
        dialog.reject();
    }

    void aRetryIsRecordedInTheSameSessionAsTheTimeoutBeforeIt()
    {
        QTemporaryDir dir;
        const std::string link = at(dir, "gw");
        State state;
        test::deviceType0(state);
        usePort(state, link);
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        auto silent = startSim(0, {"--link", link, "--fault", "silent", "--on", "21"});
        // Declared before the dialog so that it outlives it; the sessions are read after the
        // dialog has been left.
        link::FrameLog log;
        CDownload dialog(state, prompter);
        // The dialog is not shown yet, so isVisible() would be false in either case. isVisibleTo()
        // tells whether the button would appear along with the dialog.
        QVERIFY(!dialog.logButton()->isVisibleTo(&dialog));
        dialog.setFrameLog(log);
        QVERIFY(dialog.logButton()->isVisibleTo(&dialog));
        QVERIFY(dialog.initDialog());
        dialog.show();
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 5000);
        silent.reset();
        const auto answering = startSim(0, {"--link", link});
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.progress().statusB()->text(), QStringLiteral("下载完成!"), 10000);
        QTRY_VERIFY(!dialog.busy());
        dialog.reject();

        // Two presses, one session: a retry in the same dialog continues the record, so the
        // failure and what came after it can be read together.
        QCOMPARE(log.sessions().size(), size_t{1});
        const auto session = log.latest();
        QCOMPARE(session->title(), std::string("下载配置"));
        QCOMPARE(session->device(), link);
        const auto frames = session->frames();
        // Finds the first timeout. The search for a good reply starts from here, so replies
        // received before the failure cannot satisfy it.
        const auto timeout = std::find_if(frames.begin(), frames.end(), [](const link::FrameEntry& e) {
            return e.verdict == link::Verdict::Timeout;
        });
        QVERIFY(timeout != frames.end());
        // After the timeout, the second press got its answers.
        QVERIFY(std::any_of(timeout, frames.end(), [](const link::FrameEntry& e) {
            return e.direction == link::Direction::Received && e.verdict == link::Verdict::Ok;
        }));
        QVERIFY(session->counters().timeouts >= 1);
    }

    void exitDuringADownloadEndsItAndClosesThePort()
    {
        QTemporaryDir dir;
        const std::string log = at(dir, "frames.log");
        DownloadDesk desk(2,
                          [](State& s) {
                              test::deviceType2(s);
                              // Forty extra commands and a 30 ms reply delay make the transfer
                              // long enough for the exit to land in the middle of it.
                              for (int j = 0; j < 40; ++j)
                                  test::addCommand(s.store().ports[3], "2", "3", "0", "1", "0");
                          },
                          {"--reply-ms", "30", "--log", log});
        State& state = desk.state;
        test::ScriptedPrompter& prompter = desk.prompter;
        CDownload& dialog = *desk.dialog;
        QVERIFY(dialog.initDialog());
        dialog.show();
        const ConfigStore before = state.store();
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        // Waits for the first mark, so the exit is pressed when frames have already passed and
        // steps remain.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.progress().marksDone() >= 1, 10000);
        QTest::mouseClick(dialog.exitButton(), Qt::LeftButton);
        // Exit during a transfer does not close the dialog at once. The button is disabled and the
        // window stays until the transfer has ended, then it closes as rejected.
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.exitButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.portOpen());
        QVERIFY(state.store() == before);
        // Leaving on purpose is not reported as a failed download.
        QVERIFY(prompter.shown.empty());
        // The gateway still answers the request it had when the port closed; nothing follows.
        QTRY_COMPARE_WITH_TIMEOUT(lines(log, '<'), lines(log, '>'), 5000);
        const int sent = lines(log, '>');
        // How far the transfer gets depends on timing, so 3 to 46 requests are accepted. The count
        // is printed if the check fails.
        QVERIFY2(sent > 2 && sent < 47, std::to_string(sent).c_str());
    }

    void uploadAsksBeforeReplacingThenApplies()
    {
        QTemporaryDir dir;
        const std::string log = at(dir, "frames.log");
        State preset;
        test::deviceType1(preset);
        std::string error;
        QVERIFY(saveProjectFile(preset, at(dir, "preset.chg"), error));
        const auto sim = startSim(1, {"--load", at(dir, "preset.chg"), "--log", log});
        State state;
        // The open project is type 0 and the gateway holds a type 1 preset, so the applied tables
        // cannot be mistaken for the project's own data.
        test::resetTo(state, 0);
        usePort(state, sim->firstLine());
        state.flags.modified = true;
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        int asked = 0;
        bool replace = false;
        std::optional<UploadTables> applied;
        // The first hook is asked at the press, before any frame, and false ends the attempt
        // there. The second receives the finished tables. Both capture locals by reference, so
        // those are declared before the dialog.
        CDUpload::Hooks hooks{[&] {
                                  ++asked;
                                  return replace;
                              },
                              [&](const UploadTables& t) { applied = t; }};
        CDUpload dialog(state, prompter, hooks);
        QVERIFY(dialog.initDialog());
        dialog.show();

        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QVERIFY(!dialog.busy());
        // Proving that nothing was sent needs some waiting: a frame sent late would reach the log
        // within this time and fail the next line.
        QTest::qWait(100);
        QCOMPARE(lines(log, '>'), 0);

        replace = true;
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(applied.has_value(), 10000);
        QCOMPARE(dialog.progress().statusB()->text(), QStringLiteral("上载完成!"));
        QCOMPARE(int(applied->deviceInfo[0]), 2);
        QCOMPARE(int(applied->modbusBlocks[0][0]), 1);  // the preset's slave
        QCOMPARE(dialog.progress().marksDone(), 3);
        // The replace question went through the hook and not through the prompter, so the prompter
        // has nothing recorded.
        QVERIFY(prompter.shown.empty());
    }

    void noPortClosesTheDialogWithoutATransfer()
    {
        State state;
        test::deviceType0(state);
        // With the settings marked as chosen but no port listed, initDialog() goes straight to the
        // missing port message instead of opening the settings dialog.
        state.serialLink.settingsChosen = true;
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        CDownload download(state, prompter);
        QVERIFY(!download.initDialog());
        CDUpload upload(state, prompter, {});
        QVERIFY(!upload.initDialog());
        // One message from each dialog, and each initDialog() returned false, which tells the
        // caller not to show it.
        QCOMPARE(prompter.shown, (std::vector<std::string>{"没有可用的串口", "没有可用的串口"}));
    }

    void settingsAreShownFirstOncePerRun()
    {
        const auto sim = startSim(0);
        State state;
        test::deviceType0(state);
        state.serialLink.comPorts = {{sim->firstLine(), {}}};
        // No port index is chosen and settingsChosen is left unset, as before the first transfer
        // of a run.
        state.serialLink.portIndex = -1;
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        {
            CDUpload dialog(state, prompter, {});
            // Must come before initDialog(), which blocks in the settings dialog until this closes
            // it.
            cancelNextModal();
            // The settings dialog reads the system's ports; the pseudo-terminal stays as typed.
            QVERIFY(dialog.initDialog());
            // Cancel counts as having seen the settings. CDConfig stores nothing when rejected, so
            // the flag is set on the way through initDialog().
            QVERIFY(state.serialLink.settingsChosen);
            QVERIFY(dialog.portOpen());
        }
        // The block above has destroyed the first dialog, so the two do not hold the same port at
        // once.
        CDUpload again(state, prompter, {});
        QVERIFY(again.initDialog());  // no modal dialog this time, or it would hang here
    }

    // Each done mark stands on the middle of its step text, and a larger font or a long text
    // makes the dialog larger instead of cutting the text (420 x 260 at the default font).
    void progressLinesAlignAndGrowWithTheirTexts()
    {
        const std::vector<std::string> steps = {"下载DeviceNet参数配置", "下载Modbus参数配置",
                                                "下载Modbus命令配置，请勿断开串口连接"};
        const std::vector<std::string> subnets = {
            "上载子网1Modbus配置及命令列表", "上载子网2Modbus配置及命令列表", "上载子网3Modbus配置及命令列表",
            "上载子网4Modbus配置及命令列表"};
        // A failing QVERIFY returns from this lambda, not from the test function. The remaining
        // calls and the restoring of the font below therefore still run.
        auto check = [&](int deviceType, bool atDefaultFont) {
            State state;
            test::deviceType0(state);
            // Changes the type alone, over type 0 data: nothing is transferred, and the type
            // decides which rows the panel has.
            state.model.deviceType = deviceType;
            test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
            CDownload dialog(state, prompter);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Compared before any text is set, since the texts may make the dialog grow. With the
            // larger font the size is not fixed.
            if (atDefaultFont)
                QCOMPARE(dialog.size(), QSize(420, 260));
            ProgressPanel& panel = dialog.progress();
            const bool four = deviceType == 2;
            panel.setStatus("正在下载配置信息", "请等待...");
            panel.nameSteps(four ? subnets : steps, four);
            for (int k = 0; k < (four ? 4 : 3); ++k)
                panel.markDone(k);
            // The dialog grows when its layout runs next.
            QLabel* longest = four ? panel.subnetText(3) : panel.stepText(2);
            // Retried because the new size comes from a layout pass in the event loop, not from
            // the calls that set the texts.
            QTRY_VERIFY(longest->width() >= longest->sizeHint().width());
            for (int k = 0; k < (four ? 4 : 3); ++k) {
                QLabel* mark = four ? panel.subnetMark(k) : panel.stepMark(k);
                QLabel* text = four ? panel.subnetText(k) : panel.stepText(k);
                // Both centres are mapped to the dialog, so they can be compared even if the
                // labels have different parents.
                const QPoint markCentre = mark->mapTo(&dialog, mark->rect().center());
                const QPoint textCentre = text->mapTo(&dialog, text->rect().center());
                // One pixel is allowed for rounding: QRect::center() works in whole pixels, so a
                // label 16 high gives 7 and one 17 high gives 8.
                QVERIFY2(std::abs(markCentre.y() - textCentre.y()) <= 1, qPrintable(text->text()));
                // The mark's centre must lie left of where the text begins, so that a mark does
                // not cover the text.
                QVERIFY(markCentre.x() < text->mapTo(&dialog, QPoint(0, 0)).x());
                QVERIFY(text->width() >= text->sizeHint().width());
                QVERIFY(dialog.rect().contains(text->mapTo(&dialog, text->rect().bottomRight())));
            }
            for (QLabel* status : {panel.statusA(), panel.statusB()})
                QVERIFY(status->width() >= status->sizeHint().width());
            QVERIFY(dialog.rect().contains(dialog.exitButton()->geometry()));
            dialog.reject();
        };
        check(0, true);
        check(2, true);
        // The font is application-wide and would outlast this function, so it is kept here to be
        // put back at the end.
        const QFont before = QApplication::font();
        QFont large = before;
        large.setPointSize(14);
        QApplication::setFont(large);
        check(0, false);
        check(2, false);
        QFont back = before;
        // The size is unchanged, but setting it explicitly marks it in the QFont as set rather
        // than inherited.
        back.setPointSizeF(before.pointSizeF());
        QApplication::setFont(back);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SerialDialogsTest)
#include "serial_dialogs_test.moc"
