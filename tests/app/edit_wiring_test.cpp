// The edit commands in the running main window: the tree's right click and context menu, the
// function-code picker, copy and paste, the conflict check and the automatic addresses, with
// every question answered by the prompter's script.

#include "AppHarness.h"

#include "app/CHalyardApp.h"
#include "app/CHalyardView.h"
#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "app/EditWiring.h"

#include "editor/ConfigEditor.h"
#include "editor/EditCommands.h"
#include "editor/ui/CDIns.h"
#include "editor/ui/CDTest.h"
#include "editor/ui/ConfigTreeView.h"
#include "editor/ui/GridControl.h"
#include "editor/ui/InPlaceEditors.h"
#include "editor/ui/MemoryMapModel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tk880;

namespace {

// Runs the whole application with one fixed model; the tests act on its real widgets and read the
// results from the store, the tree and the view.
struct Harness : test::AppHarness {
    Harness() { start(ModelChoice::Kvs600qt); }

    ConfigTreeView& treeView() const { return *app->view()->treeView(); }
    const ConfigTree& tree() const { return editor().tree(); }

    // Two Ethernet nodes, the first with two commands, shown in the tree.
    void fill()
    {
        // The entries are written straight into the store, past the edit commands, so filling
        // leaves no undo step behind.
        CONFIG& port = state().store().ports[0];
        for (int i = 0; i < 2; ++i) {
            port.nodes[i] = defaultNodeEntry();
            port.nodes[i].address = std::to_string(i + 1);
            port.nodes[i].serverIp = "192.168.0.20";
            port.nodes[i].name = "节点-192.168.0.20-" + port.nodes[i].address;
            // Both nodes get bit 3 of byte 0 on purpose: this is the clash the conflict check has
            // to find.
            port.nodes[i].statusAddress = "0";
            port.nodes[i].statusBit = "3";
        }
        port.nodeCount = 2;
        for (int j = 0; j < 2; ++j) {
            port.commands[j] = defaultCommandEntry();
            port.commands[j].functionCode = j == 0 ? "3" : "1";
            port.commands[j].dataCount = "2";
            port.commands[j].mapAddress = "10";
            port.commands[j].nodeAddress = "1";
            port.commands[j].nodeIp = "192.168.0.20";
            // Node numbers count from 1 while the arrays count from 0, so both commands belong to
            // nodes[0] and the second node starts without any.
            port.commands[j].nodeNumber = 1;
        }
        port.commandCount = 2;
        // The editor has not seen the direct writes; the tree must be built again before findNode
        // and widgetItem can find the new items.
        editor().rebuildAll();
    }

    // A right click over the item's row, as the platform reports it.
    void rightClick(ItemId id) const
    {
        QTreeWidgetItem* item = treeView().widgetItem(id);
        // A failed check leaves just this helper. The calling test is marked failed but runs on.
        QVERIFY(item);
        // Scrolling also opens collapsed parents. A hidden row has an empty rectangle, and the
        // event would then miss the item.
        treeView().scrollToItem(item);
        const QPoint pos = treeView().visualItemRect(item).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, treeView().viewport()->mapToGlobal(pos));
        // sendEvent returns after the handlers have run, so selection and menu can be checked at
        // once.
        QApplication::sendEvent(treeView().viewport(), &event);
    }

    // "110101": enables of the six context-menu entries.
    QString contextPattern() const
    {
        QString s;
        for (QAction* a : frame().contextMenu()->actions())
            s += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

// Runs `inside` once the modal dialog of type T is up, then closes it.
template <typename T> void whenModal(std::function<void(T&)> inside)
{
    // Must be called before the action that opens the dialog, since that action blocks until the
    // dialog closes. The timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [inside] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        inside(*dialog);
        // Ends the dialog's loop so the blocked action can return. It also runs after a failed
        // check in `inside`, because such a check only leaves that function.
        dialog->reject();
    });
}

}  // namespace

