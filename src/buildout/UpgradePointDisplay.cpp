#include "buildout/UpgradePointDisplay.hpp"

#include <algorithm>

#include "platform/prefs/PrefsStore.hpp"

namespace cs {

namespace {

template <class T>
T Lookup(const std::vector<T>& values, int level, T fallback) {
    if (values.empty()) return fallback;
    // The station never stores a level outside the list, but a damaged save can.
    const int last = static_cast<int>(values.size()) - 1;
    return values[static_cast<std::size_t>(std::clamp(level, 0, last))];
}

}  // namespace

int UpgradePointDisplay::StoredLevel(const PrefsStore& prefs, std::string_view key) {
    return prefs.GetInt(key);
}

float UpgradePointDisplay::ValueAt(const std::vector<float>& values, int level, float fallback) {
    return Lookup(values, level, fallback);
}

int UpgradePointDisplay::ValueAt(const std::vector<int>& values, int level, int fallback) {
    return Lookup(values, level, fallback);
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
