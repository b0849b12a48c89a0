// The monitor's datagrams read by command: through the fake network, the session and the tag map.
#include "LinkFixtures.h"

#include "support/StateBuilders.h"

#include "editor/TagMap.h"
#include "ethernet/MonitorSession.h"
#include "ethernet/MonitorTrend.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

using namespace tk880::test;

struct Collect : MonitorObserver {
    std::vector<MonitorSample> samples;
    void polled(const MonitorPoll& p) override
    {
        samples.insert(samples.end(), p.samples.begin(), p.samples.end());
    }
    void interrupted(bool) override {}
};

TEST(MonitorByCommand, ADatagramGivesTheNamedValues)
{
    State s = freshState(ModelChoice::Kvs600qt);
    const int n = putNode(s, 0, "3", {}, true, "5", "1");
    putCommand(s, 0, n, "4", "2", "0", "0", "四字节交换");  // a float over two registers
    putCommand(s, 0, n, "2", "3", "4", "6");                // inputs: bits 6, 7 of byte 4, bit 0 of byte 5
    putCommand(s, 0, n, "6", "1", "4000", "0", "二字节交换");
    TagSettings settings;
    settings.set(0, 1, {WordForm::Unsigned, WideType::Float, WordOrder::HighFirst});
    settings.set(0, 3, {WordForm::Signed, WideType::None, WordOrder::HighFirst});
    TagMap tags;
    tags.build(s.snapshot(), settings);

    FakeClock clock;
    FakeNetwork net{clock};
    EthernetSettings es;
    es.monitorPort = 28802;
    es.localPort = 20004;
    // count1 6 (input bytes 0..5), count2 3 from byte 18: -1.5f with its four bytes reversed,
    // inputs 1, 0, 1 with the status bit (bit 1 of byte 5) set; output -2 with its bytes turned
    // and a byte nothing claims.
    const Bytes d = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0,    6,   0,
                     3,    0x00, 0x00, 0xC0, 0xBF, 0x40, 0x03, 0xFE, 0xFF, 0x77};
    net.deliver({0x7F000002, es.monitorPort}, es.localPort, d, Clock::Ms{300});
    MonitorSession m(net, clock, es, [] { return "08:15:00"; });
    Collect seen;
    m.start("127.0.0.2");
    m.run(seen, Clock::Ms{1500});
    ASSERT_EQ(seen.samples.size(), 1u);
    const MonitorSample& sample = seen.samples[0];
    const AreaData data{sample.toProfibusBytes.data(), sample.toProfibusBytes.size(),
                        sample.toEthernetBytes.data(), sample.toEthernetBytes.size()};
    std::vector<std::string> shown;
    for (const TagElement& e : tags.elements())
        shown.push_back(tags.tags()[e.tag].name + " = " + tags.text(e, data));
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "以太网 / 节点-3 / 设备状态 = 1",
                         "以太网 / 节点-3 / 命令1 04 读输入寄存器 = -1.5",
                         "以太网 / 节点-3 / 命令2 02 读输入状态 = 1",
                         "以太网 / 节点-3 / 命令2 02 读输入状态 = 0",
                         "以太网 / 节点-3 / 命令2 02 读输入状态 = 1",
                         "以太网 / 节点-3 / 命令3 06 预置单个寄存器 = -2",
                     }));
    EXPECT_EQ(tags.unclaimed(data), (std::vector<int32_t>{0x4002}));
}

TEST(MonitorTrend, MinAndMaxPerColumnOfTheWindow)
{
    TrendSeries t;
    for (int i = 0; i < 1000; ++i)
        t.add(i, i % 100 == 50 ? -5.0 : i);  // one dip in each tenth
    std::vector<TrendColumn> cols;
    t.decimate(0, 1000, 10, cols);
    ASSERT_EQ(cols.size(), 10u);
    for (int k = 0; k < 10; ++k) {
        EXPECT_TRUE(cols[static_cast<size_t>(k)].any);
        EXPECT_EQ(cols[static_cast<size_t>(k)].min, -5.0f) << k;
        EXPECT_EQ(cols[static_cast<size_t>(k)].max, static_cast<float>(100 * k + 99)) << k;
    }
    // A window past some of the points: columns without points stay empty.
    t.decimate(900, 1100, 4, cols);
    EXPECT_TRUE(cols[0].any && cols[1].any);
    EXPECT_EQ(cols[0].max, 949.0f);
    EXPECT_FALSE(cols[2].any || cols[3].any);
    // Only a day is kept; a point from the past is placed at the newest time.
    t.add(kTrendKeepMs + 500, 1.0);
    EXPECT_EQ(t.size(), 501u);  // 0..499 are more than a day older than it: 500..999 and itself stay
    t.add(10, 2.0);
    EXPECT_EQ(t.newest(), kTrendKeepMs + 500);
}

}  // namespace
}  // namespace tk880
