#include "EthernetFixtures.h"

#include "ethernet/LinkRoute.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

ModelState mode(int deviceType, int variant)
{
    ModelState m;
    m.deviceType = deviceType;
    m.modelVariant = variant;
    return m;
}

TEST(LinkRoute, DownloadModelChecks)
{
    struct Case {
        const char* found;
        int type, variant;
        const char* message;  // nullptr: goes ahead
    };
    const Case cases[] = {
        {"KVS-600EN", 5, 0, nullptr},
        {"KVS-600EN", 4, 1, "选择的设备类型不匹配(当前配置模式为KVS-600QT配置模式)"},
        {"KVS-600EN", 4, 0, "选择的设备类型不匹配(当前配置模式为KV-610QT配置模式)"},
        {"KVS-600QT", 4, 1, nullptr},
        {"KVS-600QT", 5, 0, "选择的设备类型不匹配(当前配置模式为KVS-600EN配置模式)"},
        {"KVS-600QT", 4, 0, "选择的设备类型不匹配(当前配置模式为KV-610QT配置模式)"},
        {"KV-610QT", 4, 0, nullptr},
        {"KV-610QT", 5, 0, "选择的设备类型不匹配(当前配置模式为KVS-600EN配置模式)"},
        {"KV-610QT", 4, 1, "选择的设备类型不匹配(当前配置模式为KVS-600QT配置模式)"},
        {"XX-1", 5, 0, nullptr},
        {"XX-1", 4, 1, nullptr},
    };
    for (const Case& c : cases) {
        const auto m = downloadModelMismatch(mode(c.type, c.variant), c.found);
        EXPECT_EQ(m.value_or(""), c.message ? c.message : "")
            << c.found << " in " << c.type << "/" << c.variant;
    }
}

TEST(LinkRoute, UploadQuestionsAndSwitches)
{
    using C = ModelChoice;
    struct Case {
        const char* found;
        int type, variant;
        const char* question;
        bool routeCaption;
        std::optional<C> to;
    };
    const Case cases[] = {
        {"KVS-600EN", 5, 0, nullptr, false, std::nullopt},
        {"KVS-600EN", 4, 1, "当前配置模式为KVS-600QT配置模式,是否自动切换到KVS-600EN配置模式?", true,
         C::Kvs600en},
        {"KVS-600EN", 4, 0, "当前配置模式为KV-610QT配置模式,是否自动切换到KVS-600EN配置模式?", true,
         C::Kvs600en},
        {"KVS-600QT", 5, 0, "当前配置模式为KVS-600EN配置模式,是否自动切换到KVS-600QT配置模式?", false,
         C::Kvs600qt},
        {"KVS-600QT", 4, 0, "当前配置模式为KV-610QT配置模式,是否自动切换到KVS-600QT配置模式?", false,
         C::Kvs600qt},
        {"KVS-600QT", 4, 1, nullptr, false, C::Kvs600qt},
        {"KV-610QT", 5, 0, "当前配置模式为KVS-600EN配置模式,是否自动切换到KV-610QT配置模式?", false,
         C::Kv610qt},
        {"KV-610QT", 4, 1, "当前配置模式为KVS-600QT配置模式,是否自动切换到KV-610QT配置模式?", false,
         C::Kv610qt},
        {"KV-610QT", 4, 0, nullptr, false, C::Kv610qt},
        {"XX-1", 4, 0, nullptr, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const UploadRoute r = uploadRoute(mode(c.type, c.variant), c.found);
        EXPECT_EQ(r.question.value_or(""), c.question ? c.question : "") << c.found << " " << c.type;
        if (r.question) {
            EXPECT_EQ(r.routeCaption, c.routeCaption) << c.found << " " << c.type;
        }
        EXPECT_EQ(r.switchTo, c.to) << c.found << " " << c.type;
    }
}

TEST(LinkRoute, ASwitchToTheCurrentModelStillResetsTheStoreAndKeepsConflictChecked)
{
    auto state = test::downloadState(ModelChoice::Kvs600qt);
    // A command count of 3 marks the old store. After the switch to the same model it must read 0,
    // which proves the store was reset although the model did not change.
    state->store().ports[0].commandCount = 3;
    state->flags.conflictChecked = true;
    state->flags.conflictPresent = true;
    applyModeSwitch(*state, ModelChoice::Kvs600qt);
    EXPECT_EQ(state->store().ports[0].commandCount, 0);
    EXPECT_TRUE(state->flags.conflictChecked);
    // The two conflict flags part ways: the fact that a check was made survives the switch, its
    // finding does not.
    EXPECT_FALSE(state->flags.conflictPresent);
    applyModeSwitch(*state, ModelChoice::Kvs600en);
    EXPECT_EQ(state->model.deviceType, 5);
}

}  // namespace
}  // namespace tk880
