#pragma once
#include <cstddef>

namespace cs {

/// Haptic pulses. The desktop back end has no motor: it records and logs each pulse.
class Haptics {
public:
    void HeavyImpact();
    std::size_t HeavyImpactCount() const { return heavyImpacts_; }

private:
    std::size_t heavyImpacts_ = 0;
};

}  // namespace cs
