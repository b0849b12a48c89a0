// The function-code picker on a configuration tree: double-clicks add commands under the selected
// node, and the tree stays equal to a rebuild from the store.

#include "../EditorFixtures.h"
#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "editor/ConfigEditor.h"
#include "editor/EditCommands.h"
#include "editor/ui/CDIns.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

using namespace tk880;

namespace {

// Builds a second tree from copies of the model and store alone. Comparing its dump with the live
// tree shows whether the editor's step-by-step updates have drifted from the stored data.
std::string rebuilt(const State& s)
{
    State copy;
    copy.model = s.model;
    copy.store() = s.store();
    ConfigTree tree;
    tree.rebuildAll(copy.model, copy.flags, copy.store());
    return test::dumpTree(tree);
}

// Sends the events to the viewport, because visualItemRect gives viewport coordinates. A failed
// QVERIFY returns from this helper only, so the calling test carries on with the failure recorded.
void doubleClick(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    QVERIFY(item);
    const QPoint at = list->visualItemRect(item).center();
    // An item view takes a double-click only on the item its press hit.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

class CDInsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsTheFourteenEntries()
    {
        CDIns picker;
        QCOMPARE(picker.windowTitle(), QStringLiteral("选择命令"));
        // The row is the function code minus one only up to code 8. The list then skips codes, so
        // row 12 is 15 and row 13 is 16.
        QCOMPARE(picker.list()->count(), 14);
        QCOMPARE(picker.list()->item(0)->text(), QStringLiteral("01 读线圈状态"));
        QCOMPARE(picker.list()->item(7)->text(), QStringLiteral("08 诊断"));
        QCOMPARE(picker.list()->item(13)->text(), QStringLiteral("16 预置多个寄存器"));
    }

    void doubleClicksAddCommandsUnderTheSelectedNode()
    {
        State state = test::freshState(ModelChoice::Kv610qt);
        test::putNode(state, 0, "1", "192.168.0.20");
        test::putNode(state, 0, "2", "192.168.0.21");
        ConfigEditor editor(state);
        editor.rebuildAll();
        test::ScriptedPrompter prompter{test::Unscripted::AnswerNo};
        EditCommands commands(editor, prompter);
        // The picker has no node argument; the commands go to whatever node is selected here, so
        // node 1 must stay without any.
        editor.selectItem(editor.tree().findNode(0, 2));

        CDIns picker(&commands);
        QSignalSpy chosen(&picker, &CDIns::functionCodeChosen);
        picker.show();
        // The list needs its final on-screen geometry before item positions are turned into mouse
        // clicks.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        doubleClick(picker.list(), 2);   // 03
        doubleClick(picker.list(), 7);   // 08: nothing
        doubleClick(picker.list(), 12);  // 15
        QVERIFY(picker.isVisible());     // stays open for the next one

        // Three double-clicks give two signals, because entry 08 emits none. The codes are sent
        // without the leading zero shown in the list.
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("3"));
        QCOMPARE(chosen.at(1).at(0).toString(), QStringLiteral("15"));
        const CONFIG& p = state.store().ports[0];
        QCOMPARE(p.commandCount, 2);
        QCOMPARE(p.commands[0].nodeNumber, 2);
        QCOMPARE(p.commands[1].functionCode, std::string("15"));
        QCOMPARE(test::dumpTree(editor.tree()), rebuilt(state));
        // The comparison above would also pass if both trees were wrong in the same way, so the
        // exact nesting and numbering are pinned as well.
        QCOMPARE(test::dumpTree(editor.tree()),
                 std::string("现场总线;以太网[节点-192.168.0.20-1(1);"
                             "节点-192.168.0.21-2(2)[读保持寄存器(1);写多个线圈(2)]]"));
        QVERIFY(state.flags.modified);

        QTest::keyClick(picker.list(), Qt::Key_Escape);
        QVERIFY(!picker.isVisible());
    }

    void nothingIsAddedWithoutANode()
    {
        State state = test::freshState(ModelChoice::Kv610qt);
        ConfigEditor editor(state);
        editor.rebuildAll();
        test::ScriptedPrompter prompter{test::Unscripted::AnswerNo};
        EditCommands commands(editor, prompter);
        // A port root is a valid selection but names no node, so the double-click must change
        // neither the command count nor the modified flag.
        editor.selectItem(editor.tree().portRoot(0));
        CDIns picker(&commands);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        doubleClick(picker.list(), 0);
        QCOMPARE(state.store().ports[0].commandCount, 0);
        QVERIFY(!state.flags.modified);
    }
};

QTEST_MAIN(CDInsTest)
#include "cdins_test.moc"
