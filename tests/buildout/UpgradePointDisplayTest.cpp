#include <gtest/gtest.h>

#include <vector>

#include "buildout/UpgradePointDisplay.hpp"
#include "clinic/SaveKeys.hpp"
#include "platform/prefs/MemoryPrefs.hpp"

namespace cs {
namespace {

TEST(UpgradePointDisplay, TheStoredLevelPicksTheValueInForce) {
    const std::vector<int> prices{100, 200, 300};
    const std::vector<int> counts{2, 3, 5};
    const std::vector<float> speeds{4.0f, 4.5f, 5.25f};
    struct Case {
        int level;
        int count;
        float speed;
    };
    const Case cases[] = {
        {0, 2, 4.0f},
        {1, 3, 4.5f},
        {2, 5, 5.25f},
        // A damaged save: past the list reads the last entry, below it entry 0.
        {3, 5, 5.25f},
        {2147483647, 5, 5.25f},
        {-1, 2, 4.0f},
        {-2147483647 - 1, 2, 4.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpgradePointDisplay::ValueAt(counts, prices, c.level, -7), c.count) << c.level;
        EXPECT_FLOAT_EQ(UpgradePointDisplay::ValueAt(speeds, prices, c.level, -7.0f), c.speed)
            << c.level;
    }
}

// Values authored past the last storable level are never in force: a damaged level reads the
// value of the highest level the station can store, prices.size() − 1.
TEST(UpgradePointDisplay, ADamagedLevelReadsTheHighestStorableLevel) {
    UpgradePointDisplay station;
    station.SpeedUpgradePrice = {100, 200};
    station.SpeedByLevel = {4.0f, 5.0f, 6.5f, 9.0f};
    station.pickupCountUpgradePrice = {50, 80, 120};
    station.pickupCountLevel = {2, 3, 5, 8, 13};
    station.AiStackUpgradePrice = {70};
    station.AiStackByLevel = {1, 2, 3};
    for (int level : {7, 2147483647}) {
        EXPECT_FLOAT_EQ(station.SpeedAt(level, 0.0f), 5.0f) << level;
        EXPECT_EQ(station.PickupCountAt(level, 0), 5) << level;
        EXPECT_EQ(station.AiStackAt(level, 0), 1) << level;
    }
    EXPECT_FLOAT_EQ(station.SpeedAt(1, 0.0f), 5.0f);
    EXPECT_EQ(station.PickupCountAt(2, 0), 5);
    EXPECT_EQ(UpgradePointDisplay::LevelBound(station.pickupCountUpgradePrice), 2);
    EXPECT_EQ(UpgradePointDisplay::LevelBound({}), 0);
    // Values shorter than the prices (an authoring error) still stay inside the values.
    station.pickupCountLevel = {2, 3};
    EXPECT_EQ(station.PickupCountAt(2, 0), 3);
}

TEST(UpgradePointDisplay, AnEmptyLadderGivesTheFallback) {
    UpgradePointDisplay station;
    for (int level : {0, 1, -1}) {
        EXPECT_FLOAT_EQ(station.SpeedAt(level, 3.5f), 3.5f);
        EXPECT_EQ(station.PickupCountAt(level, 4), 4);
        EXPECT_EQ(station.AiStackAt(level, 1), 1);
    }
    station.AiStackByLevel = {6};  // a single entry: finished from the start, V[0] for good
    EXPECT_EQ(station.AiStackAt(0, 1), 6);
    EXPECT_EQ(station.AiStackAt(5, 1), 6);
}

TEST(UpgradePointDisplay, AnAbsentKeyIsLevelZero) {
    MemoryPrefs prefs;
    EXPECT_EQ(UpgradePointDisplay::StoredLevel(prefs, keys::UpgradeAiStackCount), 0);
    prefs.SetInt(keys::UpgradeAiStackCount, 2);
    EXPECT_EQ(UpgradePointDisplay::StoredLevel(prefs, keys::UpgradeAiStackCount), 2);
}

}  // namespace
}  // namespace cs
