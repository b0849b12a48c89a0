// The serial settings, download and upload dialogs, offscreen, against tk880-sim.

#include "SerialFixtures.h"
#include "support/SimProcess.h"

#include "serial/ui/CDConfig.h"
#include "serial/ui/CDownload.h"

#include "model/ProjectFile.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <memory>

using namespace tk880;
using namespace tk880::serial;

namespace {

std::unique_ptr<test::SimProcess> startSim(int type, std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--serial", "--device-type", std::to_string(type)};
    args.insert(args.end(), more.begin(), more.end());
    auto sim = std::make_unique<test::SimProcess>(TK880_SIM, args);
    if (!sim->error().empty())
        qWarning("%s", sim->error().c_str());
    return sim;
}

void usePort(State& state, const std::string& device)
{
    state.serialLink.comPorts = {{device, {}}};
    state.serialLink.portIndex = 0;
    state.serialLink.settingsChosen = true;
}

// Closes the next modal dialog that opens (as the user pressing Cancel would).
void cancelNextModal()
{
    QTimer::singleShot(20, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
        else
            cancelNextModal();
    });
}

std::string at(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromUtf8(name)).toStdString();
}

int lines(const std::string& path, char direction)
{
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += !line.empty() && line[0] == direction ? 1 : 0;
    return n;
}

}  // namespace

class SerialDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsShowTheLineByDeviceType()
    {
        for (const auto& [type, baud] : {std::pair{0, "19200"}, {1, "19200"}, {2, "115200"}, {3, "19200"}}) {
            LinkSettings settings;
            CDConfig dialog(settings, type, nullptr, [] {
                return std::vector<ComPort>{{"/dev/ttyUSB0", "/dev/serial/by-id/usb-A"}, {"/dev/ttyS0", {}}};
            });
            QCOMPARE(dialog.baudBox()->currentText(), QString::fromUtf8(baud));
            QCOMPARE(dialog.parityBox()->currentText(), QStringLiteral("无"));
            QCOMPARE(dialog.dataBitsBox()->currentText(), QStringLiteral("8"));
            QCOMPARE(dialog.stopBitsBox()->currentText(), QStringLiteral("1"));
            for (QComboBox* box : {dialog.baudBox(), dialog.parityBox(), dialog.dataBitsBox(), dialog.stopBitsBox()})
                QVERIFY(!box->isEnabled());
            QVERIFY(dialog.portBox()->isEnabled());
            QCOMPARE(dialog.portBox()->count(), 2);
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
        QCOMPARE(settings.portIndex, 0);
        QVERIFY(!settings.settingsChosen);
        {
            CDConfig dialog(settings, 0, nullptr, ports);
            dialog.portBox()->lineEdit()->setText(QStringLiteral("/dev/pts/9"));
            dialog.accept();
        }
        QVERIFY(settings.settingsChosen);
        QCOMPARE(settings.comPorts.at(static_cast<size_t>(settings.portIndex)).device, std::string("/dev/pts/9"));
        // The next opening reads the ports again and keeps the typed path chosen.
        CDConfig again(settings, 0, nullptr, [] { return std::vector<ComPort>{{"/dev/ttyACM0", {}}, {"/dev/ttyUSB0", {}}}; });
        QCOMPARE(again.portBox()->currentText(), QStringLiteral("/dev/pts/9"));
        QCOMPARE(again.portBox()->count(), 3);
    }

    void downloadMarksEachStepOnTheWay()
    {
        const auto sim = startSim(0);
        State state;
        test::deviceType0(state);
        usePort(state, sim->firstLine());
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        CDownload dialog(state, prompter);
        QVERIFY(dialog.initDialog());
        const ConfigStore before = state.store();
        dialog.show();
        QVERIFY(dialog.actionButton()->isEnabled());

        std::vector<int> marksSeen;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            const int n = dialog.progress().marksDone();
            if (marksSeen.empty() || marksSeen.back() != n)
                marksSeen.push_back(n);
        });
        watch.start(5);
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QVERIFY(dialog.busy());
        QTRY_COMPARE_WITH_TIMEOUT(dialog.progress().statusB()->text(), QStringLiteral("下载完成!"), 10000);
        QTRY_VERIFY(!dialog.busy());
        QCOMPARE(marksSeen, (std::vector<int>{0, 1, 2, 3}));
        QCOMPARE(dialog.progress().stepText(0)->text(), QStringLiteral("下载DeviceNet参数配置"));
        QVERIFY(dialog.progress().subnetText(0) == nullptr);
        QVERIFY(prompter.shown.empty());
        QVERIFY(state.store() == before);
        dialog.reject();
        QVERIFY(!dialog.portOpen());
    }

    void mismatchClosesThePortAndTheNextPressOpensItAgain()
    {
        const auto sim = startSim(1);
        State state;
        test::deviceType0(state);
        usePort(state, sim->firstLine());
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        CDownload dialog(state, prompter);
        QVERIFY(dialog.initDialog());
        dialog.show();
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 5000);
        QCOMPARE(prompter.shown, (std::vector<std::string>{"设备类型不匹配"}));
        QVERIFY(!dialog.portOpen());
        QVERIFY(dialog.isVisible());

        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QVERIFY(dialog.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 5000);
        QCOMPARE(prompter.shown.size(), size_t{2});

        state.serialLink.comPorts[0].device = "/nonexistent/tty";
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QVERIFY(!dialog.busy());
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
        auto first = startSim(0, {"--link", link, "--fault", "silent", "--on", "21"});
        CDownload dialog(state, prompter);
        QVERIFY(dialog.initDialog());
        dialog.show();

        // A silent gateway: the timeout's own message, and the dialog ready for the next press.
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 5000);
        QCOMPARE(prompter.shown, (std::vector<std::string>{"DeviceNet或Profibus配置参数超时"}));
        QCOMPARE(dialog.progress().statusA()->text(), QStringLiteral("下载未完成，请检查后点击“下载”重试"));
        QCOMPARE(dialog.progress().statusB()->text(), QString());
        QCOMPARE(dialog.progress().marksDone(), 0);
        QVERIFY(dialog.actionButton()->isEnabled());

        // Unplugged and plugged in again: a new device behind the same name.
        first.reset();
        const auto second = startSim(0, {"--link", link});
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.progress().statusB()->text(), QStringLiteral("下载完成!"), 10000);
        QTRY_VERIFY(!dialog.busy());
        QCOMPARE(prompter.shown.size(), size_t{1});
        dialog.reject();
    }

    void exitDuringADownloadStopsAfterTheExchange()
    {
        QTemporaryDir dir;
        const std::string log = at(dir, "frames.log");
        const auto sim = startSim(2, {"--reply-ms", "30", "--log", log});
        State state;
        test::deviceType2(state);
        for (int j = 0; j < 40; ++j)
            test::addCommand(state.store().ports[3], "2", "3", "0", "1", "0");
        usePort(state, sim->firstLine());
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        CDownload dialog(state, prompter);
        QVERIFY(dialog.initDialog());
        dialog.show();
        const ConfigStore before = state.store();
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.progress().marksDone() >= 1, 10000);
        QTest::mouseClick(dialog.exitButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.exitButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.portOpen());
        QVERIFY(state.store() == before);
        QVERIFY(prompter.shown.empty());
        QTest::qWait(200);
        const int sent = lines(log, '>');
        QVERIFY2(sent > 2 && sent < 47, std::to_string(sent).c_str());
        QCOMPARE(lines(log, '<'), sent);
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
        test::resetTo(state, 0);
        usePort(state, sim->firstLine());
        state.flags.modified = true;
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        int asked = 0;
        bool replace = false;
        std::optional<UploadTables> applied;
        CDUpload::Hooks hooks{[&] { ++asked; return replace; }, [&](const UploadTables& t) { applied = t; }};
        CDUpload dialog(state, prompter, hooks);
        QVERIFY(dialog.initDialog());
        dialog.show();

        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QVERIFY(!dialog.busy());
        QTest::qWait(100);
        QCOMPARE(lines(log, '>'), 0);

        replace = true;
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(applied.has_value(), 10000);
        QCOMPARE(dialog.progress().statusB()->text(), QStringLiteral("上载完成!"));
        QCOMPARE(int(applied->deviceInfo[0]), 2);
        QCOMPARE(int(applied->modbusBlocks[0][0]), 1);  // the preset's slave
        QCOMPARE(dialog.progress().marksDone(), 3);
        QVERIFY(prompter.shown.empty());
    }

    void noPortClosesTheDialogWithoutATransfer()
    {
        State state;
        test::deviceType0(state);
        state.serialLink.settingsChosen = true;
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        CDownload download(state, prompter);
        QVERIFY(!download.initDialog());
        CDUpload upload(state, prompter, {});
        QVERIFY(!upload.initDialog());
        QCOMPARE(prompter.shown, (std::vector<std::string>{"没有可用的串口", "没有可用的串口"}));
    }

    void settingsAreShownFirstOncePerRun()
    {
        const auto sim = startSim(0);
        State state;
        test::deviceType0(state);
        state.serialLink.comPorts = {{sim->firstLine(), {}}};
        state.serialLink.portIndex = -1;
        test::ScriptedPrompter prompter(test::Unscripted::AnswerNo);
        {
            CDUpload dialog(state, prompter, {});
            cancelNextModal();
            // The settings dialog reads the system's ports; the pseudo-terminal stays as typed.
            QVERIFY(dialog.initDialog());
            QVERIFY(state.serialLink.settingsChosen);
            QVERIFY(dialog.portOpen());
        }
        CDUpload again(state, prompter, {});
        QVERIFY(again.initDialog());  // no modal dialog this time, or it would hang here
    }
};

QTEST_MAIN(SerialDialogsTest)
#include "serial_dialogs_test.moc"
