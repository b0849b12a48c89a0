// The application's windows, offscreen: start-up, commands and their enables, documents, the
// close prompt and help. Every question is answered by the prompter's script, so no box opens.

#include "AppHarness.h"

#include "app/CDSave.h"
#include "app/CDlgSelectDevice.h"
#include "app/CHalyardApp.h"
#include "app/CHalyardDoc.h"
#include "app/CHalyardView.h"
#include "app/CMainFrame.h"

#include "app/CommandTable.h"
#include "app/RecentFiles.h"
#include "link/ui/CLinkLogView.h"

#include "editor/ui/ConfigTreeView.h"
#include "editor/ui/GridControl.h"
#include "model/ProjectFile.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <QToolBar>
#include <QToolButton>
#include <sys/stat.h>

#include <memory>

using namespace tk880;

// Makes ModelChoice a type that QVariant can carry; the data tables need this for
// addColumn<ModelChoice>() and QFETCH. The macro has to stand at global scope, outside the
// anonymous namespace below, and so names the type in full.
Q_DECLARE_METATYPE(tk880::ModelChoice)

namespace {

// Shorthands over the application under test. The ones that reach the tree or the editor need the
// view, so the tests call them after start() has returned true; path() needs just the temporary
// folder and is also used before start().
struct Harness : test::AppHarness {
    ConfigTreeView& tree() const { return *app->view()->treeView(); }
    // Builds a name inside the harness's temporary folder and creates nothing there. The text is
    // taken as UTF-8 because some tests use Chinese file names.
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Returns the labels in tree order, so comparing the list checks the order of the roots as
    // well as their presence.
    QStringList roots() const
    {
        QStringList labels;
        for (int i = 0; i < tree().topLevelItemCount(); ++i)
            labels << tree().topLevelItem(i)->text(0);
        return labels;
    }

    // Counts the recorded prompts of one kind, such as "model", "save", "saveas" or "inform". The
    // record grows until clearShown(), so the start-up's model question is still in it: a test
    // that then runs New twice up to the model dialog expects 3.
    int countShown(const std::string& kind) const
    {
        int n = 0;
        for (const auto& s : app->prompter().shown())
            n += s.kind == kind;
        return n;
    }

    // Puts a node with one command on port 0 and shows it in the tree.
    void addNodeWithCommand()
    {
        // Writes straight into the store, past the editor's commands. Tests that need an unsaved
        // change set the modified flag themselves afterwards. nodeCount and commandCount have to
        // match the entries filled in here.
        CONFIG& port = state().store().ports[0];
        port.nodes[0] = defaultNodeEntry();
        port.nodes[0].name = "节点-192.168.0.20-1";
        port.nodes[0].address = "1";
        port.nodeCount = 1;
        port.commands[0] = defaultCommandEntry();
        // The tree shows this code as 读保持寄存器, and the grid shows the plain "3" in row 1. Tests
        // below look for both texts.
        port.commands[0].functionCode = "3";
        port.commands[0].nodeNumber = 1;
        port.commandCount = 1;
        // The tree does not see direct writes to the store. The rebuild makes the items that
        // findNode(0, 1) and findCommand(0, 1) look up later.
        editor().rebuildAll();
    }

    // Goes through the widget's current item, as a click would, so the selection handling fills
    // the grid and sets the enables. Qt reports a change of current item, so selecting the item
    // that is already current triggers nothing.
    void selectInTree(ItemId id) const { tree().setCurrentItem(tree().widgetItem(id)); }
};

}  // namespace

// Drives the application through its menu actions and checks state, widgets and files. The tests
// that use a window make their own Harness, so each begins with a fresh folder, state and script.
// The order within a test matters: answers are queued with setNextAnswer(), setNextPath() or
// setNextModel() before the action, because the questions come up inside trigger(); afterwards the
// recorded prompts are counted.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data: the table is filled first,
    // then the test runs once for each row. Renaming one of the two breaks the pair.
    void startUp_data();
    void startUp();
    void cancelAtStartUpMakesNoWindow();
    void menusAndToolbar();
    void editEnablesFollowTheSelection();
    void toolEnablesFollowTheMode_data();
    void toolEnablesFollowTheMode();
    void enablesFollowTheChangeSignal();
    void newAfterStartUpAsksForTheModel();
    void startUpWithAFileAsksAboutChangesButNotForTheModel();
    void saveAndOpenRoundTrip();
    void failedOpenLeavesEverythingAsItWas();
    void openAsksAboutUnsavedChanges();
    void saveRefusesWhatIsNoRegularFile();
    void recentFiles();
    void closePrompt_data();
    void closePrompt();
    void closePromptSavesToTheDocumentsFile();
    void help();
    void saveDialog();
    void modelDialog();
    void serialGatewaysFromTheModelDialog();
    void oldSettingsAreReadOnce();
    void screenshots();
};

void MainWindowTest::startUp_data()
{
    QTest::addColumn<ModelChoice>("choice");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QStringList>("roots");
    // Two rows share device type 4: KV-610QT has variant 0 and flag 1, KVS-600QT has variant 1 and
    // flag 0. The type alone does not tell the models apart, so the three numbers are compared
    // together.
    QTest::newRow("KV-610QT") << ModelChoice::Kv610qt << 4 << 0 << 1 << QStringList{"现场总线", "以太网"};
    QTest::newRow("KVS-600EN") << ModelChoice::Kvs600en << 5 << 0 << 0 << QStringList{"现场总线", "以太网"};
    QTest::newRow("KVS-600QT") << ModelChoice::Kvs600qt << 4 << 1 << 0
                               << QStringList{"现场总线", "以太网", "串口"};
}

void MainWindowTest::startUp()
{
    QFETCH(ModelChoice, choice);
    QFETCH(int, deviceType);
    QFETCH(int, variant);
    QFETCH(int, flag);
    QFETCH(QStringList, roots);
    Harness h;
    // Set before start-up so that the check below proves the new document clears it. Without this
    // a flag that was never touched would pass as well.
    h.state().flags.conflictChecked = true;
    QVERIFY(h.start(choice));
    QCOMPARE(h.state().model.deviceType, deviceType);
    QCOMPARE(h.state().model.modelVariant, variant);
    QCOMPARE(h.state().model.modelFlag, flag);
    QVERIFY(!h.state().flags.conflictChecked);
    // One model question and one new document: start-up goes through New exactly once, and making
    // that document does not count as a change.
    QCOMPARE(h.countShown("model"), 1);
    QCOMPARE(h.state().flags.newDocumentCount, 1);
    QVERIFY(!h.state().flags.modified);

    QVERIFY(h.frame().isVisible());
    // The one title style from the start: the document, a dash and the program.
    QCOMPARE(h.frame().windowTitle(), QStringLiteral("无标题 - TK-880"));
    QCOMPARE(h.frame().size(), QSize(1000, 600));
    QVERIFY(!h.frame().windowIcon().isNull());
    QCOMPARE(h.frame().statusText()->text(), QStringLiteral("就绪"));
    QCOMPARE(h.roots(), roots);
    // The first view update loaded the model's defaults; the grid shows the highlighted first root.
    QCOMPARE(h.tree().currentItem(), h.tree().topLevelItem(0));
    // The default protocol depends on the type: the KVS-600EN row (type 5) expects an EtherNet/IP
    // slave, the two type 4 rows a Modbus TCP master.
    QCOMPARE(h.state().store().ports[0][Slot::Protocol],
             std::string(deviceType == 5 ? "EtherNet/IP从站" : "Modbus TCP主站"));
    QCOMPARE(h.app->view()->propertyGrid()->textMatrix(0, 0), QStringLiteral("总线类型"));
    QVERIFY(h.state().flags.selectionValid);
    // fromUtf8() gets just a pointer here and reads up to a zero byte, so the text behind
    // modelName() has to end with one.
    QCOMPARE(h.frame().modelText()->text(),
             QStringLiteral("设备型号：") + QString::fromUtf8(modelName(choice).data()));
    QCOMPARE(h.app->prompter().unanswered(), 0);
}

