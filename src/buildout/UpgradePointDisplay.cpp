#include "buildout/UpgradePointDisplay.hpp"

#include <algorithm>

#include "data/ContentRules.hpp"
#include "platform/prefs/PrefsStore.hpp"

namespace cs {

namespace {

template <class T>
T Lookup(const std::vector<T>& values, const std::vector<int>& prices, int level, T fallback) {
    if (values.empty()) return fallback;
    // The station never stores a level past the track's end, but a damaged save can. A value
    // list shorter than the prices is an authoring error; stay inside it all the same.
    const int last =
        std::min(UpgradePointDisplay::LevelBound(prices), static_cast<int>(values.size()) - 1);
    return values[static_cast<std::size_t>(std::clamp(level, 0, last))];
}

}  // namespace

int UpgradePointDisplay::LevelBound(const std::vector<int>& prices) {
    return prices.empty() ? 0 : static_cast<int>(prices.size()) - 1;
}

int UpgradePointDisplay::StoredLevel(const PrefsStore& prefs, std::string_view key) {
    return prefs.GetInt(key);
}

float UpgradePointDisplay::ValueAt(const std::vector<float>& values, const std::vector<int>& prices,
                                   int level, float fallback) {
    return Lookup(values, prices, level, fallback);
}

int UpgradePointDisplay::ValueAt(const std::vector<int>& values, const std::vector<int>& prices,
                                 int level, int fallback) {
    return Lookup(values, prices, level, fallback);
}

const ComponentType& UpgradePointDisplay::StaticType() {
    static const ComponentType type = DescribeComponent<UpgradePointDisplay>(
        "UpgradePointDisplay",
        {Field<&UpgradePointDisplay::SpeedUpgradePrice>("SpeedUpgradePrice"),
         Field<&UpgradePointDisplay::SpeedByLevel>("SpeedByLevel"),
         Field<&UpgradePointDisplay::pickupCountUpgradePrice>("pickupCountUpgradePrice"),
         Field<&UpgradePointDisplay::pickupCountLevel>("pickupCountLevel"),
         Field<&UpgradePointDisplay::AiStackUpgradePrice>("AiStackUpgradePrice"),
         Field<&UpgradePointDisplay::AiStackByLevel>("AiStackByLevel")});
    return type;
}

namespace {
const TypeRegistration registration{UpgradePointDisplay::StaticType()};

// A stored level L is charged P[L] and indexes V[L], so V needs a value for every price, and
// V[0] is a new game's value even when the track has no prices.
void CheckTrack(const std::vector<int>& prices, std::size_t values, std::string_view priceField,
                std::string_view valueField, const RuleCheck& check) {
    for (std::size_t i = 0; i < prices.size(); ++i)
        if (prices[i] < 1)
            check.Fail(std::string(priceField) + "/" + std::to_string(i), "a price of at least 1",
                       std::to_string(prices[i]));
    const std::size_t needed = std::max<std::size_t>(prices.size(), 1);
    if (values < needed)
        check.Fail(valueField,
                   "at least as many values as " + std::string(priceField) + " has prices (" +
                       std::to_string(needed) + ")",
                   std::to_string(values) + (values == 1 ? " value" : " values"));
}

void CheckUpgrades(const UpgradePointDisplay& u, const RuleCheck& check) {
    CheckTrack(u.SpeedUpgradePrice, u.SpeedByLevel.size(), "SpeedUpgradePrice", "SpeedByLevel",
               check);
    CheckTrack(u.pickupCountUpgradePrice, u.pickupCountLevel.size(), "pickupCountUpgradePrice",
               "pickupCountLevel", check);
    CheckTrack(u.AiStackUpgradePrice, u.AiStackByLevel.size(), "AiStackUpgradePrice",
               "AiStackByLevel", check);
}
const RuleRegistration upgradeRules{&CheckUpgrades};
}  // namespace

}  // namespace cs
