// Editing in the running main window, by mouse and keyboard: drop-downs that change nothing unless
// a choice is made, the grid following the selection, the keys of tree and grid, the dialogs'
// Escape, and the tree keeping its place. Every question is answered by the prompter's script.

#include "AppHarness.h"

#include "app/CAboutDlg.h"
#include "app/CommandTable.h"

#include "editor/ui/CDIns.h"
#include "editor/ui/CDTest.h"
#include "editor/ui/ConfigTreeView.h"
#include "editor/ui/DescriptionBox.h"
#include "editor/ui/GridControl.h"
#include "editor/ui/InPlaceEditors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tk880;

namespace {

// Starts the application with its window active, as these tests send keys to tree, grid and
// dialogs. The helpers act through the widgets where a user would, and read the store to see what
// was kept.
struct Harness : test::AppHarness {
    explicit Harness(ModelChoice model = ModelChoice::Kvs600qt)
    {
        start(model);
        // Keys and shortcuts go to the active window.
        QApplication::setActiveWindow(&frame());
        frame().activateWindow();
        active = QTest::qWaitForWindowActive(&frame());
    }

    bool active = false;

    ConfigTreeView& treeView() const { return *app->view()->treeView(); }
    GridControl& grid() const { return *app->view()->propertyGrid(); }
    ConfigTree& tree() const { return editor().tree(); }
    InPlaceEditors& editors() const { return *frame().findChild<InPlaceEditors*>(); }
    CONFIG& port(int p) const { return state().store().ports[static_cast<size_t>(p)]; }

    // Two Ethernet nodes, the first with two commands, and a serial node, shown in the tree.
    void fill()
    {
        for (int i = 0; i < 2; ++i) {
            NodeEntry& n = port(0).nodes[static_cast<size_t>(i)];
            // The defaults replace the whole entry, so they must come before the fields that
            // differ.
            n = defaultNodeEntry();
            n.address = std::to_string(i + 1);
            n.serverIp = "192.168.0.20";
            n.name = nodeLabel(n.address, n.serverIp);
        }
        port(0).nodeCount = 2;
        for (int j = 0; j < 2; ++j) {
            CommandEntry& c = port(0).commands[static_cast<size_t>(j)];
            c = defaultCommandEntry();
            // The first command reads registers and the second coils; the tests that edit rows of
            // command 1 count on the register read's rows.
            c.functionCode = j == 0 ? "3" : "1";
            c.dataCount = "2";
            c.nodeAddress = "1";
            c.nodeIp = "192.168.0.20";
            c.nodeNumber = 1;
        }
        port(0).commandCount = 2;
        // The serial node has no server address, so its label is made from the node address alone.
        port(1).nodes[0] = defaultNodeEntry();
        port(1).nodes[0].address = "3";
        port(1).nodes[0].name = nodeLabel("3");
        port(1).nodeCount = 1;
        // Shows the entries written directly to the store; until then the tree has no items for
        // them.
        editor().rebuildAll();
    }

    void select(ItemId id) const
    {
        QTreeWidgetItem* item = treeView().widgetItem(id);
        QVERIFY(item);
        // Goes through the widget and not through editor().selectItem, so the way from the view to
        // the editor and grid is tested as well.
        treeView().setCurrentItem(item);
    }

    void clickTreeItem(ItemId id) const
    {
        QTreeWidgetItem* item = treeView().widgetItem(id);
        QVERIFY(item);
        treeView().scrollToItem(item);
        QTest::mouseClick(treeView().viewport(), Qt::LeftButton, {},
                          treeView().visualItemRect(item).center());
    }

    void clickCell(int row, int column = 1) const
    {
        // A row outside the visible part would put the click beyond the viewport, where it reaches
        // no cell.
        grid().scrollTo(grid().model()->index(row, column));
        const QRect r = grid().visualRect(grid().model()->index(row, column));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, r.center());
    }

    QString cell(int row, int column = 1) const { return grid().textMatrix(row, column); }
    // Asks the window for its own focus child, which is known even while the window is not the
    // active one.
    QWidget* focused() const { return frame().focusWidget(); }
    // Tests take this count before and after a step; an equal count proves that no question or
    // message box came up.
    size_t countShown() const { return app->prompter().shown().size(); }
};

