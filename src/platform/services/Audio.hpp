#pragma once
#include <cstddef>
#include <string_view>

namespace cs {

/// The game's sound effects, each synthesised by the audio back end.
enum class Sound {
    BookPickup,    // a book taken from a shelf onto the player's stack
    Coin,          // money collected into the wallet
    ZonePay,       // one unit paid into a buy zone
    Purchase,      // a zone or upgrade bought
    TreatmentEnd,  // a patient's talk is over
    PatientPay,    // a patient leaves money at the desk
    Unlock,        // a room opened
};
inline constexpr std::size_t kSoundCount = 7;
std::string_view SoundName(Sound sound);

/// Where sounds go. The game plays through Audio; a window build installs a device back end,
/// headless runs and tests keep the silent one (or a recording one).
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// `volume` in [0, 1], already scaled by the effects volume and mute; never 0.
    virtual void Play(Sound sound, float volume) = 0;
    /// The music loop's volume in [0, 1]; 0 stops it.
    virtual void SetMusicVolume(float volume) = 0;
};

/// Plays nothing: no device is opened, so runs without audio hardware work the same.
class NullAudioBackend final : public AudioBackend {
public:
    void Play(Sound, float) override {}
    void SetMusicVolume(float) override {}
};

/// The game's audio service: effects by name, music on or off, volumes and a mute.
class Audio {
public:
    Audio();
    /// Null: the silent back end. The back end must outlive its use here.
    void SetBackend(AudioBackend* backend);

    void Play(Sound sound);

    void SetMusicOn(bool on);
    void SetMusicVolume(float volume);    // clamped to [0, 1]
    void SetEffectsVolume(float volume);  // clamped to [0, 1]
    void SetMuted(bool muted);
    bool MusicOn() const { return musicOn_; }
    float MusicVolume() const { return musicVolume_; }
    float EffectsVolume() const { return effectsVolume_; }
    bool Muted() const { return muted_; }
    /// Effects asked for, audible or not.
    std::size_t PlayCount() const { return playCount_; }

private:
    void ApplyMusic();

    NullAudioBackend silent_;
    AudioBackend* backend_;
    bool musicOn_ = true;
    float musicVolume_ = 0.5f;
    float effectsVolume_ = 0.8f;
    bool muted_ = false;
    std::size_t playCount_ = 0;
};

}  // namespace cs