void MainWindowTest::cancelAtStartUpMakesNoWindow()
{
    Harness h;
    // std::nullopt scripts a cancelled model dialog. start() then returns false and there is no
    // main frame, so nothing after this line may go through the frame.
    QVERIFY(!h.start(std::nullopt));
    QCOMPARE(h.app->mainFrame(), nullptr);
    // Type 0 is also the number of a serial gateway. The check therefore shows that none of the
    // three models was applied, which would have left 4 or 5, and not that the type is unset.
    QCOMPARE(h.state().model.deviceType, 0);
    // Looks through the top-level widgets of the whole process, so a window left showing by an
    // earlier test would fail here too. The object name tells which one it was.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

void MainWindowTest::menusAndToolbar()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kv610qt));
    QStringList titles;
    for (QAction* menu : h.frame().menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles, (QStringList{"文件(&F)", "编辑(&E)", "工具(&T)", "帮助(&H)"}));

    // Lists a menu as text, leaving out hidden actions and writing "-" for a separator, so a
    // comparison covers grouping and order too.
    auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (a->isVisible())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    const QList<QAction*> menus = h.frame().menuBar()->actions();
    // The part after the tab is just text that Qt draws in the shortcut column. The keys that
    // really work are the actions' shortcuts, which are compared separately further down.
    QCOMPARE(texts(menus[0]->menu()),
             (QStringList{"新建(&N)\tCtrl+N", "打开(&O)...\tCtrl+O", "保存(&S)\tCtrl+S", "另存为(&A)...",
                          "比较文件...", "-", "最近文件", "-", "退出(&X)"}));
    QCOMPARE(texts(menus[1]->menu()),
             (QStringList{"撤销(&U)\tCtrl+Z", "重做(&R)\tCtrl+Y", "-", "增加节点(&N)", "删除节点(&D)",
                          "增加命令(&I)", "删除命令(&E)", "-", "复制节点", "粘贴节点"}));
    // Compared with the platform's standard copy and paste keys instead of a fixed "Ctrl+C", since
    // these differ between platforms.
    QCOMPARE(h.action(cmd::ContextCopyNode)->shortcut(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(h.action(cmd::ContextPasteNode)->shortcut(), QKeySequence(QKeySequence::Paste));
    // The order counts for the next step too: it triggers the last action of this menu, which has
    // to be 通信日志(&L).
    QCOMPARE(texts(menus[2]->menu()),
             (QStringList{"串口配置(&P)", "以太网配置(&E)", "-", "上载配置(&U)", "下载配置(&D)", "与网关比较",
                          "-", "冲突检测(&T)", "文挡输出(&O)", "CSV输出(&V)", "导入(&I)...",
                          "I/O数据监视(&S)", "通信日志(&L)"}));
    // The frame log's window opens over the main window, not modal.
    menus[2]->menu()->actions().back()->trigger();
    // Found as a descendant of the frame, so the frame owns the window. That trigger() has come
    // back while the window is still visible fits the check that it is not modal.
    auto* logView = h.frame().findChild<link::CLinkLogView*>();
    QVERIFY(logView);
    QVERIFY(logView->isVisible());
    QVERIFY(!logView->isModal());
    logView->close();
    QCOMPARE(texts(menus[3]->menu()), (QStringList{"内容(&C)", "-", "关于(&A)..."}));
    // The context menu repeats six edit commands without mnemonics. At least some of them have
    // command ids of their own, such as ContextAddNode, so their texts and enables can drift from
    // the menu bar's and are checked apart.
    QCOMPARE(texts(h.frame().contextMenu()),
             (QStringList{"增加节点", "删除节点", "增加命令", "删除命令", "复制节点", "粘贴节点"}));
    QCOMPARE(h.action(cmd::FileNew)->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    QCOMPARE(h.action(cmd::FileOpen)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(h.action(cmd::FileSave)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));

    QStringList toolbar;
    // Tool buttons are compared by tooltip. 自动计算映射地址 appears here but in none of the menus checked
    // above, so this list is what guards its presence.
    for (QAction* a : h.frame().toolBar()->actions())
        toolbar << (a->isSeparator() ? QStringLiteral("-") : a->toolTip());
    QCOMPARE(toolbar, (QStringList{"新建", "打开", "保存", "-", "增加节点", "删除节点", "增加命令",
                                   "删除命令", "-", "上载配置", "下载配置", "-", "冲突检测", "-",
                                   "自动计算映射地址", "-", "文档输出", "I/O数据监视"}));
    QVERIFY(h.frame().toolBar()->isMovable());
    QCOMPARE(h.frame().toolBar()->iconSize(), QSize(16, 16));
    // Separators are in the action list as well and carry no icon, so they are let through before
    // the icon check.
    for (QAction* a : h.frame().toolBar()->actions())
        QVERIFY(a->isSeparator() || !a->icon().isNull());
}

void MainWindowTest::editEnablesFollowTheSelection()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kvs600qt));
    h.addNodeWithCommand();
    // Marks the store as filled, as it is after a file was opened, so that the first view update
    // keeps the node and command just added.
    h.state().flags.storeFilled = true;
    h.editor().firstViewUpdate();  // as after opening: all four disabled
    // Brings the actions up to date before the first case, which selects nothing and so triggers
    // no update itself.
    h.frame().updateCommandUi();
    // The ids in the table come from this tree. They are looked up after addNodeWithCommand(),
    // since the node and the command have to exist by then.
    const ConfigTree& tree = h.editor().tree();
    struct Case {
        ItemId item;
        bool addNode, deleteNode, addCommand, deleteCommand;
    };
    // The kNoItem row has to stay first: it checks the state left by the first view update, and
    // each later row leaves a selection behind. A port root allows adding a node; a node allows
    // adding and deleting nodes and adding a command; a command allows just its own deletion; the
    // fieldbus root allows none of the four.
    const std::vector<Case> cases = {
        {kNoItem, false, false, false, false},
        {tree.portRoot(0), true, false, false, false},
        {tree.findNode(0, 1), true, true, true, false},
        {tree.findCommand(0, 1), false, false, false, true},
        {tree.fieldbusRoot(), false, false, false, false},
        {tree.portRoot(1), true, false, false, false},
    };
    for (const Case& c : cases) {
        // kNoItem has no widget item to select, so this row leaves the tree as it is. For the same
        // reason the selectionValid check below lets it through.
        if (c.item != kNoItem)
            h.selectInTree(c.item);
        const QString label = QString::fromStdString(tree.label(c.item));
        QVERIFY2(c.item == kNoItem || h.state().flags.selectionValid, qPrintable(label));
        QCOMPARE(h.action(cmd::AddNode)->isEnabled(), c.addNode);
        // The menu bar and the context menu use separate actions for one command. Both are
        // compared with the same expectation so that neither is left out of an update.
        QCOMPARE(h.action(cmd::ContextAddNode)->isEnabled(), c.addNode);
        QCOMPARE(h.action(cmd::DeleteNode)->isEnabled(), c.deleteNode);
        QCOMPARE(h.action(cmd::AddCommand)->isEnabled(), c.addCommand);
        QCOMPARE(h.action(cmd::DeleteCommand)->isEnabled(), c.deleteCommand);
        QCOMPARE(h.action(cmd::ContextDeleteCommand)->isEnabled(), c.deleteCommand);
    }
    // Selecting the command filled the grid through the widgets.
    h.selectInTree(tree.findCommand(0, 1));
    // Column 0 holds the field's label and column 1 its value. The "3" in row 1 is the function
    // code that addNodeWithCommand() wrote, so it has come from the store through the selection
    // into the grid.
    GridControl* grid = h.app->view()->propertyGrid();
    QCOMPARE(grid->textMatrix(1, 0), QStringLiteral("功能码"));
    QCOMPARE(grid->textMatrix(1, 1), QStringLiteral("3"));
    QCOMPARE(grid->textMatrix(0, 1), QStringLiteral("1"));
    // The value cell of the function code is shaded and the one below it is white, which shows
    // that the background is set cell by cell.
    QCOMPARE(grid->cellBackColor(1, 1), QColor(0xC8, 0xC8, 0xC8));
    QCOMPARE(grid->cellBackColor(2, 1), QColor(Qt::white));
}

