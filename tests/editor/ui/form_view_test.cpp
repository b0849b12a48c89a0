// The form view mirrors the editor: tree items, grid cells and shading, the description box, and
// the layout on resize. Also the grid control's own operations and click event.

#include "editor/CellEditor.h"
#include "editor/CellRules.h"
#include "editor/ConfigEditor.h"
#include "editor/ui/ConfigTreeView.h"
#include "editor/ui/Contrast.h"
#include "editor/ui/DescriptionBox.h"
#include "editor/ui/FormView.h"
#include "editor/ui/GridControl.h"
#include "model/Prompter.h"
#include "model/State.h"
#include "model/StoreTexts.h"
#include "rules/ProblemCells.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace tk880;

namespace {

const QColor kGrey(0xC8, 0xC8, 0xC8);

// A KVS-600QT store with two nodes on port 0 (three commands) and one on the serial port.
void fill(State& state)
{
    // The model is chosen first because reset() lays out the store from it.
    state.model.apply(ModelChoice::Kvs600qt);
    state.store().reset(state.model, state.flags);
    for (int port : {0, 1}) {
        CONFIG& c = state.store().ports[port];
        const int nodes = port == 0 ? 2 : 1;
        for (int i = 0; i < nodes; ++i) {
            c.nodes[i] = defaultNodeEntry();
            // Names are written straight into the store, so the tree labels checked later are
            // exactly these texts.
            c.nodes[i].name = "节点-" + std::to_string(i + 1);
            c.nodes[i].address = std::to_string(i + 1);
        }
        c.nodeCount = nodes;
    }
    CONFIG& c = state.store().ports[0];
    // The commands alternate between nodes 1, 2 and 1, so the tree has to group them by node: node
    // 1 shows codes 3 and 1 although 16 lies between them in the store.
    for (const auto& [node, code] : {std::pair{1, "3"}, std::pair{2, "16"}, std::pair{1, "1"}}) {
        // commandCount is the index of the first free entry until it is raised, so the entry is
        // filled in before the increment. nodeNumber counts from 1, while the nodes array counts
        // from 0.
        c.commands[c.commandCount] = defaultCommandEntry();
        c.commands[c.commandCount].nodeNumber = node;
        c.commands[c.commandCount].functionCode = code;
        ++c.commandCount;
    }
}

// Lists the items depth first, collapsed ones included, with one dot per level: a command under a
// node under a port becomes "..text".
QStringList labels(const QTreeWidget& tree)
{
    QStringList out;
    // The iterator only accepts a non-const tree. Nothing is changed through it.
    QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree));
    for (; *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        out << QString(depth, QLatin1Char('.')) + (*it)->text(0);
    }
    return out;
}

// A dark colour scheme as desktops ship it: light text on dark window and base.
QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// The application's palette and font for one test, put back afterwards.
struct Look {
    QPalette palette = QApplication::palette();
    QFont font = QApplication::font();
    Look(const QPalette& p, int points)
    {
        QApplication::setPalette(p);
        QFont f = font;
        f.setPointSize(points);
        QApplication::setFont(f);
    }
    ~Look()
    {
        QApplication::setPalette(palette);
        restoreFont();
    }
    // The default font again, as a font of its own size: one with nothing set is not handed on
    // to widgets that already took another.
    void restoreFont() const
    {
        QFont f = font;
        f.setPointSizeF(font.pointSizeF());
        QApplication::setFont(f);
    }
};

// The contrast of every cell's text against its background, with the colours the grid hands its
// painter (a cell without its own colour is drawn with the palette's).
double worstCellContrast(const GridControl& grid)
{
    double worst = 21;
    for (int row = 0; row < grid.rows(); ++row)
        for (int column = 0; column < grid.columnCount(); ++column) {
            const QModelIndex index = grid.model()->index(row, column);
            const QVariant fore = index.data(Qt::ForegroundRole);
            const QVariant back = index.data(Qt::BackgroundRole);
            const QColor text =
                fore.isValid() ? fore.value<QBrush>().color() : grid.palette().color(QPalette::Text);
            const QColor base =
                back.isValid() ? back.value<QBrush>().color() : grid.palette().color(QPalette::Base);
            worst = std::min(worst, contrastRatio(text, base));
        }
    return worst;
}