// Each slot makes and fills its own Harness, so none works on the nodes or undo history of
// another.
class EditWiringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rightClickSelectsAndSetsTheMenu()
    {
        Harness h;
        h.fill();
        struct Case {
            ItemId item;
            bool opens;
            const char* pattern;
        };
        // The pattern is checked even where the menu stays closed: the enables must follow the
        // selection, not the opening. Positions count from 1, so findCommand(0, 2) is commands[1].
        const Case cases[] = {
            {h.tree().portRoot(0), true, "100000"},
            {h.tree().findNode(0, 1), true, "111010"},
            {h.tree().findCommand(0, 2), true, "000100"},
            {h.tree().fieldbusRoot(), false, "000000"},
        };
        for (const Case& c : cases) {
            // A menu still open from the round before would make the visibility check pass by
            // mistake.
            h.frame().contextMenu()->hide();
            h.rightClick(c.item);
            QCOMPARE(h.tree().selected(), c.item);
            QCOMPARE(h.frame().contextMenu()->isVisible(), c.opens);
            QCOMPARE(h.contextPattern(), QString::fromLatin1(c.pattern));
        }
        h.frame().contextMenu()->hide();
        // On a Modbus TCP slave port only the "以太网" root opens the menu, all greyed.
        h.state().store().ports[0][Slot::Protocol] = "Modbus TCP从站";
        h.rightClick(h.tree().portRoot(0));
        QVERIFY(h.frame().contextMenu()->isVisible());
        QCOMPARE(h.contextPattern(), QStringLiteral("000000"));
        h.frame().contextMenu()->hide();
        h.rightClick(h.tree().findNode(0, 1));
        QVERIFY(!h.frame().contextMenu()->isVisible());
    }

    void pickerAddsCommandsAndTheTreeFollows()
    {
        Harness h;
        h.fill();
        // The right click is here to select node 2, which the added commands will belong to; the
        // menu itself is not used.
        h.rightClick(h.tree().findNode(0, 2));
        h.frame().contextMenu()->hide();
        whenModal<CDIns>([](CDIns& picker) {
            QCOMPARE(picker.windowTitle(), QStringLiteral("选择命令"));
            // Both rows are picked in one dialog, so a double click must add its command and leave
            // the picker open. Closing it with reject afterwards does not take the commands back.
            for (int row : {12, 3}) {  // "15 写多个线圈", then "04 读输入寄存器"
                QListWidgetItem* item = picker.list()->item(row);
                const QPoint at = picker.list()->visualItemRect(item).center();
                // A press and release first make the row current, as the first half of a real
                // double click does.
                QTest::mousePress(picker.list()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseRelease(picker.list()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(picker.list()->viewport(), Qt::LeftButton, {}, at);
            }
        });
        h.action(cmd::ContextAddCommand)->trigger();
        const CONFIG& port = h.state().store().ports[0];
        QCOMPARE(port.commandCount, 4);
        QCOMPARE(port.commands[2].functionCode, std::string("15"));
        QCOMPARE(port.commands[3].functionCode, std::string("4"));
        // New commands go to the end of the port's array, behind the two of node 1; the node
        // number alone ties them to node 2.
        QCOMPARE(port.commands[3].nodeNumber, 2);
        QTreeWidgetItem* node = h.treeView().widgetItem(h.tree().findNode(0, 2));
        QCOMPARE(node->childCount(), 2);
        QCOMPARE(node->child(0)->text(0), QStringLiteral("写多个线圈"));
        QCOMPARE(node->child(1)->text(0), QStringLiteral("读输入寄存器"));
        // The test never opened this node, so adding the commands must have done it.
        QVERIFY(node->isExpanded());
        QVERIFY(h.state().flags.modified);

        // Deleting node 1 from the Edit menu renumbers what is left, in the widget too.
        h.treeView().setCurrentItem(h.treeView().widgetItem(h.tree().findNode(0, 1)));
        h.action(cmd::DeleteNode)->trigger();
        QCOMPARE(h.treeView().topLevelItem(1)->childCount(), 1);
        // Node 1 takes its two commands along: 4 less 2 leaves the two that were picked.
        QCOMPARE(h.state().store().ports[0].commandCount, 2);
        QCOMPARE(h.tree().data(h.tree().findCommand(0, 2)), 2);
        // The number moves from 2 to 1, but the label comes from the stored name and keeps the old
        // address 2.
        QCOMPARE(h.tree().label(h.tree().findNode(0, 1)), std::string("节点-192.168.0.20-2"));
    }

    void copyPasteAndTheFirstViewUpdate()
    {
        Harness h;
        h.fill();
        h.rightClick(h.tree().findNode(0, 1));
        h.action(cmd::ContextCopyNode)->trigger();
        h.rightClick(h.tree().findNode(0, 2));
        // Compared with the pattern for a node before copying, the last digit has turned on: there
        // is now something to paste.
        QCOMPARE(h.contextPattern(), QStringLiteral("111011"));
        h.action(cmd::ContextPasteNode)->trigger();
        h.frame().contextMenu()->hide();
        QCOMPARE(h.state().store().ports[0].nodeCount, 3);
        QTreeWidgetItem* pasted = h.treeView().widgetItem(h.tree().findNode(0, 3));
        QVERIFY(pasted);
        // The pasted node gets the name of a new node, not that of its source, but brings copies
        // of both commands.
        QCOMPARE(pasted->text(0), QStringLiteral("新节点"));
        QCOMPARE(pasted->childCount(), 2);

        // A new document (its unsaved changes given up) forgets the copied node.
        h.app->prompter().setNextAnswer(SaveAnswer::No);
        // onFileNew asks twice here, first about the unsaved paste and then for the model, so both
        // answers are laid out beforehand.
        h.app->prompter().setNextModel(ModelChoice::Kvs600qt);
        QVERIFY(h.app->onFileNew());
        QVERIFY(!h.frame().findChild<EditWiring*>()->commands().clipboard().valid);
    }

    void conflictCheckAndAutomaticAddresses()
    {
        Harness h;
        h.fill();
        whenModal<CDTest>([](CDTest& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("冲突检测"));
            const QVariant byte0 = dialog.inputModel()->index(0, 0).data(Qt::BackgroundRole);
            QCOMPARE(byte0.value<QColor>(), QColor(255, 0, 0));  // two status bits on bit 3
        });
        h.action(cmd::ConflictCheck)->trigger();
        // One flag says that the check has run, the other what it found, so a clean result can be
        // told from no check at all.
        QVERIFY(h.state().flags.conflictChecked);
        QVERIFY(h.state().flags.conflictPresent);

        // Cleared so that the check below proves the new addresses mark the document as modified.
        h.state().flags.modified = false;
        h.app->prompter().setNextAnswer(true);
        h.action(cmd::AutoAddress)->trigger();
        QVERIFY(h.state().flags.modified);
        QVERIFY(!h.state().flags.conflictPresent);
        // The status bits are laid out first, on bits 0 and 1 of byte 0; the first command then
        // moves from 10 to 2.
        QCOMPARE(h.state().store().ports[0].nodes[1].statusBit, std::string("1"));
        QCOMPARE(h.state().store().ports[0].commands[0].mapAddress, std::string("2"));
        QCOMPARE(h.tree().selected(), h.tree().firstRoot());

        whenModal<CDTest>([](CDTest& dialog) {
            // The status bits now lie on bits 0 and 1 of byte 0.
            QCOMPARE(dialog.inputModel()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
                     QColor(0, 255, 0));
        });
        h.action(cmd::ConflictCheck)->trigger();
        QVERIFY(!h.state().flags.conflictPresent);
    }

    void undoAndRedoInTheEditMenu()
    {
        Harness h;
        h.fill();
        QAction* undo = h.action(cmd::EditUndo);
        QAction* redo = h.action(cmd::EditRedo);
        // Nothing to undo although nodes exist, as fill() went past the history.
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QCOMPARE(redo->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")),
                                                         QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));

        h.editor().selectItem(h.tree().findNode(0, 1));
        h.action(cmd::DeleteNode)->trigger();
        // The node and its two commands go in one step, so the single undo below has to bring all
        // three back.
        QCOMPARE(h.state().store().ports[0].commandCount, 0);
        QVERIFY(undo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("撤销(&U) 删除节点\tCtrl+Z"));
        undo->trigger();
        QCOMPARE(h.state().store().ports[0].commandCount, 2);
        const ItemId node = h.tree().findNode(0, 1);
        QCOMPARE(h.tree().selected(), node);
        QCOMPARE(h.tree().children(node).size(), size_t(2));
        QVERIFY(h.treeView().widgetItem(h.tree().children(node)[1]));  // the view shows them again
        QVERIFY(!h.state().flags.modified);                            // as opened
        QVERIFY(!undo->isEnabled());
        QCOMPARE(redo->text(), QStringLiteral("重做(&R) 删除节点\tCtrl+Y"));

        // While an in-place editor is open neither moves; leaving it makes the step.
        h.editor().selectItem(h.tree().portRoot(0));
        GridControl* grid = h.app->view()->propertyGrid();
        // Row 9 of the Ethernet root holds the response timeout, 1000 by default, in its value
        // column 1.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(9, 1)).center());
        auto* box = h.app->view()->findChild<EditBox*>();
        QVERIFY(box && box->isVisible());
        // The undo above left something to redo, so it is the open box that disables this; a step
        // now could change the value being edited.
        QVERIFY(!redo->isEnabled());
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("2000"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());  // a new step ends what could be redone
        QVERIFY(undo->text().startsWith(QStringLiteral("撤销(&U) 修改“")));
        undo->trigger();
        QCOMPARE(h.state().store().ports[0][Slot::TcpMasterResponseTimeout], std::string("1000"));
        // The grid has to be refreshed along with the store, or it would still show 2000.
        QCOMPARE(grid->textMatrix(9, 1), QStringLiteral("1000"));
    }
};

QTEST_MAIN(EditWiringTest)
#include "edit_wiring_test.moc"
