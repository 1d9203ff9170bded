#pragma once
#include <cstddef>

namespace cs {

/// Where pulses go: a window build installs a device back end (a phone's motor, a pad's
/// rumble); headless runs and tests keep the silent one or a recording one.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    /// `strength` in (0, 1], `milliseconds` above 0.
    virtual void Pulse(float strength, int milliseconds) = 0;
};

/// Haptic pulses, switched off by the player's setting.
class Haptics {
public:
    /// Null: no motor, pulses are only counted. The back end must outlive its use here.
    void SetBackend(HapticsBackend* backend) { backend_ = backend; }
    /// Off: pulses are neither felt nor counted.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }

    /// One short, strong pulse (a purchase, a win).
    void HeavyImpact();
    /// Pulses delivered since start.
    std::size_t HeavyImpactCount() const { return heavyImpacts_; }

private:
    HapticsBackend* backend_ = nullptr;
    bool enabled_ = true;
    std::size_t heavyImpacts_ = 0;
};

}  // namespace cs