// Answers every question with No and remembers what it was told.
class SilentPrompter : public Prompter {
public:
    void inform(const std::string& text, const std::string&, PromptIcon) override { told.push_back(text); }
    bool askYesNo(const std::string&, const std::string&, PromptIcon) override { return false; }
    bool askOkCancel(const std::string&, const std::string&, PromptIcon) override { return false; }
    std::vector<std::string> told;
};

// Whether the grid's painted cell carries `colour` down its left inside edge.
bool framedIn(GridControl& grid, int row, int column, const QColor& colour)
{
    const QImage image = grid.viewport()->grab().toImage();
    const QRect rect = grid.visualRect(grid.model()->index(row, column));
    int hits = 0;
    for (int y = rect.top() + 4; y < rect.bottom() - 4; ++y)
        for (int x = rect.left(); x <= rect.left() + 3; ++x)
            if (QColor(image.pixel(x * image.width() / grid.viewport()->width(),
                                   y * image.height() / grid.viewport()->height())) == colour) {
                ++hits;
                break;
            }
    return hits > 0 && hits >= rect.height() - 10;
}

}  // namespace

class FormViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void treeMirrorsRebuildsAndItemChanges();
    void clickingAnItemFillsTheGrid();
    void layoutFollowsTheSize();
    void gridControlOperations();
    void readableOnADarkScheme();
    void sizesFollowALargerFont();
    void refusedValuesAreMarked();
};

void FormViewTest::treeMirrorsRebuildsAndItemChanges()
{
    State state;
    fill(state);
    ConfigEditor editor(state);
    FormView view(editor);
    ConfigTreeView& tree = *view.treeView();
    QCOMPARE(tree.topLevelItemCount(), 0);

    editor.rebuildAll();
    QCOMPARE(labels(tree), (QStringList{"现场总线", "以太网", ".节点-1", "..读保持寄存器", "..读线圈状态",
                                        ".节点-2", "..预置多个寄存器", "串口", ".节点-1"}));
    QCOMPARE(tree.currentItem(), tree.topLevelItem(0));
    QVERIFY(!tree.topLevelItem(1)->isExpanded());

    // Item by item, as the node operations change the tree.
    ConfigTree& model = editor.tree();
    const ItemId added = model.insertChild(model.portRoot(0), 1, "新节点", 3);
    model.setLabel(model.findNode(0, 1), "节点-9");
    model.setExpanded(model.portRoot(0), true);
    QCOMPARE(labels(tree), (QStringList{"现场总线", "以太网", ".节点-9", "..读保持寄存器", "..读线圈状态",
                                        ".新节点", ".节点-2", "..预置多个寄存器", "串口", ".节点-1"}));
    QVERIFY(tree.topLevelItem(1)->isExpanded());
    model.removeItem(model.findNode(0, 2));
    model.removeItem(added);
    QCOMPARE(tree.topLevelItem(1)->childCount(), 1);
    QCOMPARE(tree.widgetItem(added), nullptr);

    // Expanding in the widget is remembered by the model.
    tree.topLevelItem(2)->setExpanded(true);
    QVERIFY(model.isExpanded(model.portRoot(1)));

    editor.rebuildRoots();
    QCOMPARE(labels(tree), (QStringList{"现场总线", "以太网", "串口"}));
}