// Runs `inside` once the modal dialog of type T is up; it must close the dialog itself.
template <typename T> void whenModal(std::function<void(T&)> inside, bool* ran)
{
    // Set up before the blocking action, to run inside the dialog's event loop. `ran` has to
    // outlive the timer, and callers check it: if no dialog came up, the lambda's checks alone
    // would not stop the test.
    QTimer::singleShot(0, [inside, ran] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        inside(*dialog);
        *ran = true;
        // The action that opened the dialog is still waiting in its loop, so the dialog can be
        // asked even after `inside` has closed it.
        if (dialog->isVisible())
            dialog->reject();  // the test failed to close it: do not hang
    });
}

}  // namespace

// Popups open and close and focus moves back through the event loop, so such results are awaited
// with the QTRY checks; stored values are compared directly once the editor is gone.
class EditorWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- A drop-down changes nothing unless a choice is made.
    void dropDownOpensOnTheStoredValueAndEscapeKeepsIt()
    {
        Harness h;
        // Stored before the root is selected, because the selection is what fills the grid from
        // the store.
        h.port(1)[Slot::MasterBaud] = "19200";
        h.select(h.tree().portRoot(1));
        h.clickCell(1);
        ChoiceBox* box = h.editors().choiceBox();
        QTRY_VERIFY(box->view()->isVisible());
        QCOMPARE(box->currentText(), QStringLiteral("19200"));
        // The keys go to the popup's list, since the list and not the box has the keyboard while
        // it is open. Moving the highlight must not count as a choice.
        QTest::keyClick(box->view(), Qt::Key_Up);  // highlight another entry, then leave
        QTest::keyClick(box->view(), Qt::Key_Escape);
        QTRY_VERIFY(!box->isVisible());
        QCOMPARE(h.port(1)[Slot::MasterBaud], std::string("19200"));
        QCOMPARE(h.cell(1), QStringLiteral("19200"));
        QVERIFY(!h.state().flags.modified);

        // Opened again and left by a click elsewhere: still nothing.
        h.clickCell(1);
        QTRY_VERIFY(box->view()->isVisible());
        // Closing the popup and moving the focus to the tree together stand for the click
        // elsewhere; the box must then vanish without storing.
        box->hidePopup();
        h.treeView().setFocus();
        QTRY_VERIFY(!box->isVisible());
        QCOMPARE(h.port(1)[Slot::MasterBaud], std::string("19200"));
        QVERIFY(!h.state().flags.modified);

        // A pick stores, with its dependent shading.
        h.clickCell(9);
        QTRY_VERIFY(box->view()->isVisible());
        QAbstractItemView* list = box->view();
        const QModelIndex forbid = list->model()->index(1, 0);  // "禁止输出"
        // A click on the list's entry is a real choice, unlike the moved highlight above, so
        // store, cell and modified flag all have to change.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(forbid).center());
        QTRY_VERIFY(!box->isVisible());
        QCOMPARE(h.port(1)[Slot::MasterOutputMode], std::string("禁止输出"));
        QCOMPARE(h.cell(9), QStringLiteral("禁止输出"));
        QVERIFY(h.state().flags.modified);
    }

    // --- The grid shows what is selected.
    void clickOnTheSelectedItemFillsAnEmptyGridAndRowsStartAtTheTop()
    {
        Harness h;
        h.fill();
        h.select(h.tree().portRoot(1));
        QCOMPARE(h.cell(0, 0), QStringLiteral("协议类型选择"));
        // Empties the grid while the tree's current item stays the same. The click below therefore
        // changes no current item, and the click itself must fill the grid again.
        h.editor().grid().clear();
        QCOMPARE(h.cell(0, 0), QString());
        h.clickTreeItem(h.tree().portRoot(1));
        QCOMPARE(h.cell(0, 0), QStringLiteral("协议类型选择"));
        QVERIFY(h.state().flags.selectionValid);

        // Scrolled down on one item, the next one shows from its first row.
        h.app->view()->setTreeWidth(230);
        // The window is made too low for all the rows so that there is something to scroll; the
        // events must be processed before the scroll bar's maximum is right.
        h.frame().resize(1000, 300);
        QApplication::processEvents();
        h.grid().verticalScrollBar()->setValue(h.grid().verticalScrollBar()->maximum());
        // Guards the test itself: if nothing had scrolled, finding 0 below would prove nothing.
        QVERIFY(h.grid().verticalScrollBar()->value() > 0);
        h.select(h.tree().findCommand(0, 1));
        QCOMPARE(h.grid().verticalScrollBar()->value(), 0);
        QCOMPARE(h.grid().currentIndex().row(), 0);
    }

    // --- The keyboard does everything.
    void keysOpenTheEditors()
    {
        Harness h;
        h.fill();
        h.select(h.tree().findCommand(0, 1));
        h.grid().setFocus();
        // Makes the cell current without a click, which would already open the editor that F2 is
        // meant to open.
        h.grid().setCurrentIndex(h.grid().model()->index(2, 1));  // register start
        QTest::keyClick(&h.grid(), Qt::Key_F2);
        QLineEdit* edit = h.editors().editBox();
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->text(), h.cell(2));
        QTest::keyClick(edit, Qt::Key_Escape);  // leaves, stores nothing
        QVERIFY(!edit->isVisible());
        // The focus must be back on the grid, or the digit typed next would go nowhere useful.
        QCOMPARE(h.focused(), static_cast<QWidget*>(&h.grid()));
        QVERIFY(!h.state().flags.modified);

        // Typing starts the edit box with the character; Enter stores.
        QTest::keyClicks(&h.grid(), QStringLiteral("7"));
        QVERIFY(edit->isVisible());
        // The typed character replaces the old value and is not added to it. The next digit goes
        // to the open box, which makes 75.
        QCOMPARE(edit->text(), QStringLiteral("7"));
        QTest::keyClicks(edit, QStringLiteral("5"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!edit->isVisible());
        QCOMPARE(h.port(0).commands[0].registerStart, std::string("75"));
        QCOMPARE(h.focused(), static_cast<QWidget*>(&h.grid()));

        // Enter on a choice row opens the list on its value; Escape gives the grid the focus back.
        QTest::keyClick(&h.grid(), Qt::Key_Down);
        QTest::keyClick(&h.grid(), Qt::Key_Down);
        QTest::keyClick(&h.grid(), Qt::Key_Down);
        QTest::keyClick(&h.grid(), Qt::Key_Down);
        QTest::keyClick(&h.grid(), Qt::Key_Down);
        // Enter left the current row at 2 and did not move it on, so five steps down end on row 7.
        QCOMPARE(h.grid().currentIndex().row(), 7);  // byte swap
        QTest::keyClick(&h.grid(), Qt::Key_Return);
        ChoiceBox* box = h.editors().choiceBox();
        QTRY_VERIFY(box->view()->isVisible());
        QCOMPARE(box->currentText(), QStringLiteral("不交换"));
        QTest::keyClick(box->view(), Qt::Key_Escape);
        QTRY_VERIFY(!box->isVisible());
        // The focus comes back only after the popup has closed, so it is awaited.
        QTRY_COMPARE(h.focused(), static_cast<QWidget*>(&h.grid()));
    }

    // --- Refusals say why, without a box.
    void aRefusedValueSaysWhyInTheStatusBar()
    {
        Harness h;
        h.fill();
        h.select(h.tree().findCommand(0, 1));
        h.clickCell(4);  // mapping address of a register read
        // Kept to show that the refusal goes to the status bar and leaves the row's help text
        // alone.
        const QString help = h.app->view()->descriptionBox()->text();
        QVERIFY(!help.isEmpty());
        QLineEdit* edit = h.editors().editBox();
        QVERIFY(edit->isVisible());
        const size_t shown = h.countShown();
        // Starts from an unmodified document, so that a flag or title star found later can only
        // come from the refused value.
        markUnmodified(h.state());  // as just saved
        const size_t steps = h.editor().history().stepCount();
        // The text is read as hexadecimal: 200 is 512, one past the last allowed address 01FF,
        // which is 511.
        edit->setText(QStringLiteral("200"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(h.frame().statusBar()->currentMessage(),
                 QStringLiteral("“内存映射起始地址(十六进制)”未接受：十六进制地址 0000H～01FFH"));
        QCOMPARE(h.app->view()->descriptionBox()->text(), help);
        QCOMPARE(h.countShown(), shown);  // no box
        // Nothing was stored: no step, no "*", and New has nothing to ask about.
        QCOMPARE(h.editor().history().stepCount(), steps);
        QVERIFY(!h.state().flags.modified);
        QVERIFY(!h.frame().windowTitle().startsWith(QLatin1Char('*')));

        h.clickCell(4);
        // The prefix is accepted but not kept: the store gets 1a in lower case without it, and the
        // grid adds the H for display alone.
        edit->setText(QStringLiteral("0x1A"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(h.port(0).commands[0].mapAddress, std::string("1a"));
        QCOMPARE(h.cell(4), QStringLiteral("1aH"));
        // The accepted value takes the refusal's text away.
        QCOMPARE(h.frame().statusBar()->currentMessage(), QString());
        QVERIFY(h.state().flags.modified);
    }

    void tabMovesBetweenTreeGridAndDescriptionSkippingEmptyRows()
    {
        Harness h(ModelChoice::Kv610qt);
        // This item fills four rows and leaves the rest of the grid blank, which is what the End
        // and Down keys are tested against.
        h.select(h.tree().fieldbusRoot());  // rows 0..3, nothing below
        h.treeView().setFocus();
        QCOMPARE(h.focused(), static_cast<QWidget*>(&h.treeView()));
        QTest::keyClick(&h.treeView(), Qt::Key_Tab);
        QCOMPARE(h.focused(), static_cast<QWidget*>(&h.grid()));
        // Tab must land in the value column, where Enter or typing can start an edit at once.
        QCOMPARE(h.grid().currentIndex().column(), 1);
        QTest::keyClick(&h.grid(), Qt::Key_End);
        // End stops at the last filled row, not at the last row the grid has.
        QCOMPARE(h.grid().currentIndex().row(), 3);
        QTest::keyClick(&h.grid(), Qt::Key_Down);  // rows 4.. are empty
        QCOMPARE(h.grid().currentIndex().row(), 3);
        QTest::keyClick(&h.grid(), Qt::Key_Tab);
        QCOMPARE(h.focused(), static_cast<QWidget*>(h.app->view()->descriptionBox()));
        QTest::keyClick(h.focused(), Qt::Key_Tab);  // the problems list under the grid
        QCOMPARE(h.focused()->objectName(), QStringLiteral("problemsList"));
        QTest::keyClick(h.focused(), Qt::Key_Tab);  // round again
        QCOMPARE(h.focused(), static_cast<QWidget*>(&h.treeView()));
        // Going back visits the same four stops in reverse: problems list, description, grid,
        // tree.
        QTest::keyClick(h.focused(), Qt::Key_Backtab);
        QCOMPARE(h.focused()->objectName(), QStringLiteral("problemsList"));
        QTest::keyClick(h.focused(), Qt::Key_Backtab);
        QCOMPARE(h.focused(), static_cast<QWidget*>(h.app->view()->descriptionBox()));
        QTest::keyClick(h.focused(), Qt::Key_Backtab);
        QCOMPARE(h.focused(), static_cast<QWidget*>(&h.grid()));
        QTest::keyClick(&h.grid(), Qt::Key_Backtab);
        QCOMPARE(h.focused(), static_cast<QWidget*>(&h.treeView()));
    }

    void deleteKeyDeletesAndUndoBringsItBack()
    {
        Harness h;
        h.fill();
        h.select(h.tree().findNode(0, 1));
        h.treeView().setFocus();
        const size_t shown = h.countShown();
        QTest::keyClick(&h.treeView(), Qt::Key_Delete);
        QCOMPARE(h.port(0).nodeCount, 1);
        // The two commands of node 1 go with it; the serial node is on another port and not
        // counted here.
        QCOMPARE(h.port(0).commandCount, 0);
        QCOMPARE(h.tree().selected(), h.tree().portRoot(0));  // the parent of what went
        QCOMPARE(h.countShown(), shown);                      // no question: it can be undone
        QCOMPARE(h.frame().statusBar()->currentMessage(),
                 QStringLiteral("已删除“节点-192.168.0.20-1”，按 Ctrl+Z 撤销"));
        // A single undo has to restore the node and both commands, as the deletion was one step.
        QTest::keyClick(&h.treeView(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(h.port(0).nodeCount, 2);
        QCOMPARE(h.port(0).commandCount, 2);

        h.select(h.tree().findCommand(0, 2));
        QTest::keyClick(&h.treeView(), Qt::Key_Delete);
        QCOMPARE(h.port(0).commandCount, 1);
        // A deleted command leaves the selection on its node, just as a deleted node leaves it on
        // the port's root.
        QCOMPARE(h.tree().selected(), h.tree().findNode(0, 1));
        h.select(h.tree().fieldbusRoot());
        // The key must do nothing on an item that cannot be deleted; both counts stay as the step
        // before left them.
        QTest::keyClick(&h.treeView(), Qt::Key_Delete);  // nothing to delete
        QCOMPARE(h.port(0).commandCount, 1);
        QCOMPARE(h.port(0).nodeCount, 2);
    }

    void copyAndPasteKeysSelectThePastedNode()
    {
        Harness h;
        h.fill();
        h.select(h.tree().findNode(0, 1));
        h.treeView().setFocus();
        QTest::keyClick(&h.treeView(), Qt::Key_C, Qt::ControlModifier);
        // Another node is selected before pasting, so the selection seen afterwards must come from
        // the paste and not from the copy.
        h.select(h.tree().findNode(0, 2));
        QTest::keyClick(&h.treeView(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(h.port(0).nodeCount, 3);
        QCOMPARE(h.tree().selected(), h.tree().findNode(0, 3));
        // The tree's own selection and the widget's current item are separate, and both must move
        // to the pasted node.
        QCOMPARE(h.treeView().currentItem(), h.treeView().widgetItem(h.tree().findNode(0, 3)));
        QCOMPARE(h.treeView().currentItem()->childCount(), 2);
    }

    void pickerTakesEnterAndHasOkAndCancel()
    {
        Harness h;
        h.fill();
        const ItemId node = h.tree().findNode(0, 2);
        h.select(node);
        bool ran = false;
        whenModal<CDIns>(
            [](CDIns& picker) {
                QCOMPARE(picker.okButton()->text(), QStringLiteral("确定"));
                QCOMPARE(picker.cancelButton()->text(), QStringLiteral("取消"));
                picker.list()->setFocus();
                picker.list()->setCurrentRow(2);  // "03 读保持寄存器"
                // Enter takes the current row and closes the picker in one go, where a double
                // click adds and leaves it open.
                QTest::keyClick(picker.list(), Qt::Key_Return);
                QVERIFY(!picker.isVisible());
            },
            &ran);
        h.action(cmd::AddCommand)->trigger();
        // Proves that the picker opened; without it a command added with no dialog would pass.
        QVERIFY(ran);
        QCOMPARE(h.port(0).commandCount, 3);
        QCOMPARE(h.port(0).commands[2].functionCode, std::string("3"));
        QCOMPARE(h.tree().selected(), h.tree().findCommand(0, 3));  // the new command
        // Keys typed next go to the new command's grid.
        QTRY_COMPARE(h.focused(), static_cast<QWidget*>(&h.grid()));

        // The selection has moved to the new command, where no command can be added, so the node
        // has to be selected again.
        h.select(node);
        ran = false;
        whenModal<CDIns>(
            [](CDIns& picker) {
                // A row is made current first, so Cancel has to drop a choice that is already
                // highlighted.
                picker.list()->setCurrentRow(0);
                picker.cancelButton()->click();
            },
            &ran);
        h.action(cmd::AddCommand)->trigger();
        QVERIFY(ran);
        QCOMPARE(h.port(0).commandCount, 3);
    }

    void everyDialogLeavesWithEscape()
    {
        Harness h;
        h.fill();
        // Adding a command needs a selected node; otherwise the first dialog would not open.
        h.select(h.tree().findNode(0, 1));
        const std::pair<int, const char*> commands[] = {
            {cmd::AddCommand, "CDIns"}, {cmd::ConflictCheck, "CDTest"}, {cmd::About, "CAboutDlg"}};
        for (const auto& [id, name] : commands) {
            bool ran = false;
            // The base class QDialog lets one check serve three dialogs, and the class name then
            // tells which one came up. `name` is captured with an initialiser because C++17 does
            // not allow a structured binding to be captured directly.
            whenModal<QDialog>(
                [name = name](QDialog& dialog) {
                    QCOMPARE(dialog.metaObject()->className(), (QByteArray("tk880::") + name).constData());
                    // The key goes to the focused child, as from a real keyboard, so Escape must
                    // also work when a list or button has the focus.
                    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
                    QTest::keyClick(target, Qt::Key_Escape);
                    QVERIFY(!dialog.isVisible());
                },
                &ran);
            h.action(id)->trigger();
            QVERIFY2(ran, name);
        }
        // Leaving the picker with Escape must not have added a command.
        QCOMPARE(h.port(0).commandCount, 2);
    }

    // --- The tree keeps its place.
    void treeKeepsItsPlaceAfterLayoutAddDeleteAndProtocolSwitch()
    {
        Harness h;
        h.fill();
        // The Ethernet root and its first node are opened and the serial root is left closed, so
        // the checks can tell a kept state from everything being collapsed or expanded.
        h.treeView().expandItem(h.treeView().widgetItem(h.tree().portRoot(0)));
        h.treeView().expandItem(h.treeView().widgetItem(h.tree().findNode(0, 1)));
        h.select(h.tree().findCommand(0, 2));

        h.app->prompter().setNextAnswer(true);
        h.action(cmd::AutoAddress)->trigger();
        // Shows that the new layout really ran; otherwise an unchanged tree would prove nothing.
        QCOMPARE(h.port(0).commands[0].mapAddress, std::string("2"));
        QCOMPARE(h.tree().selected(), h.tree().findCommand(0, 2));
        // The widget item is looked up afresh, since the layout may have replaced the items the
        // view held before.
        QCOMPARE(h.treeView().currentItem(), h.treeView().widgetItem(h.tree().findCommand(0, 2)));
        QVERIFY(h.treeView().widgetItem(h.tree().portRoot(0))->isExpanded());
        QVERIFY(h.treeView().widgetItem(h.tree().findNode(0, 1))->isExpanded());
        // Catches a rebuild that simply expands every item.
        QVERIFY(!h.treeView().widgetItem(h.tree().portRoot(1))->isExpanded());
        QCOMPARE(h.cell(1, 0), QStringLiteral("功能码"));
        QVERIFY(h.frame().statusBar()->currentMessage().contains(QStringLiteral("映射地址")));

        // A new node is selected; the expanded items stay expanded.
        h.select(h.tree().portRoot(0));
        h.action(cmd::AddNode)->trigger();
        // The port had two nodes, so the new one is number 3.
        QCOMPARE(h.tree().selected(), h.tree().findNode(0, 3));
        QCOMPARE(h.treeView().currentItem()->text(0), QStringLiteral("新节点"));
        QVERIFY(h.treeView().widgetItem(h.tree().findNode(0, 1))->isExpanded());

        // Deleting a command selects its node; the others keep their state.
        h.select(h.tree().findCommand(0, 1));
        h.action(cmd::DeleteCommand)->trigger();
        QCOMPARE(h.tree().selected(), h.tree().findNode(0, 1));
        // One of its two commands is left, so the node can still be open and must be.
        QVERIFY(h.treeView().widgetItem(h.tree().findNode(0, 1))->isExpanded());

        // Switching the serial port's root away and back leaves the Ethernet side as it was.
        h.select(h.tree().portRoot(0));
        h.clickCell(0);
        ChoiceBox* box = h.editors().choiceBox();
        QTRY_VERIFY(box->view()->isVisible());
        QAbstractItemView* list = box->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY(!box->isVisible());
        // Picking a protocol works on the root that is selected, and the selection has to stay
        // there afterwards.
        QCOMPARE(h.tree().selected(), h.tree().portRoot(0));
        QVERIFY(h.treeView().widgetItem(h.tree().portRoot(0))->isExpanded());
        QVERIFY(h.treeView().widgetItem(h.tree().findNode(0, 1))->isExpanded());
    }

    // --- The window tells the state.
    void splitterAndCaptionColumnMove()
    {
        Harness h;
        FormView& view = *h.app->view();
        QCOMPARE(view.treeWidth(), 230);
        QCOMPARE(h.treeView().width(), 230);
        QWidget* handle = view.splitterHandle();
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // The move is built by hand to state that the left button is held: a move has no button of
        // its own, and the held one is given separately.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(70, 0)),
                         QPointF(handle->mapToGlobal(start + QPoint(70, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(70, 0));
        // The drag of 70 pixels adds to the starting width: 230 and 70 make 300.
        QCOMPARE(view.treeWidth(), 300);
        QCOMPARE(h.treeView().width(), 300);
        QCOMPARE(h.grid().geometry().left(), 300);

        // The caption column's edge is dragged in the grid; a resize keeps the width given.
        const int edge = h.grid().columnWidth(0);
        QWidget* cells = h.grid().viewport();
        // The press lands on the border between the two columns, inside a row of cells, as the
        // drag starts in the grid itself and not in a header.
        QTest::mousePress(cells, Qt::LeftButton, {}, QPoint(edge, 5));
        QMouseEvent drag(QEvent::MouseMove, QPointF(edge - 100, 5),
                         QPointF(cells->mapToGlobal(QPoint(edge - 100, 5))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(cells, &drag);
        QTest::mouseRelease(cells, Qt::LeftButton, {}, QPoint(edge - 100, 5));
        QCOMPARE(h.grid().columnWidth(0), edge - 100);
        // Press and release over the cells must count as a drag and not as a click that opens an
        // editor.
        QVERIFY(!h.editors().editBox()->isVisible());
        h.frame().resize(900, 600);
        QApplication::processEvents();
        // A width set by hand wins over fitting the columns to the new window size.
        QCOMPARE(h.grid().columnWidth(0), edge - 100);
    }
};

QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