void MainWindowTest::toolEnablesFollowTheMode_data()
{
    QTest::addColumn<ModelChoice>("choice");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<bool>("monitor");
    // The two KV-610QT rows differ just in the protocol, so it is the protocol and not the model
    // that decides the conflict column. The monitor column is true in these four rows; its
    // disabled state is checked at the end of the test with a serial type.
    QTest::newRow("KV-610QT master") << ModelChoice::Kv610qt << "Modbus TCP主站" << true << true;
    QTest::newRow("KV-610QT slave") << ModelChoice::Kv610qt << "Modbus TCP从站" << false << true;
    QTest::newRow("KVS-600EN") << ModelChoice::Kvs600en << "EtherNet/IP从站" << false << true;
    QTest::newRow("KVS-600QT master") << ModelChoice::Kvs600qt << "Modbus TCP主站" << true << true;
}

void MainWindowTest::toolEnablesFollowTheMode()
{
    QFETCH(ModelChoice, choice);
    QFETCH(QString, protocol);
    QFETCH(bool, conflict);
    QFETCH(bool, monitor);
    Harness h;
    QVERIFY(h.start(choice));
    // Port 0 is written directly, which changes nothing on screen until the rebuild below.
    h.state().store().ports[0][Slot::Protocol] = protocol.toStdString();
    // The rebuild records TcpSlaveActive and announces it: the enables follow with no poll.
    h.editor().rebuildAll();
    // The conflict check and the automatic address share one expected value: with a slave protocol
    // on port 0 both are off.
    QCOMPARE(h.action(cmd::ConflictCheck)->isEnabled(), conflict);
    QCOMPARE(h.action(cmd::AutoAddress)->isEnabled(), conflict);
    QCOMPARE(h.action(cmd::IoMonitor)->isEnabled(), monitor);
    QVERIFY(!h.action(cmd::SerialSettings)->isEnabled());
    QVERIFY(h.action(cmd::EthernetSettings)->isEnabled());
    // These commands have to stay enabled in each row of the table, whatever the model and the
    // protocol.
    for (int id : {cmd::FileNew, cmd::FileOpen, cmd::FileSave, cmd::FileSaveAs, cmd::Upload, cmd::Download,
                   cmd::Export, cmd::HelpContents, cmd::About, cmd::AppExit})
        QVERIFY(h.action(id)->isEnabled());

    // A serially configured gateway (opened from a file) swaps the two settings commands.
    h.state().model.deviceType = 2;
    // The plain write to deviceType announces nothing, so the frame is told by hand to work out
    // its enables again.
    h.frame().updateCommandUi();
    QVERIFY(h.action(cmd::SerialSettings)->isEnabled());
    QVERIFY(!h.action(cmd::EthernetSettings)->isEnabled());
    QVERIFY(!h.action(cmd::IoMonitor)->isEnabled());
}

// A flag changed outside the window (as a link session's result will be applied) reaches the
// enables through the change signal alone: there is no poll to pick it up later.
void MainWindowTest::enablesFollowTheChangeSignal()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kvs600qt));
    QVERIFY(h.action(cmd::ConflictCheck)->isEnabled());
    h.state().flags.tcpSlaveActive = true;
    // Still enabled although the flag is already set: a bare write reaches no one. If this line
    // failed, something other than the signal would be updating the actions, and the next check
    // would prove nothing.
    QVERIFY(h.action(cmd::ConflictCheck)->isEnabled());
    notifyChanged(h.state());
    QVERIFY(!h.action(cmd::ConflictCheck)->isEnabled());
    h.state().flags.tcpSlaveActive = false;
    // markModified() announces the change as well, so both ways of raising the signal are covered,
    // one in each direction of the flag.
    markModified(h.state());
    QVERIFY(h.action(cmd::ConflictCheck)->isEnabled());
}