void FormViewTest::clickingAnItemFillsTheGrid()
{
    State state;
    fill(state);
    state.store().ports[0][Slot::TcpMasterIpMode] = "DHCP";
    ConfigEditor editor(state);
    FormView view(editor);
    view.resize(1000, 540);
    view.show();
    editor.rebuildAll();
    ConfigTreeView& tree = *view.treeView();
    GridControl& grid = *view.propertyGrid();
    QCOMPARE(grid.textMatrix(0, 0), QStringLiteral("总线类型"));

    editor.grid().setDescription("说明文字");
    QCOMPARE(view.descriptionBox()->text(), QStringLiteral("说明文字"));

    QTreeWidgetItem* ethernet = tree.topLevelItem(1);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(ethernet).center());
    QCOMPARE(editor.tree().selected(), editor.tree().portRoot(0));
    QVERIFY(editor.enables().addNode);
    QCOMPARE(view.descriptionBox()->text(), QString());
    QCOMPARE(grid.textMatrix(0, 0), QStringLiteral("协议类型选择"));
    QCOMPARE(grid.textMatrix(0, 1), QStringLiteral("Modbus TCP主站"));
    QCOMPARE(grid.textMatrix(2, 0), QStringLiteral("IP地址"));
    QCOMPARE(grid.cellBackColor(2, 1), kGrey);
    QCOMPARE(grid.cellBackColor(1, 1), QColor(Qt::white));
    QCOMPARE(grid.textMatrix(13, 0), QString());
    QCOMPARE(grid.cellAlignment(2, 1), Qt::AlignLeft | Qt::AlignVCenter);

    // The next selection replaces every cell, shading included.
    ethernet->setExpanded(true);
    tree.setCurrentItem(ethernet->child(0)->child(0));
    QCOMPARE(grid.textMatrix(1, 0), QStringLiteral("功能码"));
    QCOMPARE(grid.textMatrix(12, 0), QString());
    QCOMPARE(grid.cellBackColor(2, 1), QColor(Qt::white));
    QCOMPARE(grid.cellBackColor(1, 1), kGrey);

    // A single cell rewritten by a commit.
    editor.grid().setCellText(2, 1, "100");
    editor.grid().setCellGrey(2, 1, true);
    QCOMPARE(grid.textMatrix(2, 1), QStringLiteral("100"));
    QCOMPARE(grid.cellBackColor(2, 1), kGrey);

    editor.grid().clear();
    for (int row : {0, 1, 2, 9})
        for (int column : {0, 1}) {
            QCOMPARE(grid.textMatrix(row, column), QString());
            QCOMPARE(grid.cellBackColor(row, column), QColor(Qt::white));
        }
}

void FormViewTest::layoutFollowsTheSize()
{
    State state;
    fill(state);
    ConfigEditor editor(state);
    FormView view(editor);
    view.resize(1000, 540);
    view.show();
    // The tree column is 230 wide, the captions 20 high and the description 130 high. The grid
    // gets the rest: 1000 - 230 = 770 by 540 - 20 - 130 = 390, split into two columns of 385.
    QCOMPARE(view.treeView()->geometry(), QRect(0, 20, 230, 520));
    QCOMPARE(view.deviceCaption()->geometry(), QRect(0, 0, 230, 20));
    QCOMPARE(view.deviceCaption()->text(), QStringLiteral("设备"));
    QCOMPARE(view.configCaption()->geometry(), QRect(230, 0, 770, 20));
    QCOMPARE(view.configCaption()->text(), QStringLiteral("配置"));
    QCOMPARE(view.propertyGrid()->geometry(), QRect(230, 20, 770, 390));
    QCOMPARE(view.descriptionBox()->geometry(), QRect(230, 410, 770, 130));
    QCOMPARE(view.propertyGrid()->colWidth(0), 385);
    QCOMPARE(view.propertyGrid()->rowHeightAt(39), 20);
    QCOMPARE(view.propertyGrid()->rows(), 40);
    // Both columns fit the viewport, so making a value cell current never scrolls the captions
    // away (and an editor placed over the cell stays over it).
    GridControl* grid = view.propertyGrid();
    QVERIFY(grid->colWidth(0) + grid->colWidth(1) <= grid->viewport()->width());
    grid->setCurrentCell(3, 1);
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);

    view.resize(800, 400);
    // The same sums for 800 by 400: 570 by 250, with columns of 285.
    QCOMPARE(view.propertyGrid()->geometry(), QRect(230, 20, 570, 250));
    QCOMPARE(view.descriptionBox()->geometry(), QRect(230, 270, 570, 130));
    QCOMPARE(view.propertyGrid()->colWidth(0), 285);

    // Too narrow: the children move, the column widths and row heights stay.
    view.propertyGrid()->setRowHeightAt(5, 33);
    // 200 is less than the 230 of the tree, so no width is left for the grid. The columns keep the
    // 285 of the last usable size, and the odd height 33 proves that rows are not reset either.
    view.resize(200, 300);
    QCOMPARE(view.treeView()->geometry(), QRect(0, 20, 230, 280));
    QCOMPARE(view.propertyGrid()->colWidth(0), 285);
    QCOMPARE(view.propertyGrid()->rowHeightAt(5), 33);
}

