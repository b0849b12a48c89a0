// The problems list under the grid and the list of differences, in the running main window.

#include "AppHarness.h"

#include "app/CommandTable.h"
#include "app/CompareWiring.h"
#include "app/FindingsList.h"

#include "editor/RowTables.h"
#include "editor/ui/GridControl.h"
#include "editor/ui/InPlaceEditors.h"
#include "model/ProjectFile.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace tk880;

namespace {

int commandRow(CommandField field)
{
    const std::vector<CommandRow>& rows = commandTable();
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].field == field)
            return static_cast<int>(r);
    return -1;
}

struct Harness : test::AppHarness {
    Harness() { start(ModelChoice::Kv610qt); }

    CompareWiring& wiring() const { return *frame().findChild<CompareWiring*>(); }
    QListWidget& problems() const { return *wiring().problems()->list(); }

    // One server with two read commands on separate bytes, as an opened file brings it.
    void fill()
    {
        CONFIG& port = state().store().ports[0];
        port.nodes[0] = defaultNodeEntry();
        port.nodes[0].address = "1";
        port.nodes[0].serverIp = "192.168.0.20";
        port.nodes[0].name = "节点-192.168.0.20-1";
        port.nodes[0].statusEnabled = "关闭";
        port.nodeCount = 1;
        for (int j = 0; j < 2; ++j) {
            port.commands[j] = defaultCommandEntry();
            port.commands[j].functionCode = "3";
            port.commands[j].registerStart = "0";
            port.commands[j].dataCount = "2";
            port.commands[j].mapAddress = j == 0 ? "0" : "10";
            port.commands[j].nodeAddress = "1";
            port.commands[j].nodeIp = "192.168.0.20";
            port.commands[j].nodeNumber = 1;
        }
        port.commandCount = 2;
        editor().rebuildAll();
        markUnmodified(state());
    }

    // Types `text` into the value cell of `row` of the selected item, as the user does.
    void type(int row, const QString& text) const
    {
        GridControl* grid = app->view()->propertyGrid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 1)).center());
        auto* box = app->view()->findChild<EditBox*>();
        QVERIFY(box && box->isVisible());
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
};

}  // namespace

class CompareWiringTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void problemsFollowEditsAndUndo()
    {
        Harness h;
        h.fill();
        QCOMPARE(h.problems().count(), 0);
        QCOMPARE(h.wiring().problemCount()->text(), QStringLiteral("问题: 0"));

        // The second command laid over the first: a conflict, listed as soon as the value is in.
        h.editor().selectItem(h.editor().tree().findCommand(0, 2));
        const int mapRow = commandRow(CommandField::MapAddress);
        h.type(mapRow, QStringLiteral("0"));
        QCOMPARE(h.state().store().ports[0].commands[1].mapAddress, std::string("0"));
        QVERIFY(h.problems().count() > 0);
        QCOMPARE(h.wiring().problemCount()->text(), QStringLiteral("问题: %1").arg(h.problems().count()));
        QVERIFY2(
            h.problems().item(0)->text().startsWith(QStringLiteral("以太网 / 节点-192.168.0.20-1 / 命令")),
            qPrintable(h.problems().item(0)->text()));

        // A click on an entry selects its item in the tree and its row in the grid.
        h.editor().selectItem(h.editor().tree().fieldbusRoot());
        const FindingsList::Entry& first = h.wiring().problems()->entries().front();
        QListWidgetItem* item = h.problems().item(0);
        QTest::mouseClick(h.problems().viewport(), Qt::LeftButton, {},
                          h.problems().visualItemRect(item).center());
        QCOMPARE(h.editor().tree().selected(), h.editor().findItem(first.place.item));
        QVERIFY(first.place.item.kind == ItemKind::Command);
        if (first.place.row >= 0)
            QCOMPARE(h.app->view()->propertyGrid()->currentRow(), first.place.row);

        // Undo takes the conflict back, and the list with it.
        h.action(cmd::EditUndo)->trigger();
        QCOMPARE(h.state().store().ports[0].commands[1].mapAddress, std::string("10"));
        QCOMPARE(h.problems().count(), 0);
        QCOMPARE(h.wiring().problemCount()->text(), QStringLiteral("问题: 0"));
        h.action(cmd::EditRedo)->trigger();
        QVERIFY(h.problems().count() > 0);
    }

    void compareFileListsTheDifferencesAndChangesNothing()
    {
        Harness h;
        h.fill();
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.chg"));
        {
            State s;
            s.restore(h.state().snapshot());
            s.store().ports[0].commands[1].mapAddress = "20";
            std::string error;
            QVERIFY(saveProjectFile(s, other.toStdString(), error));
        }
        const ConfigSnapshot before = h.state().snapshot();
        h.app->prompter().setNextPath(other);
        h.wiring().compareFileAction()->trigger();
        QListWidget& list = *h.wiring().differences()->list();
        QVERIFY(h.wiring().differences()->isVisible());
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.item(0)->text(), QStringLiteral("以太网 / 节点-192.168.0.20-1 / 命令2 03 读保持寄存器: "
                                                      "内存映射起始地址(十六进制) 10H → 20H"));
        QVERIFY(*h.state().storePtr == *before.storePtr);
        QVERIFY(!h.state().flags.modified);

        // A double click goes to the command and the mapping address row.
        h.editor().selectItem(h.editor().tree().fieldbusRoot());
        const QRect rect = list.visualItemRect(list.item(0));
        // A single click does not move the selection; the second click of a double click does.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(h.editor().tree().selected(), h.editor().tree().fieldbusRoot());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(h.editor().tree().selected(), h.editor().tree().findCommand(0, 2));
        QCOMPARE(h.app->view()->propertyGrid()->currentRow(), commandRow(CommandField::MapAddress));

        // A file holding the document: one inert line saying so.
        const QString same = dir.filePath(QStringLiteral("same.chg"));
        {
            State s;
            s.restore(h.state().snapshot());
            std::string error;
            QVERIFY(saveProjectFile(s, same.toStdString(), error));
        }
        h.app->prompter().setNextPath(same);
        h.wiring().compareFileAction()->trigger();
        QCOMPARE(list.count(), 1);
        QVERIFY(!list.item(0)->text().contains(QStringLiteral("→")));
    }
};

QTEST_MAIN(CompareWiringTest)
#include "compare_wiring_test.moc"
