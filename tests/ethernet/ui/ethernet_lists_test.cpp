// The search and monitor lists at a larger font: every column as wide as its header and its
// rows need (measured by the list itself), never narrower than the dialog's own widths.

#include "EthernetFixtures.h"
#include "UiSupport.h"

#include "support/EthernetSimProcess.h"
#include "support/ScriptedPrompter.h"

#include "ethernet/ui/CSearch.h"
#include "ethernet/ui/CStakeout.h"

#include "link/JobKeeper.h"
#include "link/ui/UiPost.h"

#include "model/SharedFlags.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace tk880::test;

// Opens the search and monitor dialogs against a simulator process under a 14-point application
// font and checks the column widths once rows have arrived. Both tests set the font first, so the
// dialogs are built with it, and then start the simulator, whose ports go into the settings made
// here. The wait for rows comes before the width check because the width a column needs depends on
// its cells.
EthernetSettings listSettings(const EthernetSimProcess& sim)
{
    EthernetSettings s;
    s.gatewayPort = sim.port();
    s.monitorPort = sim.monitorPort();
    s.localPort = 0;
    s.broadcastAddress = "127.255.255.255";
    return s;
}

// The application font at `points` for one test.
struct LargeFont {
    QFont before = QApplication::font();
    // The member initializer of `before` runs ahead of this body, so it holds the font from before
    // the change. The destructor puts it back even when an ASSERT leaves the test early.
    explicit LargeFont(int points)
    {
        QFont f = before;
        f.setPointSize(points);
        QApplication::setFont(f);
    }
    ~LargeFont()
    {
        QFont f = before;
        f.setPointSizeF(before.pointSizeF());
        QApplication::setFont(f);
    }
};

void expectColumnsFit(QTableWidget* list, const std::vector<int>& minimums, int columns)
{
    // sizeHintForColumn is protected in QTableView but public in QAbstractItemView; the virtual
    // call through the base pointer still reaches the table's own override.
    const QAbstractItemView* view = list;
    for (int c = 0; c < columns; ++c) {
        SCOPED_TRACE("column " + std::to_string(c));
        EXPECT_GE(list->columnWidth(c), view->sizeHintForColumn(c));
        EXPECT_GE(list->columnWidth(c), list->horizontalHeader()->sectionSizeHint(c));
        EXPECT_GE(list->columnWidth(c), minimums[static_cast<size_t>(c)]);
    }
}

TEST(DialogLists, SearchColumnsFitModelMacAndStateAtFourteenPoints)
{
    const LargeFont font(14);
    EthernetSimProcess sim(TK880_SIM_PATH, {"--address", "127.0.0.1", "--address", "127.0.0.2", "--model",
                                            "KVS-600QT", "--mac", "00-1a-2b-00-00-01"});
    EthernetTarget target;
    SharedFlags flags;
    CSearch search(listSettings(sim), target, flags, nullptr, [] { return false; });
    bool ended = false;
    // Connected before show(), so that an end reported early is not missed.
    QObject::connect(&search, &CSearch::searchEnded, [&] { ended = true; });
    search.show();
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    QTableWidget* list = search.list();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 3)->text().toStdString(), "00-1a-2b-00-00-01");
    expectColumnsFit(list, {43, 85, 125, 155, 75, 105}, 6);
    // The dialog is as wide as its columns.
    int columns = 0;
    for (int c = 0; c < list->columnCount(); ++c)
        columns += list->columnWidth(c);
    // A viewport narrower than this sum would leave part of a column out of sight behind a scroll
    // bar.
    EXPECT_GE(list->viewport()->width(), columns);
}

TEST(DialogLists, MonitorColumnsFitNumberTimeAndDirectionAtFourteenPoints)
{
    const LargeFont font(14);
    EthernetSimProcess sim(TK880_SIM_PATH,
                           {"--monitor-interval-ms", "100", "--count1", "2", "--count2", "1"});
    ScriptedPrompter prompter({});
    link::JobKeeper keeper(link::uiPost());
    CStakeout monitor("127.0.0.1", listSettings(sim), prompter, keeper, nullptr);
    int samples = 0;
    QObject::connect(&monitor, &CStakeout::sampleShown, [&] { ++samples; });
    monitor.show();
    // The signal is counted from before show(); two samples put real times and values into the
    // list before it is measured.
    ASSERT_TRUE(spinUntil([&] { return samples >= 2; }));
    expectColumnsFit(monitor.list(), {50, 80, 150, 300}, 4);
    monitor.reject();
}

}  // namespace
}  // namespace tk880