void FormViewTest::gridControlOperations()
{
    GridControl grid(40, 2);
    grid.resize(400, 300);
    grid.show();
    // Two columns of 150 fit into the width of 400, so the cell clicked later is visible without
    // scrolling.
    grid.setColWidth(0, 150);
    grid.setColWidth(1, 150);
    QCOMPARE(grid.rows(), 40);
    grid.setRows(3);
    QCOMPARE(grid.rows(), 3);
    grid.setRows(40);

    // setRow() and setCol() choose the cell that setText() and the setCell calls act on.
    // textMatrix() and setTextMatrix() name their cell directly instead.
    grid.setRow(4);
    grid.setCol(1);
    grid.setText(QStringLiteral("值"));
    grid.setCellBackColor(kGrey);
    grid.setCellAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(grid.textMatrix(4, 1), QStringLiteral("值"));
    QCOMPARE(grid.cellBackColor(4, 1), kGrey);
    QCOMPARE(grid.cellAlignment(4, 1), Qt::AlignRight | Qt::AlignVCenter);
    grid.setTextMatrix(39, 0, QStringLiteral("末行"));
    QCOMPARE(grid.textMatrix(39, 0), QStringLiteral("末行"));
    QCOMPARE(grid.textMatrix(40, 0), QString());  // outside the grid
    grid.setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    // Row 7 was never touched on its own, so this shows that the column setting reaches its cells.
    QCOMPARE(grid.cellAlignment(7, 0), Qt::AlignLeft | Qt::AlignVCenter);
    // Positions are compared as differences, which leaves out any offset of the first column or
    // row.
    QCOMPARE(grid.colPos(1) - grid.colPos(0), 150);
    QCOMPARE(grid.rowPos(3) - grid.rowPos(2), grid.rowHeightAt(2));

    grid.clearCells();
    // Clearing takes back text, colour and alignment together. The cell had been right-aligned and
    // returns to left.
    QCOMPARE(grid.textMatrix(4, 1), QString());
    QCOMPARE(grid.cellBackColor(4, 1), QColor(Qt::white));
    QCOMPARE(grid.cellAlignment(4, 1), Qt::AlignLeft | Qt::AlignVCenter);

    // A click makes the clicked cell the selected one before the event is reported.
    QSignalSpy clicked(&grid, &GridControl::gridClicked);
    QSignalSpy down(&grid, &GridControl::gridMouseDown);
    // -1 is no cell, so the handler must have run for the values to match. They are copied inside
    // it because reading them after the click would not show the order.
    int rowAtClick = -1;
    int colAtClick = -1;
    connect(&grid, &GridControl::gridClicked, this, [&] {
        rowAtClick = grid.selectedRow();
        colAtClick = grid.selectedCol();
    });
    // A few pixels inside cell (3, 1), in viewport coordinates, to stay clear of the grid lines.
    const QPoint cell(grid.columnViewportPosition(1) + 10, grid.rowViewportPosition(3) + 5);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(down.count(), 1);
    QCOMPARE(rowAtClick, 3);
    QCOMPARE(colAtClick, 1);
    QCOMPARE(grid.row(), 3);
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cell);
    QCOMPARE(clicked.count(), 1);  // only the left button clicks
    QCOMPARE(down.count(), 2);
    // The mouse-down signal carries the button first, so a listener can tell a right press that
    // brings no click event.
    QCOMPARE(down.last().at(0).value<Qt::MouseButton>(), Qt::RightButton);
}

