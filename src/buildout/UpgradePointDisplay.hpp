#pragma once
#include <string_view>
#include <vector>

#include "platform/scene/Component.hpp"

namespace cs {

class PrefsStore;

/// The upgrade station. Holds the price and value ladders of the three upgrade tracks (walking
/// speed, player book capacity, assistant book capacity); the stored level of a track picks the
/// value in force.
class UpgradePointDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    // Track ladders, authored: price i takes level i to i + 1; value i is in force at level i.
    std::vector<int> SpeedUpgradePrice;
    std::vector<float> SpeedByLevel;
    std::vector<int> pickupCountUpgradePrice;
    std::vector<int> pickupCountLevel;
    std::vector<int> AiStackUpgradePrice;
    std::vector<int> AiStackByLevel;

    /// Stored level of a track (0 when the key is absent).
    static int StoredLevel(const PrefsStore& prefs, std::string_view key);
    /// Highest level a track with these prices can store: prices.size() − 1, or 0 without prices.
    static int LevelBound(const std::vector<int>& prices);
    /// Value in force at `level` on the track priced by `prices`. A level past the track's bound
    /// (a damaged save) reads the bound's entry, a negative one entry 0; an empty value list
    /// gives `fallback`.
    static float ValueAt(const std::vector<float>& values, const std::vector<int>& prices,
                         int level, float fallback);
    static int ValueAt(const std::vector<int>& values, const std::vector<int>& prices, int level,
                       int fallback);

    float SpeedAt(int level, float fallback) const {
        return ValueAt(SpeedByLevel, SpeedUpgradePrice, level, fallback);
    }
    int PickupCountAt(int level, int fallback) const {
        return ValueAt(pickupCountLevel, pickupCountUpgradePrice, level, fallback);
    }
    int AiStackAt(int level, int fallback) const {
        return ValueAt(AiStackByLevel, AiStackUpgradePrice, level, fallback);
    }
};

}  // namespace cs
