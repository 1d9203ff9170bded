#include "buildout/UpgradePointDisplay.hpp"

#include <algorithm>

#include "platform/prefs/PrefsStore.hpp"

namespace cs {

namespace {

template <class T>
T Lookup(const std::vector<T>& values, const std::vector<int>& prices, int level, T fallback) {
    if (values.empty()) return fallback;
    // The station never stores a level past the track's end, but a damaged save can. A value
    // list shorter than the prices is an authoring error; stay inside it all the same.
    const int last = std::min(UpgradePointDisplay::LevelBound(prices),
                              static_cast<int>(values.size()) - 1);
    return values[static_cast<std::size_t>(std::clamp(level, 0, last))];
}

}  // namespace

int UpgradePointDisplay::LevelBound(const std::vector<int>& prices) {
    return prices.empty() ? 0 : static_cast<int>(prices.size()) - 1;
}

int UpgradePointDisplay::StoredLevel(const PrefsStore& prefs, std::string_view key) {
    return prefs.GetInt(key);
}

float UpgradePointDisplay::ValueAt(const std::vector<float>& values,
                                   const std::vector<int>& prices, int level, float fallback) {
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
}  // namespace

}  // namespace cs
