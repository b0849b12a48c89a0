// The conflict dialog on small configurations: painted cells, row labels, toggling a row, the
// bit pop-up and the two flags it leaves for the downloads.

#include "support/ScriptedPrompter.h"
#include "support/StateBuilders.h"

#include "editor/ui/CDBitShow.h"
#include "editor/ui/CDTest.h"
#include "editor/ui/Contrast.h"
#include "editor/ui/MemoryMapModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QtTest>

#include <algorithm>

using namespace tk880;

namespace {

// The offset counts from the start of the grid's own area, 16 bytes to a row, so 0x4012 is offset
// 0x12 of the output model. A cell without a background gives an invalid colour, which the callers
// take as unclaimed.
QColor cellColour(const MemoryMapModel& model, int offset)
{
    const QVariant v = model.index(offset / 16, offset % 16).data(Qt::BackgroundRole);
    return v.isValid() ? v.value<QColor>() : QColor();
}

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);

// Every coloured cell of a grid as "offset:colour" in address order.
QStringList paintedCells(const MemoryMapModel& model)
{
    // Offsets are written in hex without padding and relative to the area, so a blue byte 0x4001
    // appears as "1:#0000ff" in the output list.
    QStringList cells;
    for (int a = 0; a < ConflictMap::kAreaBytes; ++a)
        if (const QColor c = cellColour(model, a); c.isValid())
            cells << QStringLiteral("%1:%2").arg(a, 0, 16).arg(c.name());
    return cells;
}

// visualRect() answers in viewport coordinates, so the mouse events have to be sent to
// view->viewport() and not to the view. The offsets used here lie in the first grid row, which is
// in view without scrolling.
QPoint cellCentre(QTableView* view, int offset)
{
    return view->visualRect(view->model()->index(offset / 16, offset % 16)).center();
}

}  // namespace

