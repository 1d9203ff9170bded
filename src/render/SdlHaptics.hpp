#pragma once
#include <memory>

#include "platform/services/Haptics.hpp"

// SDL's own struct names, declared here so that SDL's headers stay out of this one.
struct _SDL_Haptic;          // NOLINT(bugprone-reserved-identifier)
struct _SDL_GameController;  // NOLINT(bugprone-reserved-identifier)

namespace cs {

/// Pulses through SDL: the first haptic device (a phone's vibrator) or, without one, the first
/// game controller's rumble.
class SdlHaptics final : public HapticsBackend {
public:
    /// Null when nothing can pulse; the game then only counts pulses.
    static std::unique_ptr<SdlHaptics> Open();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void Pulse(float strength, int milliseconds) override;

private:
    SdlHaptics() = default;
    _SDL_Haptic* haptic_ = nullptr;
    _SDL_GameController* pad_ = nullptr;
};

}  // namespace cs