// Grey and white cells keep dark text on a dark scheme, for every kind of item and after a
// commit repaints one cell; the description box draws the palette's text on the palette's base.
void FormViewTest::readableOnADarkScheme()
{
    const Look look(darkPalette(), 9);
    State state;
    fill(state);
    ConfigEditor editor(state);
    FormView view(editor);
    view.resize(1000, 540);
    view.show();
    editor.rebuildAll();
    ConfigTreeView& tree = *view.treeView();
    const GridControl& grid = *view.propertyGrid();
    QTreeWidgetItem* ethernet = tree.topLevelItem(1);
    for (QTreeWidgetItem* item :
         {tree.topLevelItem(0), ethernet, ethernet->child(0), ethernet->child(0)->child(0),
          tree.topLevelItem(2), tree.topLevelItem(2)->child(0)}) {
        tree.setCurrentItem(item);
        QVERIFY2(worstCellContrast(grid) >= kMinimumTextContrast, qPrintable(item->text(0)));
    }
    editor.grid().setCellGrey(2, 1, true);
    editor.grid().setCellGrey(3, 1, false);
    QVERIFY(worstCellContrast(grid) >= kMinimumTextContrast);
    // The Part's shading itself is unchanged.
    QCOMPARE(grid.cellBackColor(2, 1), kGrey);
    QCOMPARE(grid.cellBackColor(3, 1), QColor(Qt::white));

    // A scheme whose window text is light but whose base stays white.
    QPalette mixed = darkPalette();
    mixed.setColor(QPalette::Base, Qt::white);
    mixed.setColor(QPalette::Text, Qt::black);
    QApplication::setPalette(mixed);
    const DescriptionBox& box = *view.descriptionBox();
    QVERIFY(contrastRatio(box.palette().color(box.foregroundRole()),
                          box.palette().color(box.backgroundRole())) >= kMinimumTextContrast);
}

// At 14 points rows, captions, the description box and the tree grow with the text; at the
// default font they are the fixed sizes (layoutFollowsTheSize).
void FormViewTest::sizesFollowALargerFont()
{
    const Look look(QApplication::palette(), 14);
    State state;
    fill(state);
    ConfigEditor editor(state);
    FormView view(editor);
    view.resize(1000, 600);
    view.show();
    editor.rebuildAll();
    const QFontMetrics fm(view.propertyGrid()->font());
    const int text = FormView::textHeight(view.propertyGrid()->font());
    QVERIFY(text >= fm.lineSpacing());
    for (int row = 0; row < view.propertyGrid()->rows(); ++row)
        QVERIFY(view.propertyGrid()->rowHeightAt(row) > text);
    QVERIFY(view.configCaption()->height() > text);
    QVERIFY(view.configCaption()->height() >= view.configCaption()->sizeHint().height());
    QVERIFY(view.deviceCaption()->height() >= view.deviceCaption()->sizeHint().height());
    QCOMPARE(view.propertyGrid()->geometry().top(), view.configCaption()->height());
    QVERIFY(view.descriptionBox()->height() >= 6 * text);
    QVERIFY(view.treeView()->width() > 230);
    QCOMPARE(view.treeView()->width(), view.metrics().treeWidth);
}