// QtTest runs each private slot as a test of its own. Each one builds its own State and keeps it
// alive longer than the dialog, which writes its two flags back into that State.
class CDTestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyConfiguration()
    {
        State state = test::freshState(ModelChoice::Kv610qt);
        // Set beforehand so that the test can tell a cleared flag from one left untouched: opening
        // the dialog must reset it when nothing conflicts.
        state.flags.conflictPresent = true;
        CDTest dialog(state);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("冲突检测"));
        QCOMPARE(dialog.checkList()->count(), 0);
        QVERIFY(paintedCells(*dialog.inputModel()).isEmpty());
        QVERIFY(paintedCells(*dialog.outputModel()).isEmpty());
        QVERIFY(state.flags.conflictChecked);
        QVERIFY(!state.flags.conflictPresent);
    }

    void gridsAndRowLabels()
    {
        State state = test::freshState(ModelChoice::Kv610qt);
        CDTest dialog(state);
        for (MemoryMapModel* m : {dialog.inputModel(), dialog.outputModel()}) {
            // 1024 rows of 16 bytes make 0x4000 bytes, one area. The last row therefore starts at
            // 0x3FF0, and the same row of the output grid at 0x7FF0.
            QCOMPARE(m->rowCount(), 1024);
            QCOMPARE(m->columnCount(), 16);
        }
        QCOMPARE(dialog.inputModel()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(),
                 QStringLiteral("0000"));
        QCOMPARE(dialog.inputModel()->headerData(1023, Qt::Vertical, Qt::DisplayRole).toString(),
                 QStringLiteral("3FF0"));
        QCOMPARE(dialog.outputModel()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(),
                 QStringLiteral("4000"));
        QCOMPARE(dialog.outputModel()->headerData(1023, Qt::Vertical, Qt::DisplayRole).toString(),
                 QStringLiteral("7FF0"));
    }

    void paintsASmallConfigurationAndRepaintsAToggle()
    {
        State state = test::freshState(ModelChoice::Kv610qt);
        // Both nodes put their status on bit 3 of byte 0, which is the first conflict. The two
        // registers cover 0x10 to 0x13 and the eight coils fill byte 0x12, which is the second;
        // 0x13 keeps one claimant and stays green.
        test::putNode(state, 0, "1", "10.0.0.1", true, "0", "3");
        test::putNode(state, 0, "2", "10.0.0.2", true, "0", "3");
        test::putCommand(state, 0, 1, "3", "2", "10");
        test::putCommand(state, 0, 1, "1", "8", "12", "0");
        test::putCommand(state, 0, 1, "16", "1", "20");
        test::putCommand(state, 0, 1, "6", "1", "4001");
        CDTest dialog(state);

        QStringList rows;
        for (int i = 0; i < dialog.checkList()->count(); ++i) {
            QCOMPARE(dialog.checkList()->item(i)->checkState(), Qt::Checked);
            rows << dialog.checkList()->item(i)->text();
        }
        const QString node1 = QStringLiteral("以太网 / 节点-10.0.0.1-1 / ");
        // The status items of both nodes come before the commands, so list row 3 used below is the
        // coil read, not the third command.
        QCOMPARE(rows, (QStringList{node1 + "设备状态 映射地址0H 位3",
                                    "以太网 / 节点-10.0.0.2-2 / 设备状态 映射地址0H 位3",
                                    node1 + "命令1 03 读保持寄存器 映射地址10H",
                                    node1 + "命令2 01 读线圈状态 映射地址12H",
                                    node1 + "命令3 16 预置多个寄存器 映射地址20H",
                                    node1 + "命令4 06 预置单个寄存器 映射地址4001H"}));
        QVERIFY(dialog.outsideSummary()->isHidden());
        // The write at 0x20 lies in the input area and is painted yellow, while the one at 0x4001
        // is blue in the output grid. A register need not start on an even address: it covers
        // output offsets 1 and 2.
        QCOMPARE(paintedCells(*dialog.inputModel()),
                 (QStringList{"0:#ff0000", "10:#00ff00", "11:#00ff00", "12:#ff0000", "13:#00ff00",
                              "20:#ffff00", "21:#ffff00"}));
        QCOMPARE(paintedCells(*dialog.outputModel()), (QStringList{"1:#0000ff", "2:#0000ff"}));
        QVERIFY(state.flags.conflictPresent);
        QVERIFY(state.flags.conflictChecked);

        // Unchecking the coil read repaints byte 0x12 green and only its row is reported.
        QSignalSpy changed(dialog.inputModel(), &QAbstractItemModel::dataChanged);
        dialog.checkList()->item(3)->setCheckState(Qt::Unchecked);
        // One signal whose two corners lie in row 1, since 0x12 / 16 = 1: a toggle must not
        // repaint all 1024 rows.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(cellColour(*dialog.inputModel(), 0x12), kGreen);
        // Unchecking one of the two status items clears byte 0's red; ConflictPresent stays.
        dialog.checkList()->item(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(cellColour(*dialog.inputModel(), 0), kGreen);
        dialog.checkList()->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(!cellColour(*dialog.inputModel(), 0).isValid());
        // By now no red cell is left, yet the flag still holds what was found on opening.
        // Unticking rows changes the view, not the verdict that the downloads read.
        QVERIFY(state.flags.conflictPresent);
        dialog.checkList()->item(3)->setCheckState(Qt::Checked);
        QCOMPARE(cellColour(*dialog.inputModel(), 0x12), kRed);
    }

    // A red cell names the items that claim it; an unchecked item is no longer named.
    void cellTooltipsNameTheClaimants()
    {
        State state = test::freshState(ModelChoice::Kvs600qt);
        // No status address is given, so the nodes add no list rows: 0 and 1 are the commands of
        // port 0, 2 and 3 those of port 1.
        test::putNode(state, 0, "1", "10.0.0.1");
        test::putCommand(state, 0, 1, "3", "2", "10");
        test::putCommand(state, 0, 1, "1", "8", "12", "0");
        test::putNode(state, 1, "5");
        // One register at 0x4000 and one at 0x4001, each two bytes long, share byte 0x4001 alone,
        // which is offset 1 of the output grid.
        test::putCommand(state, 1, 1, "6", "1", "4000");
        test::putCommand(state, 1, 1, "16", "1", "4001");
        CDTest dialog(state);
        const auto tip = [](const MemoryMapModel& m, int offset) {
            return m.index(offset / 16, offset % 16).data(Qt::ToolTipRole).toString();
        };
        QCOMPARE(tip(*dialog.inputModel(), 0x12),
                 QStringLiteral("0012 冲突\n以太网 / 节点-10.0.0.1-1 / 命令1 03 读保持寄存器 映射地址10H"
                                "\n以太网 / 节点-10.0.0.1-1 / 命令2 01 读线圈状态 映射地址12H"));
        QCOMPARE(tip(*dialog.outputModel(), 1),
                 QStringLiteral("4001 冲突\n串口 / 节点-5 / 命令1 06 预置单个寄存器 映射地址4000H"
                                "\n串口 / 节点-5 / 命令2 16 预置多个寄存器 映射地址4001H"));
        // A cell without claimants shows its address and nothing else.
        QCOMPARE(tip(*dialog.inputModel(), 0x20), QStringLiteral("0020"));
        QCOMPARE(dialog.inputModel()->index(1, 2).data(Qt::AccessibleTextRole),
                 dialog.inputModel()->index(1, 2).data(Qt::ToolTipRole));

        // A click on the red cell names them in the dialog itself and selects their rows; the
        // text stays after the button is let go.
        dialog.show();
        QTableView* output = dialog.outputView();
        QTest::mousePress(output->viewport(), Qt::LeftButton, {}, cellCentre(output, 1));
        QTest::mouseRelease(output->viewport(), Qt::LeftButton, {}, cellCentre(output, 1));
        // Checked after the release, because the text has to outlast the bit pop-up, which closes
        // at that moment.
        QCOMPARE(dialog.claimantsText()->text(), tip(*dialog.outputModel(), 1));
        QList<int> selected;
        for (QListWidgetItem* row : dialog.checkList()->selectedItems())
            selected << dialog.checkList()->row(row);
        // Qt does not promise the order of selectedItems(), so the rows are sorted before they are
        // compared.
        std::sort(selected.begin(), selected.end());
        QCOMPARE(selected, (QList<int>{2, 3}));
        // The list shows its longest entry whole.
        QVERIFY(dialog.checkList()->sizeHintForColumn(0) <= dialog.checkList()->viewport()->width());

        dialog.checkList()->item(0)->setCheckState(Qt::Unchecked);
        // With one claimant left, the word for conflict gives way to the one for input, in step
        // with the cell's colour.
        QCOMPARE(tip(*dialog.inputModel(), 0x12),
                 QStringLiteral("0012 输入\n以太网 / 节点-10.0.0.1-1 / 命令2 01 读线圈状态 映射地址12H"));
    }

    // The list is as wide as its widest row asks, whichever row that is: names that kerning
    // narrows, names of CJK text, names with characters of other scripts.
    void listFitsItsWidestRow()
    {
        const QStringList nameSets[] = {
            {"AVAVAVAVAVAV", "WAWAWAWAWAWA", "LTLTLTLTLTLT", "mmmmmmmmmmmm", "iiiiiiiiiiii", "1111111111111"},
            {"泵站一号", "泵站AV-To", "冷却水泵站二号", "Tank", "罐区 / 液位", "阀门Yo"},
            {"Über", "مضخة رقم واحد", "насос", "ポンプ", "🙂 emoji", "Ţāñķ"},
        };
        for (const QStringList& names : nameSets) {
            State state = test::freshState(ModelChoice::Kvs600qt);
            for (int i = 0; i < names.size(); ++i) {
                const int node = test::putNode(state, 0, std::to_string(i + 1));
                state.store().ports[0].nodes[static_cast<size_t>(node - 1)].name = names[i].toStdString();
                // Three commands per name, because the function texts differ in length and the
                // widest row depends on both parts. They share one address, since conflicts play
                // no part in this test.
                for (const char* code : {"3", "16", "1"})
                    test::putCommand(state, 0, node, code, "1", "10");
            }
            CDTest dialog(state);
            dialog.show();
            // The viewport has its final width only after the window has been laid out and shown.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QListWidget* list = dialog.checkList();
            const int widest = list->sizeHintForColumn(0);
            // The frame on both sides, the scroll bar and 8 spare pixels are added to the widest
            // row. With a row of 280, a frame of 1 and a bar of 14 that is 280 + 2 + 14 + 8 = 304;
            // below 300 the fixed minimum wins.
            QCOMPARE(list->minimumWidth(),
                     std::max(300, widest + 2 * list->frameWidth() +
                                       list->verticalScrollBar()->sizeHint().width() + 8));
            QVERIFY2(widest <= list->viewport()->width(), qPrintable(names.join(',')));
        }
    }

    // Items mapped past the map are marked in the list and counted under it, and set no conflict.
    void itemsPastTheMapAreMarked()
    {
        State state = test::freshState(ModelChoice::Kv610qt);
        // The status address is the first byte past the input area. The four registers at 0x3FFE
        // need 8 bytes, up to 0x4005, so just their first two fit: a partly outside item is marked
        // as well. The read at 8 is the unmarked control.
        test::putNode(state, 0, "1", "10.0.0.1", true, "4000", "0");
        test::putCommand(state, 0, 1, "3", "4", "3ffe");
        test::putCommand(state, 0, 1, "4", "1", "8");
        CDTest dialog(state);
        QCOMPARE(dialog.checkList()->count(), 3);
        QVERIFY(dialog.checkList()->item(0)->text().endsWith(QStringLiteral("（超出映射区）")));
        QVERIFY(dialog.checkList()->item(1)->text().endsWith(QStringLiteral("（超出映射区）")));
        QVERIFY(!dialog.checkList()->item(2)->text().contains(QStringLiteral("超出")));
        // Red, as dark as it must be to read on the list's background.
        const QColor mark = dialog.checkList()->item(1)->foreground().color();
        // Red has to outweigh both other channels by more than three to one, so that darkening or
        // lightening the mark for contrast does not turn it grey or pink. By the usual luminance
        // formula, pure #ff0000 on white reaches about 4.0 and would miss the 4.5 asked for next.
        QVERIFY(mark.red() > 3 * std::max(mark.green(), mark.blue()));
        QVERIFY(contrastRatio(mark, dialog.checkList()->palette().color(QPalette::Base)) >= 4.5);
        QVERIFY(!dialog.outsideSummary()->isHidden());
        QCOMPARE(dialog.outsideSummary()->text(),
                 QStringLiteral("2项的映射超出映射区(0000～7FFF)，超出的部分未计入冲突检测"));
        // The part of the registers that runs past the input area must not be counted as a claim
        // on the output area either.
        QVERIFY(!state.flags.conflictPresent);
    }

    void bitPopUpFollowsTheMouse()
    {
        State state = test::freshState(ModelChoice::Kv610qt);
        // Two status bits on 5.3 make that bit red. Four coils from 5.6 take bits 6 and 7 of byte
        // 5 and bits 0 and 1 of byte 6. The three coils written from 0x4002 bit 1 take bits 1 to
        // 3.
        test::putNode(state, 0, "1", "10.0.0.1", true, "5", "3");
        test::putNode(state, 0, "2", "10.0.0.2", true, "5", "3");
        test::putCommand(state, 0, 1, "1", "4", "5", "6");
        test::putCommand(state, 0, 1, "15", "3", "4002", "1");
        CDTest dialog(state);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableView* input = dialog.inputView();

        QTest::mousePress(input->viewport(), Qt::LeftButton, {}, cellCentre(input, 5));
        CDBitShow* pop = dialog.bitShow();
        QVERIFY(pop);
        QVERIFY(pop->isVisible());
        QCOMPARE(pop->size(), QSize(165, 23));
        // The pop-up shows single bits, so the byte that is red in the grid splits into one red
        // bit, two green ones and five unclaimed.
        QCOMPARE(pop->offset(), 5);
        const MapColour expected[8] = {MapColour::Default, MapColour::Default, MapColour::Default,
                                       MapColour::Red,     MapColour::Default, MapColour::Default,
                                       MapColour::Green,   MapColour::Green};
        for (int b = 0; b < 8; ++b)
            QCOMPARE(pop->bitColour(b), expected[b]);
        QTest::mouseRelease(input->viewport(), Qt::LeftButton, {}, cellCentre(input, 5));
        // The release hides the pop-up without deleting it, so the pointer can still be asked.
        // After another press it must be fetched again through bitShow(), as that press replaces
        // it.
        QVERIFY(!pop->isVisible());

        // The output grid shows its own bits; a second press replaces the pop-up.
        QTableView* output = dialog.outputView();
        QTest::mousePress(output->viewport(), Qt::LeftButton, {}, cellCentre(output, 2));
        QVERIFY(dialog.bitShow()->isVisible());
        QVERIFY(dialog.bitShow()->outputArea());
        QCOMPARE(dialog.bitShow()->bitColour(0), MapColour::Default);
        QCOMPARE(dialog.bitShow()->bitColour(1), MapColour::Blue);
        QCOMPARE(dialog.bitShow()->bitColour(3), MapColour::Blue);
        QCOMPARE(dialog.bitShow()->bitColour(4), MapColour::Default);
        QTest::mouseRelease(output->viewport(), Qt::LeftButton, {}, cellCentre(output, 2));
        QVERIFY(!dialog.bitShow()->isVisible());

        // A right press makes the next press open nothing.
        QTest::mousePress(input->viewport(), Qt::RightButton, {}, cellCentre(input, 6));
        QTest::mouseRelease(input->viewport(), Qt::RightButton, {}, cellCentre(input, 6));
        QTest::mousePress(input->viewport(), Qt::LeftButton, {}, cellCentre(input, 6));
        // Asks for visibility rather than for null, because the pop-up of the earlier press still
        // exists, hidden.
        QVERIFY(!dialog.bitShow()->isVisible());
        QTest::mouseRelease(input->viewport(), Qt::LeftButton, {}, cellCentre(input, 6));
        QTest::mousePress(input->viewport(), Qt::LeftButton, {}, cellCentre(input, 6));
        QVERIFY(dialog.bitShow()->isVisible());
        QCOMPARE(dialog.bitShow()->offset(), 6);
        QTest::mouseRelease(input->viewport(), Qt::LeftButton, {}, cellCentre(input, 6));
    }

    void labelColumnTakesPartInTheRightPressRule()
    {
        State state = test::freshState(ModelChoice::Kv610qt);
        test::putNode(state, 0, "1", "10.0.0.1", true, "0", "0");
        CDTest dialog(state);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableView* input = dialog.inputView();
        // The header has a viewport of its own, separate from the grid's, so presses on the labels
        // reach the dialog by another path and need this test.
        QWidget* labels = input->verticalHeader()->viewport();
        const QPoint label(labels->width() / 2, input->rowViewportPosition(0) + 5);

        // A press on the label column opens nothing.
        QTest::mousePress(labels, Qt::LeftButton, {}, label);
        QTest::mouseRelease(labels, Qt::LeftButton, {}, label);
        // No pop-up has been created in this dialog yet, so null is expected here, a stronger
        // check than a hidden one.
        QVERIFY(!dialog.bitShow());

        // A right press there still makes the next press open nothing.
        QTest::mousePress(labels, Qt::RightButton, {}, label);
        QTest::mouseRelease(labels, Qt::RightButton, {}, label);
        QTest::mousePress(input->viewport(), Qt::LeftButton, {}, cellCentre(input, 0));
        QVERIFY(!dialog.bitShow());
        QTest::mouseRelease(input->viewport(), Qt::LeftButton, {}, cellCentre(input, 0));

        // A press on the label column is the press the flag swallows.
        QTest::mousePress(input->viewport(), Qt::RightButton, {}, cellCentre(input, 0));
        QTest::mouseRelease(input->viewport(), Qt::RightButton, {}, cellCentre(input, 0));
        // The label press opens nothing itself but uses up the flag, so the grid press after it
        // must open the pop-up.
        QTest::mousePress(labels, Qt::LeftButton, {}, label);
        QTest::mouseRelease(labels, Qt::LeftButton, {}, label);
        QTest::mousePress(input->viewport(), Qt::LeftButton, {}, cellCentre(input, 0));
        QVERIFY(dialog.bitShow());
        QVERIFY(dialog.bitShow()->isVisible());
        QTest::mouseRelease(input->viewport(), Qt::LeftButton, {}, cellCentre(input, 0));
    }

    // The row labels fit their sections at any font (the fixed 42 x 18 at the default one), and
    // the red marks stay readable on a dark scheme.
    void labelsFitTheFontAndMarksReadOnADarkScheme()
    {
        State state = test::freshState(ModelChoice::Kv610qt);
        test::putNode(state, 0, "1", "10.0.0.1", true, "4000", "0");
        {
            CDTest dialog(state);
            QCOMPARE(dialog.inputView()->verticalHeader()->width(), 42);
            QCOMPARE(dialog.inputView()->verticalHeader()->sectionSize(0), 18);
            QCOMPARE(dialog.inputView()->horizontalHeader()->sectionSize(0), 17);
        }
        // Palette and font belong to the whole application, so both are saved before the change
        // and put back at the end.
        const QPalette oldPalette = QApplication::palette();
        const QFont oldFont = QApplication::font();
        QPalette dark = oldPalette;
        dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        QApplication::setPalette(dark);
        QFont large = oldFont;
        large.setPointSize(14);
        QApplication::setFont(large);
        {
            // Built after the switch, so that the dialog works out its sizes and mark colours from
            // the large font and the dark palette.
            CDTest dialog(state);
            for (QTableView* view : {dialog.inputView(), dialog.outputView()}) {
                QHeaderView* labels = view->verticalHeader();
                const QFontMetrics fm(labels->font());
                const int margin = labels->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, labels);
                for (int row = 0; row < view->model()->rowCount(); ++row) {
                    const QString text = view->model()->headerData(row, Qt::Vertical).toString();
                    // Tries the label of every row in both grids, as digits and letters differ in
                    // width and the widest label need not be the last. The margin counts once on
                    // each side.
                    QVERIFY2(labels->width() >= fm.horizontalAdvance(text) + 2 * margin, qPrintable(text));
                }
                QVERIFY(labels->sectionSize(0) >= fm.height());
            }
            const QColor mark = dialog.checkList()->item(0)->foreground().color();
            QVERIFY(contrastRatio(mark, dialog.checkList()->palette().color(QPalette::Base)) >= 4.5);
            const QLabel* summary = dialog.outsideSummary();
            // The summary is drawn on the window colour and the list marks on the base colour, so
            // each is measured against its own background.
            QVERIFY(contrastRatio(summary->palette().color(QPalette::WindowText),
                                  summary->palette().color(QPalette::Window)) >= 4.5);
        }
        QApplication::setPalette(oldPalette);
        QFont back = oldFont;
        // Setting the size, even to the same value, marks it as explicitly set in the QFont, which
        // a plain copy of the default font need not carry.
        back.setPointSizeF(oldFont.pointSizeF());
        QApplication::setFont(back);
    }
};

// QTEST_MAIN supplies main() with a QApplication, which the widgets need. The moc include has to
// follow the class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code from
// there.
QTEST_MAIN(CDTestTest)
#include "cdtest_test.moc"