void MainWindowTest::newAfterStartUpAsksForTheModel()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kv610qt));
    h.addNodeWithCommand();
    h.state().flags.modified = true;
    const QString saved = h.path("a.chg");
    h.app->prompter().setNextPath(saved);
    QVERIFY(h.app->onFileSaveAs());
    // Saving cleared the flag. It is set again so that New has an unsaved change to ask about
    // while the document already has a file name.
    h.state().flags.modified = true;

    // The unsaved change is asked about first; Cancel there keeps everything and asks nothing more.
    h.app->prompter().setNextAnswer(SaveAnswer::Cancel);
    h.action(cmd::FileNew)->trigger();
    // The counts include start-up. One "model" is the question from there, so the cancelled New
    // stopped before its own model dialog.
    QCOMPARE(h.countShown("save"), 1);
    QCOMPARE(h.countShown("model"), 1);
    QCOMPARE(h.state().store().ports[0].nodeCount, 1);
    QVERIFY(h.state().flags.modified);

    // "否", then Cancel in the model dialog: the configuration and its file name stay.
    h.app->prompter().setNextAnswer(SaveAnswer::No);
    // Two answers are queued for one trigger because New asks twice: first about the change, then
    // for the model. Giving up the change with "否" must not clear anything before a model has been
    // chosen.
    h.app->prompter().setNextModel(std::nullopt);
    h.action(cmd::FileNew)->trigger();
    QCOMPARE(h.countShown("model"), 2);
    QCOMPARE(h.countShown("save"), 2);
    QCOMPARE(h.state().store().ports[0].nodeCount, 1);
    // The document keeps an absolute path, so the expected name is made absolute in the same way
    // before it is compared.
    QCOMPARE(h.app->document().path(), QFileInfo(saved).absoluteFilePath());
    QCOMPARE(h.state().flags.newDocumentCount, 1);
    QVERIFY(h.state().flags.modified);

    h.app->prompter().setNextAnswer(SaveAnswer::No);
    h.app->prompter().setNextModel(ModelChoice::Kvs600qt);
    // Set so that the check below shows New resetting it, as in the start-up test.
    h.state().flags.conflictChecked = true;
    h.action(cmd::FileNew)->trigger();
    QCOMPARE(h.countShown("model"), 3);
    // Two: the start-up document and this one. The two cancelled attempts above did not count.
    QCOMPARE(h.state().flags.newDocumentCount, 2);
    QCOMPARE(h.state().model.modelVariant, 1);
    QVERIFY(!h.state().flags.modified);
    QVERIFY(!h.state().flags.conflictChecked);
    QCOMPARE(h.state().store().ports[0].nodeCount, 0);
    QCOMPARE(h.roots(), (QStringList{"现场总线", "以太网", "串口"}));
    // New drops the file name, so a later Save cannot write over the file of the previous
    // configuration.
    QCOMPARE(h.app->document().path(), QString());
    QCOMPARE(h.frame().windowTitle(), QStringLiteral("无标题 - TK-880"));
    QCOMPARE(h.app->prompter().unanswered(), 0);
}

void MainWindowTest::startUpWithAFileAsksAboutChangesButNotForTheModel()
{
    Harness h;
    // A KVS-600EN project, opened in a run started as KV-610QT.
    State other;
    // The model is applied before reset(), because reset() is given the model to fill the store
    // for.
    other.model.apply(ModelChoice::Kvs600en);
    other.store().reset(other.model, other.flags);
    // "7" differs from the default "0" that is checked after New below, so finding it again shows
    // that the value came from the file.
    other.store().fieldbus[FieldbusField::BusAddress] = "7";
    std::string error;
    const QString file = h.path("项目.chg");
    // The project file functions take a byte path in a std::string. QFile::encodeName() converts
    // the Chinese name to the encoding the file system calls expect.
    QVERIFY(saveProjectFile(other, QFile::encodeName(file).toStdString(), error));

    QVERIFY(h.start(ModelChoice::Kv610qt, {file}));
    // The file decides: type 5 is KVS-600EN, although start() was given KV-610QT.
    QCOMPARE(h.state().model.deviceType, 5);
    QCOMPARE(h.state().store().fieldbus[FieldbusField::BusAddress], std::string("7"));
    // No New has run, so the count is 0. The checks that follow depend on this, as they show that
    // changes are asked about even without one.
    QCOMPARE(h.state().flags.newDocumentCount, 0);
    QCOMPARE(h.frame().windowTitle(), QStringLiteral("项目.chg - TK-880"));
    QCOMPARE(h.roots(), (QStringList{"现场总线", "以太网"}));
    QCOMPARE(h.app->recentFiles().paths(), QStringList{QFileInfo(file).absoluteFilePath()});

    // Edited, then 新建: the changes are asked about although no New made this document.
    h.state().store().fieldbus[FieldbusField::BusAddress] = "8";
    markModified(h.state());
    // markModified() alone puts the star in front of the title; no separate refresh is called.
    QCOMPARE(h.frame().windowTitle(), QStringLiteral("*项目.chg - TK-880"));
    h.app->prompter().setNextAnswer(SaveAnswer::Cancel);
    h.action(cmd::FileNew)->trigger();
    QCOMPARE(h.countShown("save"), 1);
    QCOMPARE(h.state().store().fieldbus[FieldbusField::BusAddress], std::string("8"));
    QCOMPARE(h.state().flags.newDocumentCount, 0);
    // "是" saves into the file it came from, then the new document follows.
    h.app->prompter().setNextAnswer(SaveAnswer::Yes);
    h.action(cmd::FileNew)->trigger();
    QCOMPARE(h.countShown("save"), 2);
    // Reads the file into a separate State, so the "8" has to come from disk and not from the
    // running application.
    State reread;
    QVERIFY(loadProjectFile(reread, QFile::encodeName(file).toStdString(), error));
    QCOMPARE(reread.store().fieldbus[FieldbusField::BusAddress], std::string("8"));
    // One model question in the whole run, and it belongs to the New just made. Start-up with a
    // file therefore asked none.
    QCOMPARE(h.countShown("model"), 1);
    QCOMPARE(h.state().flags.newDocumentCount, 1);
    // The default value is back, neither the "7" from the file nor the "8" typed over it.
    QCOMPARE(h.state().store().fieldbus[FieldbusField::BusAddress], std::string("0"));
    QCOMPARE(h.frame().windowTitle(), QStringLiteral("无标题 - TK-880"));

    // A file that cannot be opened at start-up still gives a window with a new document.
    Harness broken;
    // The folder of this second harness is new, so missing.chg does not exist in it. The failure
    // is told once, and start-up then goes on with a new document of the given model.
    QVERIFY(broken.start(ModelChoice::Kvs600qt, {broken.path("missing.chg")}));
    QCOMPARE(broken.countShown("inform"), 1);
    QCOMPARE(broken.state().flags.newDocumentCount, 1);
    QCOMPARE(broken.roots(), (QStringList{"现场总线", "以太网", "串口"}));
}

