// The in-place editors over the real form view: a click opens the right editor exactly over the
// cell, typing and Enter or leaving it stores, a list choice stores, and the PLC question is
// answered through the prompter's scripted answers, so no box ever opens.

#include "../editor/EditorFixtures.h"

#include "app/CHalyardApp.h"
#include "app/CHalyardView.h"
#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "app/GuiPrompter.h"
#include "editor/ConfigEditor.h"
#include "editor/TreeLabels.h"
#include "editor/ui/ConfigTreeView.h"
#include "editor/ui/DescriptionBox.h"
#include "editor/ui/FormView.h"
#include "editor/ui/GridControl.h"
#include "editor/ui/InPlaceEditors.h"
#include "model/ProjectFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tk880;

// Drives the in-place editors with real mouse and key events and compares what lands in the
// project state with what the grid shows. Tests on the bare form view go through make(), which
// stacks a state, an editor over it, a view over that and the in-place editors on top; the last
// two tests start the complete application instead. An edit usually runs from selecting a tree
// item, to a click in a grid cell, to typing or picking, to a check of both the stored slot and
// the cell text. The scripted prompter outlives the single tests, while the other objects are
// rebuilt for each.
class InPlaceEditorsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<State> state_;
    // Works on *state_, and view_ works on *editor_, so the three are declared in the order they
    // depend on each other and are destroyed in reverse.
    std::unique_ptr<ConfigEditor> editor_;
    std::unique_ptr<FormView> view_;
    GuiPrompter prompter_;
    // Belongs to the current view_: make() sets it anew after building the view, and it is of use
    // only until that view is reset.
    InPlaceEditors* editors_ = nullptr;

    GridControl* grid() const { return view_->propertyGrid(); }
    ChoiceBox* choice() const { return editors_->choiceBox(); }
    EditBox* edit() const { return editors_->editBox(); }
    // A reference into the current state, so assignments through it change the project directly,
    // without the editor noticing; tests that do this call rebuildAll() afterwards. It must not be
    // kept across make().
    CONFIG& port(int p) { return state_->store().ports[p]; }

    // Starts a test from a fresh project of the given mode with `nodes` nodes on port 0, each
    // holding one command. With nodes = 1 that is "节点-1" with the second text "1" and a command
    // made from "3".
    void make(test::Mode mode, int nodes = 0)
    {
        // From the top layer down: replacing the state first would leave the old editor and view
        // referring to a destroyed object.
        view_.reset();
        editor_.reset();
        state_ = std::make_unique<State>(test::makeState(mode));
        for (int i = 0; i < nodes; ++i) {
            const int n = test::addNode(*state_, 0, "节点-" + std::to_string(i + 1), std::to_string(i + 1));
            test::addCommand(*state_, 0, n, "3");
        }
        // The tree is filled before the view is made, so the view starts from a complete tree.
        editor_ = std::make_unique<ConfigEditor>(*state_);
        editor_->rebuildRoots();
        editor_->rebuildAll();
        // Questions take their answers from the script instead of opening a modal box, which would
        // block the test. The prompter is shared by all tests, so the record of shown questions is
        // emptied for those that count them.
        prompter_.setScripted(true);
        prompter_.clearShown();
        view_ = std::make_unique<FormView>(*editor_);
        editors_ = new InPlaceEditors(*view_, prompter_);
        view_->resize(1000, 540);
        view_->show();
        // Keyboard focus exists only in the active window; the focus checks and the commits on
        // leaving an editor depend on it.
        QApplication::setActiveWindow(view_.get());
        QVERIFY(QTest::qWaitForWindowActive(view_.get()));
    }

    // Selects through the editor and not by a click in the tree, so the keyboard focus stays where
    // it is.
    void select(std::string_view root) { editor_->selectItem(editor_->tree().findRoot(root)); }

    QRect cellRect(int row, int column) const
    {
        // The whole cell, grid line included, in the view's coordinates.
        const QRect g = grid()->geometry();
        return QRect(g.left() + grid()->colPos(column), g.top() + grid()->rowPos(row),
                     grid()->colWidth(column), grid()->rowHeightAt(row));
    }

    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // grid widget itself.
    void clickCell(int row, int column)
    {
        const QRect r = grid()->visualRect(grid()->model()->index(row, column));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Needs an edit box already opened by clickCell(). The old text is selected first so that the
    // typed text replaces it instead of being added to it.
    void typeAndEnter(const QString& text)
    {
        QVERIFY(edit()->isVisible());
        edit()->selectAll();
        QTest::keyClicks(edit(), text);
        QTest::keyClick(edit(), Qt::Key_Return);
    }

    // Column 1 holds the values; column 0 holds the row captions.
    QString cell(int row) const { return grid()->textMatrix(row, 1); }

private Q_SLOTS:
    // Qt Test runs this after each test function, also after a failed one. The order is the same
    // as in make().
    void cleanup()
    {
        view_.reset();
        editor_.reset();
        state_.reset();
    }

    void clickOpensTheEditBoxOverTheCell()
    {
        make(test::Mode::Kv610qt);
        select(kRootEthernet);
        clickCell(9, 1);
        QVERIFY(edit()->isVisible());
        QVERIFY(!choice()->isVisible());
        QCOMPARE(edit()->text(), QStringLiteral("1000"));
        // The whole value is selected on opening, so a user can type over it at once.
        QCOMPARE(edit()->selectedText(), QStringLiteral("1000"));
        QVERIFY(edit()->hasFocus());
        const QRect cellArea = cellRect(9, 1);
        const QRect editor = edit()->geometry();
        QCOMPARE(editor, editors_->editorGeometry(9, 1));
        QVERIFY(cellArea.contains(editor));
        QCOMPARE(editor.top(), cellArea.top());
        QCOMPARE(editor.height(), cellArea.height());
        // The box starts one pixel inside the cell and is 14 pixels narrower. QRect::right() is
        // left + width - 1, hence the last -1: a cell at 100 with width 200 gives an editor from
        // 101 to 286, which is 186 wide.
        QCOMPARE(editor.left(), cellArea.left() + 1);
        QCOMPARE(editor.right(), cellArea.left() + 1 + cellArea.width() - 14 - 1);
        QCOMPARE(view_->descriptionBox()->text(),
                 QStringLiteral("当Modbus TCP主站发送命令后，等待从站响应的时间"));
    }

    void typingAndEnterStores()
    {
        make(test::Mode::Kv610qt);
        select(kRootEthernet);
        clickCell(9, 1);
        typeAndEnter(QStringLiteral("2000"));
        QCOMPARE(port(0)[Slot::TcpMasterResponseTimeout], std::string("2000"));
        QVERIFY(!edit()->isVisible());
        QCOMPARE(cell(9), QStringLiteral("2000"));
        // The commit itself has to mark the project as modified; nothing else in this test sets
        // the flag.
        QVERIFY(state_->flags.modified);
        clickCell(9, 1);
        typeAndEnter(QStringLiteral("299"));  // out of range: the stored value comes back
        QCOMPARE(cell(9), QStringLiteral("2000"));
    }

    void leavingTheEditBoxStores()
    {
        make(test::Mode::Kv610qt);
        select(kRootEthernet);
        clickCell(10, 1);
        edit()->selectAll();
        QTest::keyClicks(edit(), QStringLiteral("150"));
        // Stands for a click into the tree. The commit happens inside the focus change, so the
        // checks below need no waiting.
        view_->treeView()->setFocus(Qt::MouseFocusReason);
        QVERIFY(!edit()->isVisible());
        QCOMPARE(port(0)[Slot::TcpMasterPollDelay], std::string("150"));
        QCOMPARE(cell(10), QStringLiteral("150"));
    }

    void aListChoiceStores()
    {
        make(test::Mode::Kv610qt);
        select(kRootEthernet);
        clickCell(1, 1);
        QVERIFY(choice()->isVisible());
        QCOMPARE(choice()->geometry(), editors_->editorGeometry(1, 1));
        QVERIFY(cellRect(1, 1).contains(choice()->geometry()));
        QCOMPARE(choice()->count(), 3);
        QCOMPARE(choice()->currentIndex(), 0);
        // The list may drop down only after the click has been handled, so this waits; clicking an
        // item before the list is up would miss it.
        QTRY_VERIFY(choice()->view()->isVisible());  // dropped down
        QAbstractItemView* list = choice()->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(2, 0)).center());
        QTRY_VERIFY(!choice()->isVisible());
        QCOMPARE(port(0)[Slot::TcpMasterIpMode], std::string("DHCP"));
        QCOMPARE(cell(1), QStringLiteral("DHCP"));
        // Picking DHCP also repaints the row below the choice in grey, the sign that it is locked.
        QCOMPARE(grid()->cellBackColor(2, 1), QColor::fromRgb(0xC8C8C8));
        // The address rows of DHCP open nothing any more.
        clickCell(2, 1);
        QVERIFY(!edit()->isVisible());
        QVERIFY(!choice()->isVisible());
    }

    // At 14 points the rows are as tall as the editors need: the drop-down and the edit box open
    // at full height over their cells, and the longest choice shows in the box's field.
    void editorsFitTheirRowsAtALargerFont()
    {
        const QFont before = QApplication::font();
        QFont large = before;
        large.setPointSize(14);
        // Set before make(), so the view is built and its rows are measured with the large font.
        QApplication::setFont(large);
        make(test::Mode::Kv610qt, 1);
        editor_->selectItem(editor_->tree().findCommand(0, 1));
        clickCell(7, 1);  // the byte-swap list: "不交换", ...
        QVERIFY(choice()->isVisible());
        const QRect box = choice()->geometry();
        QCOMPARE(box, editors_->editorGeometry(7, 1));
        QVERIFY(box.height() >= choice()->minimumSizeHint().height());
        QVERIFY(box.height() >= QFontMetrics(choice()->font()).height());
        // The open list has to go first, otherwise it would stand between the next click and the
        // grid.
        choice()->hidePopup();
        QTRY_VERIFY(!choice()->isVisible());
        clickCell(2, 1);  // the register start: an edit box
        QVERIFY(edit()->isVisible());
        QVERIFY(edit()->geometry().height() >= edit()->minimumSizeHint().height());
        QVERIFY(edit()->geometry().height() >= FormView::textHeight(edit()->font()));
        // The view goes before the font is put back, since the application font is shared with the
        // tests that follow and this view need not be laid out again.
        view_.reset();
        QFont back = before;
        back.setPointSizeF(before.pointSizeF());
        QApplication::setFont(back);
    }

    void aPickOfARowOnlyTheFocusCommitStores()
    {
        make(test::Mode::Kv610qt);
        port(0)[Slot::Protocol] = "Modbus TCP从站";
        // The protocol was written straight into the slot, so the rows are rebuilt to those of the
        // slave protocol, where row 14 is the read function code.
        editor_->rebuildAll();
        select(kRootEthernet);
        clickCell(14, 1);
        QTRY_VERIFY(choice()->view()->isVisible());
        QAbstractItemView* list = choice()->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        // The test moves no focus itself: the pick alone must close the box and lead to the store
        // checked below.
        QTRY_VERIFY(!choice()->isVisible());
        QCOMPARE(port(0)[Slot::ReadFunctionCode], std::string("03 读取DP到以太网数据，04 回读写入数据"));
        QCOMPARE(cell(14), QStringLiteral("03 读取DP到以太网数据，04 回读写入数据"));
    }

    void closingTheListWithoutAPickStoresNothing()
    {
        make(test::Mode::Kv610qt);
        state_->store().fieldbus[FieldbusField::DoubleErrorClear] = "关闭";
        editor_->rebuildAll();
        select(kRootFieldbus);
        clickCell(3, 1);
        QTRY_VERIFY(choice()->view()->isVisible());
        QCOMPARE(choice()->currentText(), QStringLiteral("关闭"));  // opens on the stored value
        QTest::keyClick(choice()->view(), Qt::Key_Escape);
        QTRY_VERIFY(!choice()->isVisible());
        // After Escape the focus is back in the tree, not left on the hidden box.
        QCOMPARE(view_->focusWidget(), static_cast<QWidget*>(view_->treeView()));
        QCOMPARE(state_->store().fieldbus[FieldbusField::DoubleErrorClear], std::string("关闭"));
        QCOMPARE(cell(3), QStringLiteral("关闭"));
        // The setup wrote the slot directly and so did not set this flag; a set flag would mean
        // that closing the list had stored something.
        QVERIFY(!state_->flags.modified);
    }

    void columnZeroOpensNothing()
    {
        make(test::Mode::Kv610qt);
        select(kRootEthernet);
        clickCell(1, 0);
        QVERIFY(!edit()->isVisible());
        QVERIFY(!choice()->isVisible());
        clickCell(10, 0);
        QVERIFY(!edit()->isVisible());
        // The click on a caption still counts as choosing the row: its description appears
        // although no editor opens.
        QCOMPARE(view_->descriptionBox()->text(),
                 QStringLiteral(
                     "一条Modbus命令发完并收到正确响应或响应超时之后，发送下一条Modbus命令之前，延迟的时间"));
    }

    void plcQuestionAnsweredBothWays()
    {
        make(test::Mode::Kv610qt, 1);
        editor_->selectItem(editor_->tree().findCommand(0, 1));
        // Queued before Enter, because the question is asked while the commit is running.
        prompter_.setNextAnswer(true);
        clickCell(2, 1);
        typeAndEnter(QStringLiteral("40001"));
        QCOMPARE(port(0).commands[0].registerStart, std::string("0"));
        QCOMPARE(cell(2), QStringLiteral("0"));
        prompter_.setNextAnswer(false);
        clickCell(2, 1);
        typeAndEnter(QStringLiteral("40005"));
        // Cancel keeps the address exactly as typed, and the edit is still stored.
        QCOMPARE(port(0).commands[0].registerStart, std::string("40005"));
        QCOMPARE(cell(2), QStringLiteral("40005"));
        QCOMPARE(prompter_.shown().size(), size_t(2));
        // The protocol address offered in each question, the typed one less 40001: 40001 gives 0
        // and 40005 gives 4. The second is offered too, although its answer is Cancel.
        const char* const stored[] = {"0", "4"};
        for (size_t i = 0; i < 2; ++i) {
            QCOMPARE(prompter_.shown()[i].kind, std::string("okcancel"));
            QCOMPARE(prompter_.shown()[i].text,
                     std::string("您输入的地址可能是PLC地址，将被转换为协议地址!\n将保存的协议地址：") +
                         stored[i]);
        }
        // Both queued answers were used, so each edit asked exactly once.
        QCOMPARE(prompter_.unanswered(), 0);
    }

    void aCommitForAnotherSelectionLeavesTheGrid()
    {
        make(test::Mode::Kv610qt);
        select(kRootEthernet);
        clickCell(9, 1);
        edit()->selectAll();
        QTest::keyClicks(edit(), QStringLiteral("3000"));
        select(kRootFieldbus);  // selected without taking the focus from the edit box
        QVERIFY(edit()->isVisible());
        view_->treeView()->setFocus(Qt::MouseFocusReason);
        QVERIFY(!edit()->isVisible());
        // The value goes to the row the box was opened for, not to row 9 of the selection now
        // shown, whose cell must stay empty.
        QCOMPARE(port(0)[Slot::TcpMasterResponseTimeout], std::string("3000"));
        QCOMPARE(cell(9), QString());
        QCOMPARE(cell(0), QStringLiteral("Profibus"));
    }

    void protocolSwitchConfirmedThroughThePrompter()
    {
        make(test::Mode::Kv610qt, 1);
        select(kRootEthernet);
        // Confirms the switch in advance; the node from make() is then dropped from the port and
        // from the tree, and the grid shows the rows of the new protocol.
        prompter_.setNextAnswer(true);
        clickCell(0, 1);
        QTRY_VERIFY(choice()->view()->isVisible());
        QAbstractItemView* list = choice()->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QTRY_VERIFY(!choice()->isVisible());
        QCOMPARE(port(0)[Slot::Protocol], std::string("Modbus TCP从站"));
        QCOMPARE(port(0).nodeCount, 0);
        QCOMPARE(view_->treeView()->topLevelItem(1)->childCount(), 0);
        QCOMPARE(grid()->textMatrix(13, 0), QStringLiteral("网络状态指示"));
        QCOMPARE(prompter_.unanswered(), 0);
    }

    void theMainWindowRoutesGridClicksToTheEditors()
    {
        // Declared before the application so that it is destroyed after it: QSettings can still
        // write its file when it goes. The settings of the user running the test stay untouched.
        QTemporaryDir dir;
        CHalyardApp app(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        app.prompter().setScripted(true);
        // Queued before initInstance(), which asks for the model of the new project.
        app.prompter().setNextModel(ModelChoice::Kv610qt);
        QVERIFY(app.initInstance(QStringList{QStringLiteral("tk880")}));
        CHalyardView* view = app.view();
        QVERIFY(view);
        app.mainFrame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.mainFrame()));
        ConfigEditor& editor = view->editor();
        editor.selectItem(editor.tree().findRoot(kRootEthernet));
        GridControl* g = view->propertyGrid();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(2, 1)).center());
        // The main view exposes no editor object here, so the box is looked up among its child
        // widgets.
        auto* box = view->findChild<EditBox*>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("192.168.1.5"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(app.state().store().ports[0][Slot::TcpMasterIp], std::string("192.168.1.5"));
        QCOMPARE(g->textMatrix(2, 1), QStringLiteral("192.168.1.5"));
        QVERIFY(app.state().flags.modified);
    }

    // Toolbar and menu commands do not take the focus: a value still being typed is committed
    // before the command runs, so Save writes it.
    void aCommandCommitsTheOpenEditorFirst()
    {
        QTemporaryDir dir;
        CHalyardApp app(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        app.prompter().setScripted(true);
        app.prompter().setNextModel(ModelChoice::Kv610qt);
        QVERIFY(app.initInstance(QStringList{QStringLiteral("tk880")}));
        CHalyardView* view = app.view();
        app.mainFrame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.mainFrame()));
        ConfigEditor& editor = view->editor();
        editor.selectItem(editor.tree().findRoot(kRootEthernet));
        GridControl* g = view->propertyGrid();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(2, 1)).center());
        auto* box = view->findChild<EditBox*>();
        QVERIFY(box && box->isVisible());
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("10.1.2.3"));

        const QString file = dir.filePath(QStringLiteral("typed.chg"));
        // Save As takes its file name from the script while the action runs, so the path is set
        // before the trigger.
        app.prompter().setNextPath(file);
        // Triggering the action moves no focus, so the typed address can reach the file only if
        // the command commits the open box itself.
        app.mainFrame()->action(cmd::FileSaveAs)->trigger();

        QVERIFY(!box->isVisible());
        // Read back into a separate State, so the check sees what was written to disk and not what
        // the running program holds in memory.
        State loaded;
        chooseModel(loaded.model, loaded.flags, ModelChoice::Kv610qt);
        std::string error;
        QVERIFY2(loadProjectFile(loaded, file.toStdString(), error), error.c_str());
        QCOMPARE(loaded.store().ports[0][Slot::TcpMasterIp], std::string("10.1.2.3"));
    }
};

QTEST_MAIN(InPlaceEditorsTest)
#include "inplace_editors_test.moc"
