/*
 * Checks that the functions changing a State set or keep flags.modified and pass one matching
 * StateChange to each subscriber. Listeners sit in state.changes, and the id returned by subscribe
 * ends a subscription, even from inside the callback.
 */
#include "model/State.h"
#include "model/StateChanges.h"

#include <gtest/gtest.h>

#include <vector>

namespace tk880 {
namespace {

TEST(StateChanges, EveryDoorSetsModifiedAsItSaysAndTellsEachListenerOnce)
{
    State state;
    std::vector<StateChange> first;
    std::vector<StateChange> second;
    state.changes.subscribe([&](StateChange c) { first.push_back(c); });
    const int id = state.changes.subscribe([&](StateChange c) { second.push_back(c); });

    markModified(state);
    EXPECT_TRUE(state.flags.modified);
    notifyChanged(state);
    EXPECT_TRUE(state.flags.modified);
    markUnmodified(state);
    EXPECT_FALSE(state.flags.modified);
    const std::vector<StateChange> all = {StateChange::Edit, StateChange::Flags, StateChange::Document};
    EXPECT_EQ(first, all);
    EXPECT_EQ(second, all);

    state.changes.unsubscribe(id);
    markModified(state);
    // The fourth notification reaches first alone; second keeps the three it got before
    // unsubscribing.
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(second.size(), 3u);
}

TEST(StateChanges, AListenerMayUnsubscribeWhileItIsTold)
{
    State state;
    int calls = 0;
    // Declared ahead of subscribe so the lambda can capture it by reference and read the value
    // assigned later.
    int id = 0;
    id = state.changes.subscribe([&](StateChange) {
        ++calls;
        state.changes.unsubscribe(id);
    });
    markModified(state);
    markModified(state);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tk880