void MainWindowTest::saveAndOpenRoundTrip()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kvs600qt));
    h.addNodeWithCommand();
    h.state().flags.modified = true;
    // Set by hand so that the successful save below can be seen to clear it along with the
    // modified flag.
    h.state().flags.conflictPresent = true;

    // Save of an untitled document asks for a name; cancelling saves nothing.
    h.app->prompter().setNextPath(QString());
    h.action(cmd::FileSave)->trigger();
    QVERIFY(h.state().flags.modified);
    // For a file dialog the recorded text is the suggested name, here the untitled document's name
    // with the extension.
    QCOMPARE(h.app->prompter().shown().back().text, std::string("无标题.chg"));

    const QString file = h.path("网关.chg");
    h.app->prompter().setNextPath(file);
    h.action(cmd::FileSave)->trigger();
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(!h.state().flags.modified);
    QVERIFY(!h.state().flags.conflictPresent);
    QCOMPARE(h.frame().windowTitle(), QStringLiteral("网关.chg - TK-880"));
    QVERIFY(h.frame().statusBar()->currentMessage().startsWith(QStringLiteral("已保存 ")));

    // An edit marks the title until the next save.
    markModified(h.state());
    QCOMPARE(h.frame().windowTitle(), QStringLiteral("*网关.chg - TK-880"));

    // A second Save writes to the same file without asking.
    const int dialogs = h.countShown("saveas");
    // This name exists just from the second Save on. Finding it again after opening shows that the
    // second Save replaced the contents of the first.
    h.state().store().ports[0].nodes[0].name = "节点-192.168.0.21-1";
    h.action(cmd::FileSave)->trigger();
    QCOMPARE(h.countShown("saveas"), dialogs);
    QCOMPARE(h.frame().windowTitle(), QStringLiteral("网关.chg - TK-880"));

    // No save answer is queued: the document was just saved, so New goes straight to the model
    // question.
    h.app->prompter().setNextModel(ModelChoice::Kvs600qt);
    h.action(cmd::FileNew)->trigger();
    // The store is empty before opening, so the node found afterwards has to come from the file.
    QCOMPARE(h.state().store().ports[0].nodeCount, 0);

    h.app->prompter().setNextPath(file);
    h.action(cmd::FileOpen)->trigger();
    QCOMPARE(h.state().store().ports[0].nodeCount, 1);
    QCOMPARE(h.state().store().ports[0].nodes[0].name, std::string("节点-192.168.0.21-1"));
    QCOMPARE(h.frame().windowTitle(), QStringLiteral("网关.chg - TK-880"));
    // Root 0 is 现场总线 and root 1 is 以太网, whose children are the nodes of port 0.
    QTreeWidgetItem* ethernet = h.tree().topLevelItem(1);
    QCOMPARE(ethernet->childCount(), 1);
    QCOMPARE(ethernet->child(0)->text(0), QStringLiteral("节点-192.168.0.21-1"));
    QCOMPARE(ethernet->child(0)->child(0)->text(0), QStringLiteral("读保持寄存器"));
    // The first view update after opening keeps the store; the grid shows the highlighted root,
    // with its enables.
    QVERIFY(h.state().flags.storeFilled);
    // The highlighted root is the fieldbus, which allows no new node. An enable left over from an
    // earlier selection would show here.
    QVERIFY(!h.app->view()->editor().enables().addNode);
    QCOMPARE(h.tree().currentItem(), h.tree().topLevelItem(0));
    QCOMPARE(h.app->view()->propertyGrid()->textMatrix(0, 0), QStringLiteral("总线类型"));
    QVERIFY(h.frame().statusBar()->currentMessage().startsWith(QStringLiteral("已打开 ")));
    QCOMPARE(h.app->prompter().unanswered(), 0);
}

void MainWindowTest::failedOpenLeavesEverythingAsItWas()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kvs600qt));
    h.addNodeWithCommand();
    const QString good = h.path("good.chg");
    h.app->prompter().setNextPath(good);
    // Gives the document a name and a recent entry, so the test can see that the failed open
    // replaces neither.
    QVERIFY(h.app->onFileSaveAs());
    h.state().flags.modified = true;

    const QString bad = h.path("bad.chg");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The length is passed because the data contains zero bytes; written as a C string it would
    // end after the first byte.
    f.write("\xC8\x00\x00\x00\x05\x00", 6);
    f.close();

    // Copies, not references: the state itself is what might change, and a reference would compare
    // it with itself.
    const ConfigStore before = h.state().store();
    const ModelState model = h.state().model;
    const QStringList roots = h.roots();
    const QString title = h.frame().windowTitle();
    // Drops the prompts from before, so the counts below belong to this one attempt.
    h.app->prompter().clearShown();
    h.app->prompter().setNextPath(bad);
    // Answers the question about the unsaved change. Even after "否" the change must survive when
    // the file then fails to load, which the modified check below confirms.
    h.app->prompter().setNextAnswer(SaveAnswer::No);
    h.action(cmd::FileOpen)->trigger();

    // One message, and it has to carry some text.
    QCOMPARE(h.countShown("inform"), 1);
    QVERIFY(!h.app->prompter().shown().back().text.empty());
    QVERIFY(h.state().store() == before);
    QCOMPARE(h.state().model.deviceType, model.deviceType);
    QCOMPARE(h.state().model.modelVariant, model.modelVariant);
    QCOMPARE(h.roots(), roots);
    QCOMPARE(h.tree().topLevelItem(1)->childCount(), 1);
    QCOMPARE(h.frame().windowTitle(), title);
    QCOMPARE(h.app->document().path(), QFileInfo(good).absoluteFilePath());
    QVERIFY(h.state().flags.modified);
    // The file that failed does not enter the recent list; the saved one is still its single
    // entry.
    QCOMPARE(h.app->recentFiles().paths(), QStringList{QFileInfo(good).absoluteFilePath()});
}

// The program's Save goes through the same writer as the CLI: a FIFO is refused with the reason
// and stays a FIFO, and the document keeps its name and its unsaved changes.
void MainWindowTest::saveRefusesWhatIsNoRegularFile()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kvs600qt));
    h.addNodeWithCommand();
    h.state().flags.modified = true;
    const QString fifo = h.path("fifo.chg");
    // Opening a FIFO for writing normally blocks until a reader comes. A writer that did not look
    // at the kind of file first would hang this test instead of failing it.
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
    h.app->prompter().clearShown();
    h.app->prompter().setNextPath(fifo);
    QVERIFY(!h.app->onFileSaveAs());
    QCOMPARE(h.countShown("inform"), 1);
    const QString text = QString::fromStdString(h.app->prompter().shown().back().text);
    QVERIFY2(text.startsWith(QStringLiteral("无法保存文件“")) && text.contains(QStringLiteral("管道")),
             qPrintable(text));
    // It exists and is still no regular file, so the save neither removed it nor put an ordinary
    // file in its place.
    QVERIFY(QFileInfo(fifo).isFile() == false && QFileInfo(fifo).exists());
    // The name is taken over after a successful save, so the document is still untitled here.
    QVERIFY(h.app->document().path().isEmpty());
    QVERIFY(h.state().flags.modified);
}

