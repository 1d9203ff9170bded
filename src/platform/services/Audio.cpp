/*
 * Turns sound requests and volume settings into calls on one backend, with silent_ standing in for
 * null. Effects read their volume when played, while music changes are pushed at once through
 * ApplyMusic, also to a newly set backend.
 */
#include "platform/services/Audio.hpp"

#include <algorithm>
#include <cmath>

namespace cs {

std::string_view SoundName(Sound sound) {
    switch (sound) {
        case Sound::BookPickup:
            return "BookPickup";
        case Sound::Coin:
            return "Coin";
        case Sound::ZonePay:
            return "ZonePay";
        case Sound::Purchase:
            return "Purchase";
        case Sound::TreatmentEnd:
            return "TreatmentEnd";
        case Sound::PatientPay:
            return "PatientPay";
        case Sound::Unlock:
            return "Unlock";
    }
    return "?";
}

namespace {
float Unit(float v) {
    // Clamping would let NaN through, so non-finite input becomes 0: 1.5 gives 1, infinity gives
    // 0.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

Audio::Audio() : backend_(&silent_) {}

void Audio::SetBackend(AudioBackend* backend) {
    backend_ = backend ? backend : &silent_;
    ApplyMusic();
}

void Audio::Play(Sound sound) {
    // Counts requests, even those muted or at zero volume that never reach the backend.
    ++playCount_;
    const float volume = muted_ ? 0.0f : effectsVolume_;
    if (volume > 0.0f) backend_->Play(sound, volume);
}

void Audio::SetMusicOn(bool on) {
    musicOn_ = on;
    ApplyMusic();
}

void Audio::SetMusicVolume(float volume) {
    musicVolume_ = Unit(volume);
    ApplyMusic();
}

void Audio::SetEffectsVolume(float volume) {
    effectsVolume_ = Unit(volume);
}

void Audio::SetMuted(bool muted) {
    muted_ = muted;
    ApplyMusic();
}

void Audio::ApplyMusic() {
    backend_->SetMusicVolume(musicOn_ && !muted_ ? musicVolume_ : 0.0f);
}

}  // namespace cs
