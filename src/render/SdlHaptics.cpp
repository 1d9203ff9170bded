/*
 * Open settles on one device and the destructor closes it, so at most one of haptic_ and pad_ is
 * set and Pulse plays on that one. A haptic device that opens but cannot rumble is closed again,
 * which lets the controller search run.
 */
#include "render/SdlHaptics.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "platform/services/Log.hpp"

namespace cs {

std::unique_ptr<SdlHaptics> SdlHaptics::Open() {
    std::unique_ptr<SdlHaptics> h(new SdlHaptics());
    if ((SDL_WasInit(SDL_INIT_HAPTIC) || SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) &&
        SDL_NumHaptics() > 0) {
        h->haptic_ = SDL_HapticOpen(0);
        if (h->haptic_ && SDL_HapticRumbleInit(h->haptic_) != 0) {
            SDL_HapticClose(h->haptic_);
            h->haptic_ = nullptr;
        }
    }
    if (!h->haptic_ &&
        (SDL_WasInit(SDL_INIT_GAMECONTROLLER) || SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)) {
        for (int i = 0; i < SDL_NumJoysticks() && !h->pad_; ++i)
            if (SDL_IsGameController(i)) h->pad_ = SDL_GameControllerOpen(i);
    }
    if (!h->haptic_ && !h->pad_) {
        Log::Info("haptics: no device to pulse");
        return nullptr;
    }
    return h;
}

SdlHaptics::~SdlHaptics() {
    if (haptic_) SDL_HapticClose(haptic_);
    if (pad_) SDL_GameControllerClose(pad_);
}

void SdlHaptics::Pulse(float strength, int milliseconds) {
    const float s = std::clamp(strength, 0.0f, 1.0f);
    // A zero or negative length becomes 1 ms; cast to Uint32 as it is, -1 would turn into a huge
    // duration.
    const int ms = std::max(milliseconds, 1);
    if (haptic_) {
        SDL_HapticRumblePlay(haptic_, s, static_cast<Uint32>(ms));
        return;
    }
    if (pad_) {
        // Both motors get the same level on SDL's 16-bit scale: strength 0.5 gives 32768.
        const auto motor = static_cast<Uint16>(std::lround(s * 65535.0f));
        SDL_GameControllerRumble(pad_, motor, motor, static_cast<Uint32>(ms));
    }
}

}  // namespace cs
