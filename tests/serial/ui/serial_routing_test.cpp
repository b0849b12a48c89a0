// The serial side of the Tools commands in the running main window: the upload that replaces
// the configuration, the download permission, and the port-list refill of a new document.

#include "SerialFixtures.h"
#include "app/AppHarness.h"
#include "support/SimProcess.h"

#include "app/CDlgSelectDevice.h"
#include "app/CHalyardDoc.h"
#include "app/CommandTable.h"
#include "serial/PortSettings.h"
#include "serial/ui/CDConfig.h"
#include "serial/ui/CDownload.h"

#include "model/ProjectFile.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace tk880;

namespace {

// Counts the prompts of one kind since the application started, so the model question of the
// start-up is included.
int count(const GuiPrompter& prompter, const std::string& kind)
{
    int n = 0;
    for (const auto& s : prompter.shown())
        n += s.kind == kind ? 1 : 0;
    return n;
}

// Presses the modal upload dialog's button once it is open, and "退出" once it has finished.
void driveUploadDialog(bool* done)
{
    // Call this before triggering the action: the trigger blocks in the modal dialog, and the
    // timers here run in that dialog's event loop. done must outlive the dialog.
    QTimer::singleShot(20, [done] {
        // The cast gives null both when no modal dialog is open and when it is one of another
        // class; either way the function tries again 20 ms later.
        auto* dialog = qobject_cast<serial::SerialDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            driveUploadDialog(done);
            return;
        }
        QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
        // The dialog is the timer's parent and the context of the connection, so polling ends with
        // the dialog and the lambda cannot run on a destroyed one.
        auto* poll = new QTimer(dialog);
        QObject::connect(poll, &QTimer::timeout, dialog, [dialog, done] {
            if (!dialog->busy()) {
                *done = dialog->progress().statusB()->text() == QStringLiteral("上载完成!");
                dialog->reject();
            }
        });
        poll->start(20);
    });
}

// Plays a newcomer at whatever modal dialog is open: picks `entry` in the model dialog, types
// `device` into the serial settings, presses the download or upload button once per dialog and
// leaves it when it has finished. Gives up (Cancel everywhere) after about 30 seconds.
class NewcomerDriver : public QObject {
public:
    NewcomerDriver(QString entry, QString device) : entry_(std::move(entry)), device_(std::move(device))
    {
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start(20);
    }
    QStringList seen;     // the dialogs met, in order
    QString finalStatus;  // the second status text of the last transfer dialog when it was left

private:
    void step()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (++ticks_ > 1500) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        if (auto* models = qobject_cast<CDlgSelectDevice*>(w)) {
            note(QStringLiteral("model"));
            models->modelList()->setCurrentIndex(models->modelList()->findText(entry_));
            models->okButton()->click();
        } else if (auto* config = qobject_cast<serial::CDConfig*>(w)) {
            note(QStringLiteral("settings"));
            // Only the simulator's pseudo-terminal: the text is checked before OK.
            config->portBox()->setEditText(device_);
            if (config->portBox()->currentText() == device_)
                config->accept();
            else
                config->reject();
        } else if (auto* transfer = qobject_cast<serial::SerialDialog*>(w)) {
            note(transfer->windowTitle());
            if (pressed_ != transfer && transfer->actionButton()->isEnabled()) {
                pressed_ = transfer;
                QTest::mouseClick(transfer->actionButton(), Qt::LeftButton);
            } else if (!transfer->busy()) {
                finalStatus = transfer->progress().statusB()->text();
                transfer->reject();
            }
        }
    }
    void note(const QString& name)
    {
        if (seen.isEmpty() || seen.back() != name)
            seen << name;
    }
    QString entry_;
    QString device_;
    QTimer timer_;
    QPointer<QWidget> pressed_;
    int ticks_ = 0;
};

}  // namespace

class SerialRoutingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uploadReplacesTheConfigurationAfterTheSaveQuestion()
    {
        test::AppHarness h;
        QVERIFY(h.start(ModelChoice::Kv610qt));
        QTemporaryDir dir;
        State preset;
        test::deviceType0(preset);
        std::string error;
        const std::string presetPath = dir.filePath(QStringLiteral("preset.chg")).toStdString();
        QVERIFY(saveProjectFile(preset, presetPath, error));
        test::SimProcess sim(TK880_SIM, {"--serial", "--device-type", "0", "--load", presetPath});
        QVERIFY2(sim.error().empty(), sim.error().c_str());

        // A serially configured project with unsaved changes.
        State mine;
        test::deviceType1(mine);
        const QString minePath = dir.filePath(QStringLiteral("mine.chg"));
        QVERIFY(saveProjectFile(mine, minePath.toStdString(), error));
        QVERIFY(h.app->openDocumentFile(minePath));
        QCOMPARE(h.state().model.deviceType, 1);
        h.state().flags.modified = true;
        h.state().serialLink.comPorts = {{sim.firstLine(), {}}};
        h.state().serialLink.portIndex = 0;
        h.state().serialLink.settingsChosen = true;
        const int documents = h.state().flags.newDocumentCount;

        h.app->prompter().setNextAnswer(SaveAnswer::No);
        bool done = false;
        driveUploadDialog(&done);
        h.action(cmd::Upload)->trigger();
        QVERIFY(done);

        // The save question before the sequence; no model dialog after the one of the start-up.
        QCOMPARE(count(h.app->prompter(), "save"), 1);
        QCOMPARE(count(h.app->prompter(), "model"), 1);
        QCOMPARE(h.app->prompter().unanswered(), 0);
        QCOMPARE(h.state().flags.newDocumentCount, documents + 1);
        QVERIFY(h.app->document().path().isEmpty());
        // The uploaded configuration is in no file: it counts as unsaved until it is saved.
        QVERIFY(h.state().flags.modified);
        QCOMPARE(h.frame().windowTitle(), QStringLiteral("*无标题 - TK-880"));
        QVERIFY(!h.state().flags.uploadFilled);
        QCOMPARE(h.state().model.deviceType, 0);
        const CONFIG& port = h.state().store().ports[0];
        QCOMPARE(port.commandCount, 2);
        QCOMPARE(port.nodes[1].name, std::string("节点-7"));
        QCOMPARE(h.state().store().fieldbus[FieldbusField::BusAddress], std::string("5"));
    }

    void cancelAtTheSaveQuestionUploadsNothing()
    {
        test::AppHarness h;
        QVERIFY(h.start(ModelChoice::Kv610qt));
        QTemporaryDir dir;
        State mine;
        test::deviceType1(mine);
        std::string error;
        const QString minePath = dir.filePath(QStringLiteral("mine.chg"));
        QVERIFY(saveProjectFile(mine, minePath.toStdString(), error));
        QVERIFY(h.app->openDocumentFile(minePath));
        test::SimProcess sim(TK880_SIM, {"--serial", "--device-type", "0"});
        h.state().flags.modified = true;
        h.state().serialLink.comPorts = {{sim.firstLine(), {}}};
        h.state().serialLink.settingsChosen = true;
        const ConfigStore before = h.state().store();
        // The answer has to be in place before the trigger, which asks the question at once.
        h.app->prompter().setNextAnswer(SaveAnswer::Cancel);
        bool done = false;
        driveUploadDialog(&done);
        h.action(cmd::Upload)->trigger();
        // done stays false because the cancelled command never brings a finished upload dialog.
        // The store, the type and the modified flag must all be as before.
        QVERIFY(!done);
        QVERIFY(h.state().store() == before);
        QCOMPARE(h.state().model.deviceType, 1);
        QVERIFY(h.state().flags.modified);
    }

    void downloadNeedsRemoteConfiguration()
    {
        test::AppHarness h;
        QVERIFY(h.start(ModelChoice::Kv610qt));
        h.state().model.deviceType = 0;
        h.state().flags.remoteConfigAllowed = false;
        h.action(cmd::Download)->trigger();
        QCOMPARE(h.app->prompter().shown().back().text,
                 std::string("远程配置被禁止，请检查本地拨码开关的状态!"));
    }

    void newcomerConfiguresASerialGatewayFromTheModelDialog()
    {
        // An engineer with only a DeviceNet gateway on a serial line (the simulator's pty).
        test::SimProcess sim(TK880_SIM, {"--serial", "--device-type", "0"});
        QVERIFY2(sim.error().empty(), sim.error().c_str());
        const QString device = QString::fromStdString(sim.firstLine());
        QVERIFY(device.startsWith(QStringLiteral("/dev/pts/")));
        test::AppHarness h;
        NewcomerDriver driver(QStringLiteral("串口配置网关 (DeviceNet)"), device);

        // The real model dialog at start-up.
        h.app->prompter().setScripted(false);
        QVERIFY(h.app->initInstance({QStringLiteral("tk880")}));
        h.app->prompter().setScripted(true);
        QCOMPARE(driver.seen, QStringList{QStringLiteral("model")});
        QCOMPARE(h.state().model.deviceType, 0);
        QVERIFY(h.action(cmd::SerialSettings)->isEnabled());
        QVERIFY(!h.action(cmd::EthernetSettings)->isEnabled());
        QCOMPARE(h.state().store().fieldbus[FieldbusField::BusType], std::string("DeviceNet"));

        // An edit, then 下载配置: the settings dialog once, then the download to the gateway.
        h.state().store().fieldbus[FieldbusField::BusAddress] = "9";
        markModified(h.state());
        h.action(cmd::Download)->trigger();
        QCOMPARE(driver.seen, (QStringList{"model", "settings", "下载配置"}));
        // The download was read back over the same line: the gateway holds what was sent.
        QCOMPARE(driver.finalStatus, QStringLiteral("下载校验通过"));
        QCOMPARE(h.app->prompter().shown().size(), size_t(0));

        // 上载配置 reads it back from the gateway: the unsaved edit is asked about first.
        h.state().store().fieldbus[FieldbusField::BusAddress] = "3";
        h.app->prompter().setNextAnswer(SaveAnswer::No);
        h.action(cmd::Upload)->trigger();
        QCOMPARE(driver.seen, (QStringList{"model", "settings", "下载配置", "上载配置"}));
        QCOMPARE(driver.finalStatus, QStringLiteral("上载完成!"));
        QCOMPARE(h.state().model.deviceType, 0);
        QCOMPARE(h.state().store().fieldbus[FieldbusField::BusAddress], std::string("9"));
        QVERIFY(h.state().flags.modified);
        QCOMPARE(h.app->prompter().unanswered(), 0);
    }

    void uploadOffersTheSerialLinkInAnEthernetMode()
    {
        State preset;
        test::deviceType1(preset);
        QTemporaryDir dir;
        std::string error;
        const std::string presetPath = dir.filePath(QStringLiteral("preset.chg")).toStdString();
        QVERIFY(saveProjectFile(preset, presetPath, error));
        test::SimProcess sim(TK880_SIM, {"--serial", "--device-type", "1", "--load", presetPath});
        QVERIFY2(sim.error().empty(), sim.error().c_str());
        test::AppHarness h;
        QVERIFY(h.start(ModelChoice::Kvs600qt));
        h.state().serialLink.comPorts = {{sim.firstLine(), {}}};
        h.state().serialLink.portIndex = 0;
        h.state().serialLink.settingsChosen = true;

        // Cancel at the question: nothing else happens.
        h.app->prompter().setNextUploadLink(std::nullopt);
        h.action(cmd::Upload)->trigger();
        QCOMPARE(count(h.app->prompter(), "uploadlink"), 1);
        QCOMPARE(h.state().model.deviceType, 4);

        // 串口: the serial upload, and the mode becomes the gateway's.
        NewcomerDriver driver({}, QString::fromStdString(sim.firstLine()));
        h.app->prompter().setNextUploadLink(GuiPrompter::UploadLink::Serial);
        h.action(cmd::Upload)->trigger();
        QCOMPARE(driver.seen, QStringList{QStringLiteral("上载配置")});
        QCOMPARE(driver.finalStatus, QStringLiteral("上载完成!"));
        QCOMPARE(h.state().model.deviceType, 1);
        QVERIFY(h.action(cmd::SerialSettings)->isEnabled());
        QCOMPARE(h.state().store().fieldbus[FieldbusField::InputBytes], std::string("48"));
        QCOMPARE(h.state().store().ports[0][Slot::Protocol], preset.store().ports[0][Slot::Protocol]);
        QCOMPARE(h.app->prompter().unanswered(), 0);
    }

    void newDocumentRefillsThePortList()
    {
        test::AppHarness h;
        QVERIFY(h.start(ModelChoice::Kv610qt));
        // The reference is used again after onFileNew, so the new document has to refill this
        // object in place.
        LinkSettings& link = h.state().serialLink;
        QCOMPARE(link.baudIndex, 6);
        // Both values are spoiled first; otherwise the checks below would pass even if nothing
        // were refilled.
        link.baudIndex = 0;
        link.comPorts = {{"/dev/gone", {}}};
        h.app->prompter().setNextModel(ModelChoice::Kvs600en);
        QVERIFY(h.app->onFileNew());
        QCOMPARE(link.baudIndex, 6);
        // Compared with a fresh search instead of fixed names, so the test holds on a machine with
        // any ports or none.
        QVERIFY(link.comPorts == serial::findComPorts());
    }
};

// As the test class is defined in this source file, its moc output has to be included below it.
QTEST_MAIN(SerialRoutingTest)
#include "serial_routing_test.moc"
