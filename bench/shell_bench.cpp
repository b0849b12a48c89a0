// Widget benchmarks of the form view on a maximal configuration (four subnets, each with 36 nodes
// and 128 commands), each beside a bare-widget baseline doing the same amount of work:
//   gridFill     selecting a tree item fills the property grid   vs  filling 40 rows of a QTableWidget
//   treeRebuild  rebuilding the whole tree                       vs  inserting as many QTreeWidget items
//   treeRebuildKeepingPlace  rebuilding as after the automatic layout, keeping the expansion and
//                the selection, on the tree of treeRebuild (collapsed, first root selected)  vs  treeRebuild
//   treeRebuildKeepingExpanded  the same with every item expanded and the last command selected
//                vs  treeRebuildExpandedBaseline: inserting as many QTreeWidget items expanded
// Run: shell_bench (QT_QPA_PLATFORM=offscreen for no display); compare each pair's msecs per iteration.

#include "editor/ConfigEditor.h"
#include "editor/ui/ConfigTreeView.h"
#include "editor/ui/FormView.h"
#include "model/State.h"
#include "rules/ProblemCells.h"

#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace tk880;

namespace {

constexpr int kNodes = kNodeLimit;

void fillMaximal(State& state)
{
    state.model.deviceType = 2;
    state.store().reset(state.model, state.flags);
    for (CONFIG& port : state.store().ports) {
        port[Slot::Protocol] = "Modbus主站";
        for (int i = 0; i < kNodes; ++i) {
            port.nodes[i] = defaultNodeEntry();
            port.nodes[i].address = std::to_string(i + 1);
            port.nodes[i].name = "节点-" + std::to_string(i + 1);
        }
        port.nodeCount = kNodes;
        static const char* const kCodes[] = {"1", "2", "3", "4", "5", "6", "15", "16"};
        for (int j = 0; j < kMaxCommands; ++j) {
            port.commands[j] = defaultCommandEntry();
            port.commands[j].nodeNumber = j % kNodes + 1;
            port.commands[j].functionCode = kCodes[j % 8];
            port.commands[j].mapAddress = "1A";
        }
        port.commandCount = kMaxCommands;
    }
}

}  // namespace

class ShellBench : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gridFill();
    void gridFillBaseline();
    void treeRebuild();
    void treeRebuildBaseline();
    void treeRebuildKeepingPlace();
    void treeRebuildKeepingExpanded();
    void treeRebuildExpandedBaseline();
};

void ShellBench::gridFill()
{
    State state;
    fillMaximal(state);
    ConfigEditor editor(state);
    FormView view(editor);
    view.setProblemQuery(&problemCells);  // as the program shows it
    view.resize(1000, 540);
    view.show();
    editor.rebuildAll();
    ConfigTreeView& tree = *view.treeView();
    // Alternate between a port (13 rows) and a command (10 rows) so every selection changes cells.
    QTreeWidgetItem* items[] = {tree.widgetItem(editor.tree().portRoot(3)),
                                tree.widgetItem(editor.tree().findCommand(3, 128))};
    int next = 0;
    QBENCHMARK
    {
        tree.setCurrentItem(items[next]);
        next ^= 1;
    }
    QVERIFY(state.flags.selectionValid);
}

void ShellBench::gridFillBaseline()
{
    QTableWidget table(40, 2);
    table.resize(770, 390);
    table.show();
    const QString texts[] = {QStringLiteral("协议类型选择"), QStringLiteral("Modbus主站")};
    QBENCHMARK
    {
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 2; ++column)
                table.setItem(row, column, new QTableWidgetItem(texts[column]));
    }
}

void ShellBench::treeRebuild()
{
    State state;
    fillMaximal(state);
    ConfigEditor editor(state);
    FormView view(editor);
    view.setProblemQuery(&problemCells);  // as the program shows it
    view.resize(1000, 540);
    view.show();
    QBENCHMARK
    {
        editor.rebuildAll();
    }
    QCOMPARE(static_cast<int>(editor.tree().itemCount()), 4 + 4 * kNodes + 4 * kMaxCommands);
}

void ShellBench::treeRebuildBaseline()
{
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    tree.resize(230, 520);
    tree.show();
    QBENCHMARK
    {
        tree.clear();
        for (int port = 0; port < 4; ++port) {
            auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("子网%1").arg(port + 1)});
            QTreeWidgetItem* nodes[kNodes];
            for (int i = 0; i < kNodes; ++i)
                nodes[i] = new QTreeWidgetItem(root, QStringList{QStringLiteral("节点-%1").arg(i + 1)});
            for (int j = 0; j < kMaxCommands; ++j)
                new QTreeWidgetItem(nodes[j % kNodes], QStringList{QStringLiteral("读保持寄存器")});
        }
        tree.setCurrentItem(tree.topLevelItem(0));
    }
    QCOMPARE(tree.topLevelItemCount(), 4);
}

void ShellBench::treeRebuildKeepingPlace()
{
    State state;
    fillMaximal(state);
    ConfigEditor editor(state);
    FormView view(editor);
    view.setProblemQuery(&problemCells);  // as the program shows it
    view.resize(1000, 540);
    view.show();
    editor.rebuildAll();
    QBENCHMARK
    {
        editor.rebuildAllKeepingPlace();
    }
    QCOMPARE(editor.tree().selected(), editor.tree().firstRoot());
}

void ShellBench::treeRebuildKeepingExpanded()
{
    State state;
    fillMaximal(state);
    ConfigEditor editor(state);
    FormView view(editor);
    view.setProblemQuery(&problemCells);  // as the program shows it
    view.resize(1000, 540);
    view.show();
    editor.rebuildAll();
    view.treeView()->expandAll();
    editor.selectItem(editor.tree().findCommand(3, kMaxCommands));
    QBENCHMARK
    {
        editor.rebuildAllKeepingPlace();
    }
    const ItemId selected = editor.tree().selected();
    QCOMPARE(editor.tree().identify(selected).number, kMaxCommands);
    QVERIFY(view.treeView()->widgetItem(editor.tree().parent(selected))->isExpanded());
}

void ShellBench::treeRebuildExpandedBaseline()
{
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    tree.resize(230, 520);
    tree.show();
    QTreeWidgetItem* last = nullptr;
    QBENCHMARK
    {
        tree.clear();
        for (int port = 0; port < 4; ++port) {
            auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("子网%1").arg(port + 1)});
            QTreeWidgetItem* nodes[kNodes];
            for (int i = 0; i < kNodes; ++i)
                nodes[i] = new QTreeWidgetItem(root, QStringList{QStringLiteral("节点-%1").arg(i + 1)});
            for (int j = 0; j < kMaxCommands; ++j)
                last = new QTreeWidgetItem(nodes[j % kNodes], QStringList{QStringLiteral("读保持寄存器")});
            root->setExpanded(true);
            for (QTreeWidgetItem* node : nodes)
                node->setExpanded(true);
        }
        tree.setCurrentItem(last);
    }
    QVERIFY(last && last->parent()->isExpanded());
}

QTEST_MAIN(ShellBench)
#include "shell_bench.moc"
