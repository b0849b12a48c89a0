/*
 * Checks how choosing a model sets the device type, variant and flag, and how the model is
 * recognised from those three together. A choice may leave some of them as they were, so the
 * result can depend on the model chosen before. The last test pins the values a new SharedFlags
 * starts with.
 */
#include "model/ModelState.h"
#include "model/SharedFlags.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

struct ChoiceCase {
    ModelChoice choice;
    const char* name;
    int32_t deviceType, modelVariant, modelFlag;
    bool kv610qt, kvs600qt, kvs600en;
};

// Starting from a state where variant and flag are not the defaults shows what each choice keeps.
TEST(ModelState, SelectionTableAppliesEachChoice)
{
    const ChoiceCase cases[] = {
        {ModelChoice::Kv610qt, "KV-610QT", 4, 0, 1, true, false, false},
        {ModelChoice::Kvs600en, "KVS-600EN", 5, 1, 0, false, false, true},
        {ModelChoice::Kvs600qt, "KVS-600QT", 4, 1, 0, false, true, false},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModelState m;
        m.apply(ModelChoice::Kvs600qt);
        SharedFlags flags;
        // Set beforehand so that the check below proves chooseModel() clears it.
        flags.conflictChecked = true;
        chooseModel(m, flags, c.choice);
        EXPECT_EQ(m.deviceType, c.deviceType);
        EXPECT_EQ(m.modelVariant, c.modelVariant);
        EXPECT_EQ(m.modelFlag, c.modelFlag);
        EXPECT_EQ(m.isKv610qt(), c.kv610qt);
        EXPECT_EQ(m.isKvs600qt(), c.kvs600qt);
        EXPECT_EQ(m.isKvs600en(), c.kvs600en);
        EXPECT_FALSE(flags.conflictChecked);
        EXPECT_EQ(modelName(c.choice), c.name);
        EXPECT_EQ(modelFromName(c.name), c.choice);
    }
    // A name must match in full; a mere beginning of one is not accepted.
    EXPECT_FALSE(modelFromName("KV-610").has_value());
}

TEST(ModelState, Kvs600enAfterStartKeepsZeroesAndLaterSwitchSetsFlag)
{
    ModelState m;
    m.apply(ModelChoice::Kvs600en);
    // This choice leaves variant and flag alone: here they stay 0 and 0, while after KVS-600QT in
    // the table above they stay 1 and 0.
    EXPECT_EQ(m.modelVariant, 0);
    EXPECT_EQ(m.modelFlag, 0);
    m.apply(ModelChoice::Kv610qt);
    EXPECT_EQ(m.modelFlag, 1);
    EXPECT_TRUE(m.isKv610qt());
}

TEST(ModelState, MixedStateBelongsToNoModel)
{
    ModelState m;
    m.deviceType = 4;  // variant 0 as KV-610QT, but flag 0 as KVS-600QT
    // KV-610QT also needs flag 1, and KVS-600QT needs variant 1, so device type 4 alone settles
    // neither.
    EXPECT_FALSE(m.isKv610qt());
    EXPECT_FALSE(m.isKvs600qt());
    EXPECT_FALSE(m.isKvs600en());
}

TEST(SharedFlags, FreshRunValues)
{
    const SharedFlags f;
    EXPECT_FALSE(f.modified);
    EXPECT_FALSE(f.storeFilled);
    EXPECT_FALSE(f.uploadFilled);
    EXPECT_EQ(f.newDocumentCount, 0);
    EXPECT_TRUE(f.remoteConfigAllowed);
    EXPECT_FALSE(f.tcpSlaveActive);
    EXPECT_FALSE(f.conflictChecked);
    EXPECT_FALSE(f.conflictPresent);
    EXPECT_FALSE(f.selectionValid);
}

}  // namespace
}  // namespace tk880