// Open replaces the configuration: unsaved changes are asked about first, after the file is chosen.
void MainWindowTest::openAsksAboutUnsavedChanges()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kvs600qt));
    const QString other = h.path("other.chg");
    h.app->prompter().setNextPath(other);
    // Saved while the store has no nodes, whereas mine.chg gets one. From here on nodeCount tells
    // which file is loaded: 0 for other.chg, 1 for mine.chg.
    QVERIFY(h.app->onFileSaveAs());
    h.addNodeWithCommand();
    const QString mine = h.path("mine.chg");
    h.app->prompter().setNextPath(mine);
    QVERIFY(h.app->onFileSaveAs());
    // Changes the name in memory alone. mine.chg still holds the old one, so "changed" turns up on
    // disk only if the answer "是" really saves.
    h.state().store().ports[0].nodes[0].name = "changed";
    h.state().flags.modified = true;

    // Cancel: nothing is opened or saved.
    h.app->prompter().setNextPath(other);
    h.app->prompter().setNextAnswer(SaveAnswer::Cancel);
    h.action(cmd::FileOpen)->trigger();
    QCOMPARE(h.countShown("save"), 1);
    QCOMPARE(h.state().store().ports[0].nodeCount, 1);
    QVERIFY(h.state().flags.modified);

    // "是" saves the change, then the other file opens.
    h.app->prompter().setNextPath(other);
    h.app->prompter().setNextAnswer(SaveAnswer::Yes);
    h.app->prompter().setNextPath(mine);
    h.action(cmd::FileOpen)->trigger();
    // No nodes, so other.chg is the file that is loaded now.
    QCOMPARE(h.state().store().ports[0].nodeCount, 0);
    QCOMPARE(h.app->document().path(), QFileInfo(other).absoluteFilePath());
    State check;
    chooseModel(check.model, check.flags, ModelChoice::Kvs600qt);
    std::string error;
    // Read back from disk into a State of its own. The change has to have been written before the
    // other configuration replaced it in memory.
    QVERIFY2(loadProjectFile(check, mine.toStdString(), error), error.c_str());
    QCOMPARE(check.store().ports[0].nodes[0].name, std::string("changed"));
    QVERIFY(!h.state().flags.modified);

    // "否" gives the change up; the file opened after it counts as unchanged.
    h.state().flags.modified = true;
    h.app->prompter().setNextPath(mine);
    h.app->prompter().setNextAnswer(SaveAnswer::No);
    h.action(cmd::FileOpen)->trigger();
    QCOMPARE(h.state().store().ports[0].nodeCount, 1);
    // The flag was set before opening and "否" wrote nothing, so it is the opening that cleared it.
    QVERIFY(!h.state().flags.modified);
    QCOMPARE(h.app->prompter().unanswered(), 0);
}

void MainWindowTest::recentFiles()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kv610qt));
    QStringList expected;
    // Each save puts its file at the front, so the expected list is built in reverse: 5, 4, 3, 2,
    // 1.
    for (const char* name : {"1.chg", "2.chg", "3.chg", "4.chg", "5.chg"}) {
        h.app->prompter().setNextPath(h.path(name));
        QVERIFY(h.app->onFileSaveAs());
        expected.prepend(QFileInfo(h.path(name)).absoluteFilePath());
    }
    // The list holds four entries, so 1.chg, the oldest, falls out and 5, 4, 3, 2 remain.
    expected = expected.mid(0, 4);
    QCOMPARE(h.app->recentFiles().paths(), expected);
    QCOMPARE(h.frame().recentActions().size(), 4);
    // The & makes the number a mnemonic, so the entry can be chosen by its digit. The end of the
    // text is compared separately, which leaves open how the folder is shown.
    QVERIFY(h.frame().recentActions()[0]->text().startsWith(QStringLiteral("&1 ")));
    QVERIFY(h.frame().recentActions()[0]->text().endsWith(QStringLiteral("5.chg")));

    // Kept in the settings under the program's key, read back by the next run.
    {
        // Opens the ini file in the harness's folder by name. QSettings objects on the same file
        // within one process see each other's values, so no sync is needed before reading.
        QSettings settings(h.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        RecentFiles again(settings);
        QCOMPARE(again.paths(), expected);
    }

    // Opening an entry puts it first; an entry that no longer opens leaves the list.
    h.frame().recentActions()[2]->trigger();
    QCOMPARE(h.app->document().path(), expected[2]);
    QCOMPARE(h.app->recentFiles().paths().front(), expected[2]);
    QFile::remove(expected[0]);
    QVERIFY(!h.app->openRecentFile(expected[0]));
    // 5.chg was deleted from disk and failed to open, which leaves 3, 4, 2.
    QCOMPARE(h.app->recentFiles().paths().size(), 3);
    QVERIFY(!h.app->recentFiles().paths().contains(expected[0]));
}

void MainWindowTest::closePrompt_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");  // SaveAnswer, or -1 for none asked
    QTest::addColumn<QString>(
        "path");  // file dialog answer: "" cancelled, "ok" a good path, "bad" unwritable
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    // The document is untitled in these rows, so "是" leads on to a file dialog. Of the three "yes"
    // rows just the one with a good path may close the window; a cancelled dialog or a failed
    // write has to keep it open with its changes.
    QTest::newRow("unchanged closes at once") << false << -1 << "" << true << false;
    QTest::newRow("no closes without saving") << true << int(SaveAnswer::No) << "" << true << false;
    QTest::newRow("cancel stays") << true << int(SaveAnswer::Cancel) << "" << false << false;
    QTest::newRow("yes saves and closes") << true << int(SaveAnswer::Yes) << "ok" << true << true;
    QTest::newRow("yes then cancelled dialog stays") << true << int(SaveAnswer::Yes) << "" << false << false;
    QTest::newRow("yes then failed save stays") << true << int(SaveAnswer::Yes) << "bad" << false << false;
}

void MainWindowTest::closePrompt()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(QString, path);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    Harness h;
    QVERIFY(h.start(ModelChoice::Kvs600en));
    h.state().flags.modified = modified;
    // With -1 nothing is queued, and the count of "save" prompts below has to be 0.
    if (answer >= 0)
        h.app->prompter().setNextAnswer(static_cast<SaveAnswer>(answer));
    const QString good = h.path("closing.chg");
    // The folder in this path is never created, so writing there fails.
    const QString bad = h.path("no-such-folder/closing.chg");
    // The file dialog comes up after "是" alone, so a path is scripted just for those rows.
    if (answer == int(SaveAnswer::Yes))
        h.app->prompter().setNextPath(path == "ok" ? good : path == "bad" ? bad : QString());

    h.action(cmd::AppExit)->trigger();
    QCOMPARE(h.frame().isVisible(), !closes);
    QCOMPARE(h.countShown("save"), answer >= 0 ? 1 : 0);
    QCOMPARE(QFileInfo::exists(good), saved);
    QVERIFY(!QFileInfo::exists(bad));
    // Closing after "否" leaves the flag set: modified is true and saved is false, so true is
    // expected although the window is gone.
    QCOMPARE(h.state().flags.modified, modified && !saved);
    QCOMPARE(h.countShown("inform"), path == "bad" ? 1 : 0);
    QCOMPARE(h.app->prompter().unanswered(), 0);
    if (answer == int(SaveAnswer::Yes)) {
        const auto& shown = h.app->prompter().shown();
        // The file dialog is normally the last prompt, but a failed save adds a message after it.
        // For save, saveas, inform the size minus 2 is the saveas; for save, saveas it is the size
        // minus 1.
        QCOMPARE(shown[shown.size() - (path == "bad" ? 2 : 1)].kind, std::string("saveas"));
    }
}

