/*
 * Checks which values ConfigStore::reset writes for a given ModelState, and how slot numbers map
 * to names and back. A test prepares a store, sets the model by raw deviceType or through apply,
 * resets, and then compares fieldbus fields, port slots, nodes and commands. Some slots are left
 * alone by a reset, so the order of resets on one store matters.
 */
#include "model/ConfigStore.h"
#include "model/ModelState.h"
#include "model/SharedFlags.h"

#include <gtest/gtest.h>

#include <memory>

namespace tk880 {
namespace {

// One row of the table: bytes is expected for input and output alike, port0 for the first port's
// protocol, otherPorts for the protocol of the ports after it.
struct ResetCase {
    int32_t deviceType;
    const char* busType;
    const char* bytes;
    const char* port0;
    const char* otherPorts;
};

TEST(ConfigStoreReset, ByDeviceType)
{
    const ResetCase cases[] = {
        {-1, "DeviceNet", "224", "Modbus TCP主站", "Modbus主站"},
        {0, "DeviceNet", "64", "Modbus TCP主站", "Modbus主站"},
        {1, "Profibus", "112", "Modbus TCP主站", "Modbus主站"},
        {2, "DeviceNet", "224", "Modbus TCP主站", "Modbus主站"},
        {3, "Profibus", "112", "Modbus TCP主站", "Modbus主站"},
        {4, "Profibus", "224", "Modbus TCP主站", "Modbus主站"},
        {5, "Profibus", "224", "EtherNet/IP从站", "EtherNet/IP从站"},
        {6, "DeviceNet", "224", "EtherNet/IP从站", "Modbus主站"},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.deviceType);
        // A new store for each row keeps values written for one type from standing in for values
        // the next reset fails to write.
        auto store = std::make_unique<ConfigStore>();
        // Leftovers of an earlier configuration that the reset must clear.
        for (CONFIG& p : store->ports) {
            p.nodeCount = 5;
            p.commandCount = 7;
            // Node 3 lies within the count of 5, command 100 far beyond the count of 7. A reset
            // that cleared just the counted entries would leave the second one behind.
            p.nodes[3].name = "old";
            p.commands[100].nodeNumber = 9;
        }
        ModelState m;
        // Set directly and not through apply, so a row can use a type such as 0 or 6 without a
        // matching model choice.
        m.deviceType = c.deviceType;
        SharedFlags flags;
        flags.conflictPresent = true;
        store->reset(m, flags);

        EXPECT_FALSE(flags.conflictPresent);
        EXPECT_EQ(store->fieldbus[FieldbusField::BusType], c.busType);
        EXPECT_EQ(store->fieldbus[FieldbusField::BusAddress], "0");
        EXPECT_EQ(store->fieldbus[FieldbusField::BusBaud], "125K");
        EXPECT_EQ(store->fieldbus[FieldbusField::InputBytes], c.bytes);
        EXPECT_EQ(store->fieldbus[FieldbusField::OutputBytes], c.bytes);
        EXPECT_EQ(store->fieldbus[FieldbusField::DoubleErrorClear], "开启");
        EXPECT_EQ(store->ports[0][Slot::Protocol], c.port0);
        for (int p = 1; p < kPortCount; ++p)
            EXPECT_EQ(store->ports[static_cast<size_t>(p)][Slot::Protocol], c.otherPorts);
        for (const CONFIG& p : store->ports) {
            EXPECT_EQ(p.nodeCount, 0);
            EXPECT_EQ(p.commandCount, 0);
            EXPECT_EQ(p.nodes[3], defaultNodeEntry());
            EXPECT_EQ(p.commands[100], defaultCommandEntry());
        }
    }
}

TEST(ConfigStoreReset, DefaultsOfEntriesAndSampleSlots)
{
    // Defaults differ by field, "-1" for a node's address but "0" for a command's nodeAddress, so
    // no single text marks an unset entry.
    const NodeEntry n = defaultNodeEntry();
    EXPECT_EQ(n.address, "-1");
    EXPECT_EQ(n.name, "新节点");
    EXPECT_EQ(n.serverIp, "");
    EXPECT_EQ(n.statusEnabled, "开启");
    const CommandEntry c = defaultCommandEntry();
    EXPECT_EQ(c.nodeAddress, "0");
    EXPECT_EQ(c.registerStart, "");
    EXPECT_EQ(c.checkType, "0");
    EXPECT_EQ(c.scanMode, "快速扫描");
    EXPECT_EQ(c.nodeIp, "0");
    EXPECT_EQ(c.nodeNumber, 0);

    auto store = std::make_unique<ConfigStore>();
    ModelState m;
    m.apply(ModelChoice::Kvs600en);
    SharedFlags flags;
    store->reset(m, flags);
    const CONFIG& p = store->ports[2];
    EXPECT_EQ(p[Slot::MasterPulseTime], "-1");
    EXPECT_EQ(p[Slot::SlaveAddress], "");
    EXPECT_EQ(p[Slot::CustomBaud], "300");
    EXPECT_EQ(p[Slot::GeneralInterfaceOther], "RS232");
    EXPECT_EQ(p[Slot::TcpMasterUnitId], "");
    EXPECT_EQ(p[Slot::TcpSlaveUnitId], "1");
    EXPECT_EQ(p[Slot::TcpSlaveNetStatus], "两端网络相互监视");
    EXPECT_EQ(p[Slot::EipOutput121], "244");
    EXPECT_EQ(p[Slot::EipByteSwap], "不交换");
}

TEST(ConfigStoreReset, ReservedAndKv610qtSlots)
{
    auto store = std::make_unique<ConfigStore>();
    // Marks both reserved slots on each port; the text has to survive both resets that follow.
    for (CONFIG& p : store->ports) {
        p[Slot::Reserved1] = "r1";
        p[Slot::Reserved19] = "r19";
    }
    SharedFlags flags;
    ModelState qt;
    qt.apply(ModelChoice::Kvs600qt);
    store->reset(qt, flags);
    EXPECT_EQ(store->ports[0][Slot::ReadFunctionCode], "");  // fresh store, not KV-610QT
    EXPECT_EQ(store->ports[0][Slot::ReadOnlyStart], "");

    ModelState kv;
    kv.apply(ModelChoice::Kv610qt);
    // Same store, second reset: KV-610QT fills the slots that the KVS-600QT reset left alone, and
    // does so on each port.
    store->reset(kv, flags);
    for (const CONFIG& p : store->ports) {
        EXPECT_EQ(p[Slot::Reserved1], "r1");
        EXPECT_EQ(p[Slot::Reserved19], "r19");
        EXPECT_EQ(p[Slot::ReadFunctionCode], "04 读取DP到以太网数据，03 回读写入数据");
        EXPECT_EQ(p[Slot::ReadOnlyStart], "0");
        EXPECT_EQ(p[Slot::ReadWriteStart], "0");
    }

    // A later KVS-600QT reset keeps what the KV-610QT one wrote.
    store->ports[0][Slot::ReadOnlyStart] = "77";
    store->reset(qt, flags);
    EXPECT_EQ(store->ports[0][Slot::ReadOnlyStart], "77");
}

TEST(Slots, NamesRoundTrip)
{
    // Slot numbers run from 0 to 78. The first one past the end, 79, yields an empty name.
    EXPECT_EQ(slotName(0), "Protocol");
    EXPECT_EQ(slotName(38), "TcpMasterIp");
    EXPECT_EQ(slotName(78), "EipByteSwap");
    EXPECT_EQ(slotName(79), "");
    // This also proves the names distinct, since two slots sharing a name could not both map back
    // to themselves.
    for (int s = 0; s < kSlotCount; ++s)
        EXPECT_EQ(slotFromName(slotName(s)), static_cast<Slot>(s));
    EXPECT_FALSE(slotFromName("NoSuchSlot").has_value());
}

}  // namespace
}  // namespace tk880
