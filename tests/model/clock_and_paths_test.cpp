/*
 * Checks how the two clocks sleep and cancel, and in which order folders are searched for a data
 * file. The fake clock's time moves only when the test sleeps or advances it, while the steady
 * clock is cancelled from a second thread in mid-sleep. The lookup test adds files to a scratch
 * folder step by step, so its expectations depend on that order.
 */
#include "model/Clock.h"
#include "model/DataPaths.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

namespace tk880 {

TEST(Clock, FakeTimeMovesOnlyBySleepsAndEndsAfterCancel)
{
    FakeClock clock;
    EXPECT_EQ(clock.now(), 0ms);
    EXPECT_TRUE(clock.sleepFor(300ms));
    clock.advance(50ms);
    EXPECT_EQ(clock.now(), 350ms);
    clock.cancel();
    EXPECT_FALSE(clock.sleepFor(1000ms));
    // 300 + 50 = 350; the cancelled sleep adds none of its 1000 ms.
    EXPECT_EQ(clock.now(), 350ms);
}

TEST(Clock, CancelWakesASteadySleepAtOnce)
{
    SteadyClock clock;
    const auto start = std::chrono::steady_clock::now();
    std::thread canceller([&clock] {
        std::this_thread::sleep_for(20ms);
        clock.cancel();
    });
    EXPECT_FALSE(clock.sleepFor(std::chrono::minutes(5)));
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
    EXPECT_TRUE(clock.cancelled());
    // The cancel lasts: a later sleep is refused too.
    EXPECT_FALSE(clock.sleepFor(1ms));
}

TEST(DataPaths, ProgramFolderFirstThenTheInstalledShareFolder)
{
    namespace fs = std::filesystem;
    const test::ScratchDir scratch("tk880-datapaths");
    const fs::path& root = scratch.path();
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share" / "tk880");
    const std::string bin = (root / "bin").string();

    EXPECT_EQ(findDataFile(bin, "KV-610QT.xlsx"), std::nullopt);
    std::ofstream(root / "share" / "tk880" / "KV-610QT.xlsx") << "x";
    EXPECT_EQ(findDataFile(bin, "KV-610QT.xlsx"), (root / "share" / "tk880" / "KV-610QT.xlsx").string());
    // The share copy is still there, so this shows the program folder winning.
    std::ofstream(root / "bin" / "KV-610QT.xlsx") << "x";
    EXPECT_EQ(findDataFile(bin, "KV-610QT.xlsx"), (root / "bin" / "KV-610QT.xlsx").string());
    // A folder of the right name is not a data file.
    fs::create_directories(root / "bin" / "folder.chm");
    EXPECT_EQ(findDataFile(bin, "folder.chm"), std::nullopt);
}

}  // namespace tk880