// A stored value a rule refuses is framed and named in its cell's tooltip; a commit that fixes it,
// and the undo and redo of that commit, move the mark with the value. On a dark scheme the frame
// keeps its contrast on white and grey cells alike.
void FormViewTest::refusedValuesAreMarked()
{
    const Look look(darkPalette(), 9);
    State state;
    fill(state);
    // Otherwise sound: servers set, no status mapping.
    for (int port : {0, 1})
        for (int i = 0; i < state.store().ports[port].nodesInUse(); ++i) {
            state.store().ports[port].nodes[i].serverIp = "10.0.0.1";
            state.store().ports[port].nodes[i].statusEnabled = std::string(text::kOff);
        }
    state.store().ports[0].nodes[0].address = "300";  // from a file: the grid would refuse it
    ConfigEditor editor(state);
    SilentPrompter prompter;
    CellEditor cells(editor, prompter);
    FormView view(editor);
    view.setProblemQuery(&problemCells);
    view.resize(1000, 540);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    editor.rebuildAll();
    GridControl& grid = *view.propertyGrid();

    const int row = nodeRowLayout(CellTarget{ItemKind::Node, 0, 1, false}).address;
    editor.selectItem(editor.tree().findNode(0, 1));
    QCOMPARE(grid.textMatrix(row, 1), QStringLiteral("300"));
    QVERIFY2(grid.cellProblem(row, 1).contains(QStringLiteral("必须为1～255")),
             qPrintable(grid.cellProblem(row, 1)));
    QCOMPARE(grid.item(row, 1)->toolTip(), grid.cellProblem(row, 1));
    for (int r = 0; r < kGridRows; ++r) {
        QVERIFY(grid.cellProblem(r, 0).isEmpty());
        QVERIFY2(grid.cellProblem(r, 1).isEmpty() == (r != row),
                 qPrintable(QString::number(r) + grid.cellProblem(r, 1)));
    }
    const QColor mark = grid.problemMarkColour(row, 1);
    QVERIFY(mark.red() > 2 * std::max(mark.green(), mark.blue()));
    QVERIFY(framedIn(grid, row, 1, mark));
    QVERIFY(!framedIn(grid, row + 1, 1, mark));
    // The valid cells keep the plain look: white, with the text colour made for white.
    QCOMPARE(grid.cellBackColor(row + 1, 1), QColor(Qt::white));
    QVERIFY(worstCellContrast(grid) >= kMinimumTextContrast);

    // The frame's colour against each background a value cell has.
    for (const QColor& background : {QColor(Qt::white), kGrey}) {
        grid.setCellBackColorAt(row, 1, background);
        QVERIFY2(contrastRatio(grid.problemMarkColour(row, 1), background) >= kMinimumTextContrast,
                 qPrintable(background.name()));
    }
    grid.setCellBackColorAt(row, 1, Qt::white);

    // Another node's grid holds no mark; back to the refused one, it is there again.
    editor.selectItem(editor.tree().findNode(0, 2));
    for (int r = 0; r < kGridRows; ++r)
        QVERIFY(grid.cellProblem(r, 1).isEmpty());
    editor.selectItem(editor.tree().findNode(0, 1));
    QVERIFY(!grid.cellProblem(row, 1).isEmpty());

    QCOMPARE(cells.click(row, 1), CellEditorKind::Edit);
    cells.setEditText("7");
    cells.editFocusLost();
    QCOMPARE(state.store().ports[0].nodes[0].address, std::string("7"));
    QVERIFY(grid.cellProblem(row, 1).isEmpty());
    QVERIFY(!framedIn(grid, row, 1, mark));

    QVERIFY(editor.undo());
    QCOMPARE(grid.textMatrix(row, 1), QStringLiteral("300"));
    QVERIFY(!grid.cellProblem(row, 1).isEmpty());
    QVERIFY(editor.redo());
    QCOMPARE(grid.textMatrix(row, 1), QStringLiteral("7"));
    QVERIFY(grid.cellProblem(row, 1).isEmpty());
    QVERIFY(prompter.told.empty());
}

QTEST_MAIN(FormViewTest)
#include "form_view_test.moc"