void MainWindowTest::closePromptSavesToTheDocumentsFile()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kvs600qt));
    const QString file = h.path("opened.chg");
    h.app->prompter().setNextPath(file);
    QVERIFY(h.app->onFileSaveAs());
    h.addNodeWithCommand();
    markModified(h.state());
    // Forgets the file dialog from the Save As above, so the "saveas" count below covers the
    // closing alone.
    h.app->prompter().clearShown();

    h.app->prompter().setNextAnswer(SaveAnswer::Yes);
    h.action(cmd::AppExit)->trigger();
    QVERIFY(!h.frame().isVisible());
    QCOMPARE(h.countShown("saveas"), 0);  // no file dialog: the document's own file
    QVERIFY(!h.state().flags.modified);
    State reread;
    std::string error;
    QVERIFY(loadProjectFile(reread, QFile::encodeName(file).toStdString(), error));
    // The node was added after the first save, so a count of 1 shows that closing wrote the file
    // again.
    QCOMPARE(reread.store().ports[0].nodeCount, 1);
    QCOMPARE(h.app->prompter().unanswered(), 0);
}

void MainWindowTest::help()
{
    Harness h;
    QVERIFY(h.start(ModelChoice::Kv610qt));
    QStringList opened;
    bool opens = true;
    // Stands in for the program that would show the manual: it records the path and returns
    // whatever opens holds at that moment. Both are captured by reference so the test can change
    // the outcome between calls.
    h.app->setHelpOpener([&](const QString& p) {
        opened << p;
        return opens;
    });
    // The temporary folder holds no manual yet, which makes the first call below the case of a
    // missing file.
    h.app->setHelpDirectory(h.dir.path());
    const QString manual = h.dir.filePath(QStringLiteral("TK-880软件说明书.chm"));
    QCOMPARE(h.app->helpPath(), manual);

    h.action(cmd::HelpContents)->trigger();
    // With the file missing the opener is not called at all; the user gets a message naming the
    // file instead.
    QVERIFY(opened.isEmpty());
    QCOMPARE(h.countShown("inform"), 1);
    QVERIFY(QString::fromStdString(h.app->prompter().shown().back().text)
                .contains(QStringLiteral("TK-880软件说明书.chm")));

    // An empty file is enough, since the opener set above does not read it.
    QFile f(manual);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    h.action(cmd::HelpContents)->trigger();
    // The result need not be there when trigger() returns. QTRY_VERIFY keeps the event loop
    // running until helpPending() is false, so the checks after it see the finished call.
    QTRY_VERIFY(!h.app->helpPending());
    QCOMPARE(opened, QStringList{manual});
    QCOMPARE(h.countShown("inform"), 1);

    opens = false;
    h.action(cmd::HelpContents)->trigger();
    QTRY_VERIFY(!h.app->helpPending());
    // The second message comes from the opener returning false; the first was the missing file.
    QCOMPARE(h.countShown("inform"), 2);
}

void MainWindowTest::saveDialog()
{
    CDSave dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("保存配置"));
    bool found = false;
    // Searches the dialog's labels for the text, so the check does not depend on the layout or on
    // the label's object name.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        found |= label->text() == QStringLiteral("配置已改变，继续前是否保存到磁盘?");
    QVERIFY(found);
    QCOMPARE(dialog.yesButton()->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(dialog.noButton()->text(), QStringLiteral("否(&N)"));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("取消"));
    // The default button is the one Enter presses, which the key test at the end relies on.
    QVERIFY(dialog.yesButton()->isDefault());
    QVERIFY(!dialog.noButton()->isDefault());

    struct Case {
        QPushButton* (CDSave::*button)() const;
        SaveAnswer answer;
        int result;
    };
    // 是 and 否 both end with Accepted, so result() cannot tell them apart. Code that uses this
    // dialog has to read answer().
    for (const Case& c : {Case{&CDSave::yesButton, SaveAnswer::Yes, QDialog::Accepted},
                          Case{&CDSave::noButton, SaveAnswer::No, QDialog::Accepted},
                          Case{&CDSave::cancelButton, SaveAnswer::Cancel, QDialog::Rejected}}) {
        // A new dialog for each case, because a click closes it and its answer stays set.
        CDSave d;
        d.show();
        (d.*c.button)()->click();
        QCOMPARE(d.answer(), c.answer);
        QCOMPARE(d.result(), c.result);
    }
    // Enter answers "是", Escape "取消"; "否" only when chosen.
    for (const auto& [key, answer] :
         {std::pair{Qt::Key_Return, SaveAnswer::Yes}, std::pair{Qt::Key_Escape, SaveAnswer::Cancel}}) {
        CDSave d;
        d.show();
        // The key goes to the dialog itself, which lets QDialog do its usual work: Return presses
        // the default button and Escape rejects.
        QTest::keyClick(&d, key);
        QCOMPARE(d.answer(), answer);
        QVERIFY(!d.isVisible());
    }
}

void MainWindowTest::modelDialog()
{
    CDlgSelectDevice dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("选择设备类型"));
    QComboBox* list = dialog.modelList();
    // The three models, a separator, then the serially configured gateways.
    QCOMPARE(list->count(), 7);
    QCOMPARE(list->itemText(0), QStringLiteral("KV-610QT"));
    QCOMPARE(list->itemText(1), QStringLiteral("KVS-600EN"));
    QCOMPARE(list->itemText(2), QStringLiteral("KVS-600QT"));
    QCOMPARE(list->itemText(4), QStringLiteral("串口配置网关 (DeviceNet)"));
    QCOMPARE(list->itemText(5), QStringLiteral("串口配置网关 (Profibus)"));
    QCOMPARE(list->itemText(6), QStringLiteral("串口配置网关 (四子网)"));
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(dialog.choice() == ModelChoice::Kv610qt);
    for (int type = 0; type <= 2; ++type) {
        // The gateways follow the separator in the order of their type, so type 0 is at index 4
        // and type 2 at index 6.
        list->setCurrentIndex(4 + type);
        QVERIFY(dialog.choice() == DeviceChoice::serial(type));
    }
    list->setCurrentIndex(0);
    QVERIFY(!dialog.picture()->pixmap().isNull());
    QVERIFY(dialog.picture()->pixmap().width() >= 300);
    QCOMPARE(dialog.okButton()->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    QVERIFY(dialog.okButton()->isDefault());
    bool labelled = false;
    // The label must also name the list as its buddy, which ties the two together for mnemonics
    // and assistive tools.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labelled |= label->text() == QStringLiteral("选择设备") && label->buddy() == list;
    QVERIFY(labelled);

    list->setCurrentIndex(2);
    QVERIFY(dialog.choice() == ModelChoice::Kvs600qt);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    // The cast makes both sides int; QCOMPARE needs the same type on either side.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Escape leaves it as Cancel does.
    CDlgSelectDevice again;
    again.show();
    QTest::keyClick(&again, Qt::Key_Escape);
    QVERIFY(!again.isVisible());
    QCOMPARE(again.result(), int(QDialog::Rejected));
}

