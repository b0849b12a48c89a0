// The tree's context menu: which entries are enabled for each kind of item, and that its
// entries run the edit commands.

#include "../EditorFixtures.h"
#include "../OpsTestSupport.h"

#include "editor/ConfigEditor.h"
#include "editor/EditCommands.h"
#include "editor/ui/TreeContextMenu.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

#include <memory>

using namespace tk880;

namespace {

// "110100": enabled flags of the six entries in menu order.
QString enabledPattern(const QMenu& menu)
{
    // One digit per action in menu order, so digit n belongs to caption n of the list compared in
    // entriesAndEnables().
    QString s;
    for (QAction* a : menu.actions())
        s += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

}  // namespace

class TreeContextMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<State> state_;
    std::unique_ptr<ConfigEditor> editor_;
    opstest::ScriptPrompter prompter_;
    std::unique_ptr<EditCommands> commands_;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no selection, flag or
    // copied node carries over.
    void init()
    {
        state_ = std::make_unique<State>(opstest::freshState(ModelChoice::Kvs600qt));
        opstest::putNode(*state_, 0, "1", "192.168.0.20");
        opstest::putCommand(*state_, 0, 1, "3", "2");
        // An address of -1 stands for a node that has not been given one yet. The "new node" row
        // shows that such a node cannot be copied.
        opstest::putNode(*state_, 0, "-1");
        editor_ = std::make_unique<ConfigEditor>(*state_);
        editor_->rebuildAll();
        commands_ = std::make_unique<EditCommands>(*editor_, prompter_);
    }

    void entriesAndEnables_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("pattern");
        // The digits stand for add node, delete node, add command, delete command, copy node and
        // paste node. Paste is 0 in all rows because nothing has been copied yet.
        QTest::newRow("ethernet root") << "root" << true << "100000";
        QTest::newRow("node with address") << "node1" << true << "111010";
        QTest::newRow("new node") << "node2" << true << "111000";
        QTest::newRow("command") << "command" << true << "000100";
        QTest::newRow("fieldbus") << "fieldbus" << false << "";
    }

    void entriesAndEnables()
    {
        QFETCH(QString, item);
        QFETCH(bool, opens);
        QFETCH(QString, pattern);
        const ConfigTree& tree = editor_->tree();
        const ItemId id = item == "root"    ? tree.portRoot(0)
                          : item == "node1" ? tree.findNode(0, 1)
                          : item == "node2" ? tree.findNode(0, 2)
                          : item == "command" ? tree.findCommand(0, 1)
                                              : tree.fieldbusRoot();
        const ContextMenuState state = commands_->contextMenu(id);
        QCOMPARE(tree.selected(), id);  // the right click selects first
        QCOMPARE(state.open, opens);
        // The fieldbus root opens no menu, so there is no pattern to compare.
        if (!opens)
            return;
        // The menu is built without a parent, so the test has to delete it.
        std::unique_ptr<QMenu> menu(buildTreeContextMenu(state, nullptr));
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{"增加节点", "删除节点", "增加命令", "删除命令", "复制节点", "粘贴节点"}));
        QCOMPARE(enabledPattern(*menu), pattern);
        // The first and fourth digits must agree with the shared flags, so the menu cannot differ
        // from what those allow.
        QCOMPARE(state_->flags.canAddNode, pattern[0] == QLatin1Char('1'));
        QCOMPARE(state_->flags.canDeleteCommand, pattern[3] == QLatin1Char('1'));
    }

    void pasteIsEnabledAfterACopy()
    {
        const ConfigTree& tree = editor_->tree();
        // Called for its side effect: it selects node 1, which is the node the copy then takes.
        commands_->contextMenu(tree.findNode(0, 1));
        QVERIFY(runEditCommand(*commands_, editcmd::kMenuCopyNode, nullptr));
        const ContextMenuState state = commands_->contextMenu(tree.findNode(0, 2));
        std::unique_ptr<QMenu> menu(buildTreeContextMenu(state, nullptr));
        // On the node without an address, paste is now enabled while copy stays off.
        QCOMPARE(enabledPattern(*menu), QStringLiteral("111001"));
        QVERIFY(runEditCommand(*commands_, editcmd::kMenuPasteNode, nullptr));
        // The paste adds a third node and brings along a copy of node 1's only command, so the
        // commands go from one to two.
        QCOMPARE(state_->store().ports[0].nodeCount, 3);
        QCOMPARE(state_->store().ports[0].commandCount, 2);
        QCOMPARE(tree.children(tree.findNode(0, 3)).size(), size_t{1});
    }

    void editCommandsRunThroughTheSameEntryPoint()
    {
        const ConfigTree& tree = editor_->tree();
        editor_->selectItem(tree.findCommand(0, 1));
        QVERIFY(runEditCommand(*commands_, editcmd::kDeleteCommand, nullptr));
        QCOMPARE(state_->store().ports[0].commandCount, 0);
        editor_->selectItem(tree.findNode(0, 1));
        QVERIFY(runEditCommand(*commands_, editcmd::kMenuDeleteNode, nullptr));
        // The remaining node moves up to number 1 after the deletion.
        QCOMPARE(test::dumpTree(tree), std::string("现场总线;以太网[新节点(1)];串口"));
        QVERIFY(runEditCommand(*commands_, editcmd::kAddNode, nullptr));  // the root is selected now
        QCOMPARE(state_->store().ports[0].nodeCount, 2);
        // An unknown command id is reported as not handled.
        QVERIFY(!runEditCommand(*commands_, 12345, nullptr));
    }
};

QTEST_MAIN(TreeContextMenuTest)
#include "tree_context_menu_test.moc"
