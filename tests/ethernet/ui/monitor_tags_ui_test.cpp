// The monitor's "按命令" tab offscreen while tk880-sim streams datagrams on loopback.

#include "EthernetFixtures.h"
#include "UiSupport.h"

#include "support/CliRunner.h"
#include "support/EthernetSimProcess.h"
#include "support/ScratchDir.h"

#include "editor/TagCsv.h"
#include "ethernet/ui/CStakeout.h"
#include "ethernet/ui/TagView.h"
#include "ethernet/ui/TrendPlot.h"

#include "link/JobKeeper.h"
#include "link/ui/UiPost.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <sstream>

namespace tk880 {
namespace {

using namespace tk880::test;

// Runs a CStakeout monitor against a simulator process on loopback and checks its by-command tab,
// the trend tab and the CSV record in one long test. The two helpers read the table as the view
// shows it. The sampleShown signal feeds a counter, and each step that needs new data waits on it
// with spinUntil. The steps build on each other: the trend takes the rows of the first mapping,
// the float then changes that mapping, and the CSV is read only after the monitor's block has
// ended.
std::string cell(const TagView& view, int row, int column)
{
    return view.cellText(row, column).toStdString();
}

uint32_t valueAt(const TagView& view, int row)
{
    // Parses the cell as a decimal integer. Text without leading digits makes stoul throw, which
    // ends the test as failed.
    return static_cast<uint32_t>(std::stoul(cell(view, row, TagView::Value)));
}

TEST(MonitorByCommandTab, FollowsTheDatagramsFiltersDecodesAndRecordsCsv)
{
    // Datagram n: input bytes n ... n+4, output bytes 0x80+n ... 0x83+n, twenty a second.
    EthernetSimProcess sim(TK880_SIM_PATH, {"--monitor-interval-ms", "50", "--count1", "5", "--count2", "4"});
    State s = freshState(ModelChoice::Kv610qt);
    // The status bit sits in input byte 4, right behind the two registers of the first command
    // (bytes 0 to 3), so all five input bytes are claimed.
    const int node = putNode(s, 0, "3", {}, true, "4", "0");
    putCommand(s, 0, node, "3", "2", "0");
    // Replaces the start of 0 given above. The second register is then 13, which row 2 must show
    // in its Modbus column.
    s.store().ports[0].commands[0].registerStart = "12";
    // One register at 4000 claims output bytes 4000 and 4001. Bytes 4002 and 4003 are left for the
    // two unmapped rows, the last of which shows 4003H.
    putCommand(s, 0, node, "16", "1", "4000");
    ScratchDir dir("tk880-tags-ui");
    const std::string csvPath = dir.at("plant.csv");
    const std::string tagFile = dir.at("plant.tags");
    ScriptedPrompter prompter({true});
    link::JobKeeper keeper(link::uiPost());
    EthernetSettings settings;
    settings.gatewayPort = sim.port();
    settings.monitorPort = sim.monitorPort();
    settings.localPort = 0;
    {
        // The callback hands over the CSV path when saving starts. The prompter, the keeper and
        // the settings are declared outside this block, so they outlive the monitor.
        CStakeout monitor("127.0.0.1", settings, prompter, keeper, nullptr,
                          [&]() -> std::optional<std::string> { return csvPath; });
        monitor.showByCommand(s.snapshot(), TagSettings{}, tagFile);
        int samples = 0;
        QObject::connect(&monitor, &CStakeout::sampleShown, [&] { ++samples; });
        monitor.show();
        ASSERT_EQ(monitor.tabs()->count(), 3);
        EXPECT_EQ(monitor.tabs()->tabText(1).toStdString(), "按命令");
        TagView& view = *monitor.tagView();
        monitor.tabs()->setCurrentIndex(1);
        ASSERT_TRUE(spinUntil([&] { return samples >= 2; }));
        QTableView* table = view.table();
        const auto rowCount = [&] { return table->model()->rowCount(); };
        // Status bit, two registers, the output register, then the two output bytes nobody claims.
        ASSERT_EQ(rowCount(), 6);
        EXPECT_EQ(cell(view, 1, TagView::Name), "以太网 / 节点-3 / 命令1 03 读保持寄存器");
        EXPECT_EQ(cell(view, 2, TagView::Modbus), "13");
        EXPECT_EQ(cell(view, 4, TagView::Name), "未映射");
        EXPECT_EQ(cell(view, 5, TagView::Address), "4003H");
        // All values come from the newest datagram.
        const uint32_t n = valueAt(view, 1) >> 8;
        EXPECT_EQ(valueAt(view, 1), (n << 8) | ((n + 1) & 0xFF));
        EXPECT_EQ(valueAt(view, 2), (((n + 2) & 0xFF) << 8) | ((n + 3) & 0xFF));
        EXPECT_EQ(valueAt(view, 3), (((0x80 + n) & 0xFF) << 8) | ((0x81 + n) & 0xFF));
        // Every register moves with each datagram: the row is highlighted as fresh.
        EXPECT_TRUE(view.watch().fresh(1));
        EXPECT_TRUE(table->model()->index(1, TagView::Value).data(Qt::BackgroundRole).isValid());

        // Port 0 hides the bytes nobody claims; command 2 leaves its own row only.
        view.portFilter()->setCurrentIndex(1);
        EXPECT_TRUE(table->isRowHidden(4));
        EXPECT_FALSE(table->isRowHidden(1));
        // Looks the entry up by the command number stored as its data, not by its place in the
        // list.
        view.commandFilter()->setCurrentIndex(view.commandFilter()->findData(2));
        std::vector<int> shown;
        for (int r = 0; r < rowCount(); ++r)
            if (!table->isRowHidden(r))
                shown.push_back(r);
        EXPECT_EQ(shown, std::vector<int>{3});
        view.portFilter()->setCurrentIndex(0);

        // Two rows into the trend: every datagram becomes a point while the window keeps answering.
        table->clearSelection();
        table->selectRow(1);
        // In extended selection a second selectRow would replace the first, so multi-selection is
        // switched on just long enough to add row 3 to row 1.
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        table->selectRow(3);
        table->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.trendButton()->click();
        TrendPlot& plot = *monitor.trendView()->plot();
        EXPECT_EQ(monitor.tabs()->currentWidget(), monitor.trendView());
        // The plot's keys equal the selected table rows, and series() is asked with the same
        // numbers.
        ASSERT_EQ(plot.keys(), (std::vector<size_t>{1, 3}));
        const int atTrend = samples;
        ASSERT_TRUE(spinUntil([&] { return samples >= atTrend + 2; }));
        // At five datagrams a poll, two polls bring about ten points, so a bound of 5 leaves room
        // for a slow machine.
        EXPECT_GE(plot.series(1)->size(), 5u);  // about five datagrams a poll
        EXPECT_EQ(plot.series(1)->size(), plot.series(3)->size());
        EXPECT_FALSE(monitor.grab().isNull());
        monitor.trendView()->pauseButton()->click();
        // Pausing stops the time axis only. The end of the view and the number of points are both
        // noted here, so that after one more sample the first must be equal and the second larger.
        const int64_t frozen = plot.viewEnd();
        const size_t points = plot.series(1)->size();
        const int atPause = samples;
        ASSERT_TRUE(spinUntil([&] { return samples >= atPause + 1; }));
        EXPECT_EQ(plot.viewEnd(), frozen);
        EXPECT_GT(plot.series(1)->size(), points) << "paused: the data still comes";
        EXPECT_EQ(monitor.trendView()->pauseButton()->text().toStdString(), "继续");
        monitor.trendView()->windowChoice()->setCurrentIndex(5);
        EXPECT_EQ(plot.windowMs(), 24LL * 3600 * 1000);
        const std::string png = dir.at("trend.png");
        const std::string pdf = dir.at("trend.pdf");
        ASSERT_TRUE(plot.savePng(png));
        ASSERT_TRUE(plot.savePdf(pdf));
        QImage image(QString::fromStdString(png));
        EXPECT_GE(image.width(), 800);
        // A match at position 0 means the file begins with the PDF signature.
        EXPECT_EQ(readFile(pdf).rfind("%PDF", 0), 0u);
        monitor.tabs()->setCurrentIndex(1);

        // The first command's registers as one float: one row less, and kept in the side file.
        table->setCurrentIndex(table->model()->index(1, 0));
        view.wideChoice()->setCurrentIndex(3);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the test emits it itself.
        Q_EMIT view.wideChoice()->activated(3);
        EXPECT_EQ(cell(view, 1, TagView::Type), "float");
        // Rows 1 and 2 merge, which moves the output register from row 3 to row 2. The old plot
        // keys 1 and 3 would now name other elements.
        EXPECT_EQ(rowCount(), 5);
        EXPECT_EQ(plot.seriesCount(), 0u) << "the series named elements of the old map";
        EXPECT_NE(readFile(tagFile).find("port=0 command=1 form=unsigned type=float order=high-first"),
                  std::string::npos);

        // Saving to a .csv name records by command.
        monitor.saveButton()->click();
        EXPECT_EQ(monitor.saveButton()->text().toStdString(), "停止保存");
        // The same button starts and stops the record. Two samples in between give the file the
        // two rows that the last check asks for.
        const int before = samples;
        ASSERT_TRUE(spinUntil([&] { return samples >= before + 2; }));
        monitor.saveButton()->click();
        monitor.reject();
    }
    EXPECT_TRUE(sim.waitFor("monitor stop"));
    std::istringstream csv(readFile(csvPath));
    std::string line;
    ASSERT_TRUE(std::getline(csv, line));
    const auto header = TagCsv::splitLine(line);
    ASSERT_EQ(header.size(), 4u) << line;  // time, status bit, the float, the output register
    EXPECT_EQ(TagCsv::parseTitle(header[2])->type, "float");
    int rows = 0;
    while (std::getline(csv, line)) {
        const auto cells = TagCsv::splitLine(line);
        ASSERT_EQ(cells.size(), 4u) << line;
        const auto out = TagCsv::rawOf("uint16", cells[3]);
        ASSERT_TRUE(out) << line;
        // Holds across the wrap too: for n = 0x7F the bytes are 0xFF and 0x00, and (0xFF + 1) &
        // 0xFF is 0.
        EXPECT_EQ(((*out >> 8) + 1) & 0xFF, *out & 0xFF) << line;  // 0x80+n then 0x81+n
        ++rows;
    }
    EXPECT_GE(rows, 2);
}

}  // namespace
}  // namespace tk880