void MainWindowTest::serialGatewaysFromTheModelDialog()
{
    struct Case {
        int deviceType;
        QStringList roots;
        QString name;
    };
    // Types 0 and 1 show a fieldbus and one subnet, while type 2 has four subnets and no fieldbus
    // root.
    for (const Case& c : {Case{0, {"现场总线", "子网"}, "串口配置网关 (DeviceNet)"},
                          Case{1, {"现场总线", "子网"}, "串口配置网关 (Profibus)"},
                          Case{2, {"子网1", "子网2", "子网3", "子网4"}, "串口配置网关 (四子网)"}}) {
        // What a project file of that type gives a run that opens it.
        State file;
        file.model.deviceType = c.deviceType;
        file.store().reset(file.model, file.flags);
        // Type 1 gets Profibus; types 0 and 2 both get DeviceNet. The new document made below must
        // arrive at the same value, or the files differ.
        file.store().fieldbus[FieldbusField::BusType] = c.deviceType == 1 ? "Profibus" : "DeviceNet";
        // Its temporary folder holds the reference file, so this harness has to live until the two
        // files have been compared.
        Harness opened;
        const QString path = opened.path("type.chg");
        std::string error;
        QVERIFY(saveProjectFile(file, QFile::encodeName(path).toStdString(), error));
        QVERIFY(opened.start(ModelChoice::Kv610qt, {path}));

        Harness h;
        // Reaches the same type the other way, through the choice in the model dialog instead of a
        // file.
        QVERIFY(h.start(DeviceChoice::serial(c.deviceType)));
        QCOMPARE(h.state().model.deviceType, c.deviceType);
        QCOMPARE(h.state().model.modelVariant, 0);
        QVERIFY(!h.state().flags.modified);
        QCOMPARE(h.roots(), c.roots);
        // The same configuration as the file: saved, it is the file byte for byte.
        const QString mine = h.path("mine.chg");
        // Calls the writer directly instead of the Save command, so no dialog is involved and no
        // answer is needed.
        QVERIFY(saveProjectFile(h.state(), QFile::encodeName(mine).toStdString(), error));
        QFile a(path), b(mine);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Comparing bytes works as long as the format stores nothing that varies between runs or
        // depends on the file's name.
        QCOMPARE(b.readAll(), a.readAll());
        QVERIFY(h.action(cmd::SerialSettings)->isEnabled());
        QVERIFY(!h.action(cmd::EthernetSettings)->isEnabled());
        QCOMPARE(h.frame().modelText()->text(), QStringLiteral("设备型号：") + c.name);

        // A later New offers them again: from a serial gateway back to a model.
        h.app->prompter().setNextModel(ModelChoice::Kvs600en);
        // The document is unmodified, so New asks for the model alone and one scripted answer is
        // enough.
        QVERIFY(h.app->onFileNew());
        QCOMPARE(h.state().model.deviceType, 5);
    }
}

void MainWindowTest::oldSettingsAreReadOnce()
{
    // The ini files live in a temporary folder, so the test leaves the settings of the user who
    // runs it alone.
    QTemporaryDir dir;
    QSettings old(dir.filePath(QStringLiteral("old.ini")), QSettings::IniFormat);
    old.setValue(QStringLiteral("About/Maker"), QStringLiteral("Maker"));
    old.setValue(QStringLiteral("Ethernet/GatewayPort"), 28801);
    QSettings fresh(dir.filePath(QStringLiteral("new.ini")), QSettings::IniFormat);
    // Returns true when values were taken over; the two later calls return false.
    QVERIFY(CHalyardApp::importOldSettings(fresh, old));
    QCOMPARE(fresh.value(QStringLiteral("About/Maker")).toString(), QStringLiteral("Maker"));
    QCOMPARE(fresh.value(QStringLiteral("Ethernet/GatewayPort")).toInt(), 28801);
    // Once: a value removed in the new place does not come back from the old one.
    fresh.remove(QStringLiteral("About/Maker"));
    // A key that the first import could not have seen. If a second import ran, this one would turn
    // up in the new settings.
    old.setValue(QStringLiteral("About/Support"), QStringLiteral("123"));
    QVERIFY(!CHalyardApp::importOldSettings(fresh, old));
    QVERIFY(!fresh.contains(QStringLiteral("About/Maker")));
    QVERIFY(!fresh.contains(QStringLiteral("About/Support")));
    // Settings of their own already: nothing is taken over them.
    QSettings own(dir.filePath(QStringLiteral("own.ini")), QSettings::IniFormat);
    // A single value is enough to hold the import back. The differing port numbers show which one
    // survived: 18801 is its own, 28801 the old one.
    own.setValue(QStringLiteral("Ethernet/GatewayPort"), 18801);
    QVERIFY(!CHalyardApp::importOldSettings(own, old));
    QCOMPARE(own.value(QStringLiteral("Ethernet/GatewayPort")).toInt(), 18801);
}

// Run by hand: TK880_SCREENSHOT_DIR=/tmp/shots app_window_tests screenshots
void MainWindowTest::screenshots()
{
    const QString out = qEnvironmentVariable("TK880_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("set TK880_SCREENSHOT_DIR to write screenshots");
    QDir().mkpath(out);
    for (ModelChoice choice : {ModelChoice::Kv610qt, ModelChoice::Kvs600en, ModelChoice::Kvs600qt}) {
        Harness h;
        QVERIFY(h.start(choice));
        if (choice != ModelChoice::Kvs600en)
            h.addNodeWithCommand();
        h.tree().expandAll();
        // Selecting the port root after expanding puts that port's settings into the grid for the
        // picture.
        h.selectInTree(h.editor().tree().portRoot(0));
        const QString name = QString::fromUtf8(modelName(choice).data());
        // grab() renders the widget itself, so it works offscreen too. The .png suffix chooses the
        // format, and save() returns false when the file cannot be written.
        QVERIFY(h.frame().grab().save(QDir(out).filePath(name + QStringLiteral(".png"))));
        if (choice == ModelChoice::Kvs600qt) {
            // Of the three models just this one has a second port, the serial one. findCommand()
            // below works because the model also got a node and a command above.
            h.selectInTree(h.editor().tree().portRoot(1));
            QVERIFY(h.frame().grab().save(QDir(out).filePath(name + QStringLiteral("-serial.png"))));
            h.selectInTree(h.editor().tree().findCommand(0, 1));
            QVERIFY(h.frame().grab().save(QDir(out).filePath(name + QStringLiteral("-command.png"))));
            // popup() returns at once, whereas exec() would wait for a choice that no one makes
            // here.
            h.frame().menuBar()->actions()[0]->menu()->popup(h.frame().mapToGlobal(QPoint(0, 20)));
        }
    }
    CDlgSelectDevice select;
    select.show();
    QVERIFY(select.grab().save(QDir(out).filePath(QStringLiteral("select.png"))));
    CDSave save;
    save.show();
    QVERIFY(save.grab().save(QDir(out).filePath(QStringLiteral("save.png"))));
}

// Supplies main() with the application object that widgets need. The include after it is required
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
