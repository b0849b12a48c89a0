// The configuration as a value: a snapshot of a run's State is whole and independent, and
// restoring one replaces the configuration without touching what belongs to the run.

#include "model/State.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

void fill(State& state)
{
    state.model.apply(ModelChoice::Kvs600qt);
    state.store().reset(state.model, state.flags);
    state.flags.conflictChecked = true;
    state.flags.tcpSlaveActive = true;
    state.formatVersion = 150;
    state.store().ports[1].nodes[0].address = "7";
    state.store().ports[1].nodeCount = 1;
}

TEST(ConfigSnapshot, ACopyOfTheStateCarriesAllOfItsConfigurationAndNothingIsShared)
{
    State state;
    fill(state);
    ConfigSnapshot copy = state.snapshot();
    EXPECT_EQ(copy.model.deviceType, state.model.deviceType);
    EXPECT_EQ(copy.model.modelVariant, 1);
    EXPECT_TRUE(copy.flags.conflictChecked);
    EXPECT_TRUE(copy.flags.tcpSlaveActive);
    EXPECT_EQ(copy.formatVersion, 150);
    EXPECT_TRUE(copy.store() == state.store());

    copy.store().ports[1].nodes[0].address = "9";
    copy.flags.conflictChecked = false;
    EXPECT_EQ(state.store().ports[1].nodes[0].address, "7");
    EXPECT_TRUE(state.flags.conflictChecked);

    // A copy of a copy, and a snapshot assigned over another, are as whole.
    const ConfigSnapshot again = copy;
    ConfigSnapshot over;
    over = again;
    EXPECT_TRUE(over.store() == copy.store());
    EXPECT_EQ(over.formatVersion, 150);
    EXPECT_FALSE(over.flags.conflictChecked);
}

TEST(ConfigSnapshot, RestoringReplacesTheConfigurationAndKeepsTheRunsOwnParts)
{
    State state;
    state.serialLink.portIndex = 2;
    int told = 0;
    state.changes.subscribe([&](StateChange) { ++told; });
    State other;
    fill(other);

    state.restore(other.snapshot());
    EXPECT_EQ(state.model.modelVariant, 1);
    EXPECT_TRUE(state.flags.tcpSlaveActive);
    EXPECT_EQ(state.formatVersion, 150);
    EXPECT_TRUE(state.store() == other.store());
    EXPECT_EQ(state.serialLink.portIndex, 2);
    // The caller tells the listeners through the change door, once it has applied everything.
    EXPECT_EQ(told, 0);
    notifyChanged(state);
    EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace tk880
