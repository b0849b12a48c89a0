// The search dialog and the download command with a gateway outside this machine's subnets, on a
// real network of namespaces this test makes (see support/NetworkNamespace.h): the UI thread,
// and so the workers it starts, works in the tool's namespace.

#include "DialogDriver.h"
#include "EthernetFixtures.h"
#include "UiSupport.h"

#include "app/AppHarness.h"
#include "support/EthernetSimProcess.h"
#include "support/NetworkNamespace.h"

#include "app/LinkRouting.h"
#include "ethernet/ui/CSearch.h"
#include "ethernet/ui/EthernetSettingsStore.h"

#include "model/SharedFlags.h"

#include <QTableWidget>

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace tk880::test;

class OutsideSubnets : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = &lab.add();
        NetworkNamespace& g = lab.add();
        if (!lab.error().empty())
            GTEST_SKIP() << "network namespaces cannot be made here (root, iproute2 and nsenter needed): "
                         << lab.error();
        // A gateway still at an address of another network, cabled to the tool's t0.
        ASSERT_TRUE(lab.link(*tool, "t0", "10.0.0.2/24", g, "g0", "192.168.1.10/24"));
        ASSERT_TRUE(g.ip({"route", "add", "10.0.0.0/24", "dev", "g0"}));
        sim = std::make_unique<EthernetSimProcess>(
            TK880_SIM_PATH,
            std::vector<std::string>{"--port", "18801", "--monitor-port", "18802", "--broadcast",
                                     "255.255.255.255", "--address", "192.168.1.10", "--seconds", "60"},
            g.launcher(90));
        ASSERT_EQ(sim->port(), 18801) << sim->text();
        inTool = std::make_unique<EnterNamespace>(*tool);
        ASSERT_TRUE(inTool->entered());
    }
    void TearDown() override { inTool.reset(); }

    NetworkLab lab;
    NetworkNamespace* tool = nullptr;
    std::unique_ptr<EthernetSimProcess> sim;
    std::unique_ptr<EnterNamespace> inTool;
};

TEST_F(OutsideSubnets, TheSearchListMarksItWithTheInterfaceItAnsweredOn)
{
    // The broadcast search, and the direct one (no route reaches the address, so it listens for
    // that gateway's answer to a broadcast).
    for (const bool direct : {false, true}) {
        EthernetTarget target;
        target.directMode = direct;
        target.targetAddress = direct ? "192.168.1.10" : "";
        SharedFlags flags;
        CSearch search(EthernetSettings{}, target, flags, nullptr, [] { return false; });
        bool ended = false;
        QObject::connect(&search, &CSearch::searchEnded, [&] { ended = true; });
        search.show();
        ASSERT_TRUE(spinUntil([&] { return ended; })) << direct;

        QTableWidget* list = search.list();
        ASSERT_EQ(list->rowCount(), 1) << direct;
        QTableWidgetItem* ip = list->item(0, 2);
        EXPECT_EQ(ip->text().toStdString(), "192.168.1.10（不在本机网段内）");
        EXPECT_NE(ip->toolTip().toStdString().find("应答来自网卡t0"), std::string::npos)
            << ip->toolTip().toStdString();
        search.chooseRow(0);
        EXPECT_EQ(target.targetAddress, "192.168.1.10");
        EXPECT_TRUE(target.outsideSubnets);
        EXPECT_EQ(target.answeredOn, "t0");
    }
}

TEST_F(OutsideSubnets, TheDownloadSaysWhyBeforeItTries)
{
    AppHarness harness;
    ASSERT_TRUE(harness.start(ModelChoice::Kv610qt));
    saveEthernetSettings(harness.app->settings(), EthernetSettings{});
    harness.state().flags.conflictChecked = true;  // no conflict question before the connect
    harness.app->prompter().clearShown();
    DialogDriver driver;
    ethernetDownload(*harness.app);

    EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("search"), QStringLiteral("download")}));
    std::vector<std::string> shown;
    for (const auto& s : harness.app->prompter().shown())
        shown.push_back(s.text);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], outsideSubnetsNotice("192.168.1.10", "t0"));
    EXPECT_EQ(shown[1], "连接失败,请确认IP地址和端口号是否正确!");
    EXPECT_EQ(sim->count("connection accepted"), 0u);
}

}  // namespace
}  // namespace tk880
