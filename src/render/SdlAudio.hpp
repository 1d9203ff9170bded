#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/services/Audio.hpp"

namespace cs {

/// Plays the game's sounds on the default SDL audio device. Every effect is synthesised at
/// start (tones and noise under short envelopes), so no sound file ships; the music loop is
/// synthesised as it plays: a handful of notes at a time cost the mixer little, where the
/// whole loop's samples would hold megabytes for the game's life.
class SdlAudio final : public AudioBackend {
public:
    /// Null when no audio device opens (the game then stays silent); the reason is logged.
    static std::unique_ptr<SdlAudio> Open();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void Play(Sound sound, float volume) override;
    void SetMusicVolume(float volume) override;
    /// Silences the device while the game is hidden, keeping where the music was.
    void Suspend(bool suspended);

    static constexpr int kRate = 44100;
    /// The synthesised samples of an effect, mono in [-1, 1].
    static std::vector<float> Synthesise(Sound sound);
    /// The music loop's length in samples and its sample `i` (taken round the loop).
    static std::size_t MusicLength();
    static float MusicSample(std::size_t i);
    /// The whole music loop, sample by sample.
    static std::vector<float> SynthesiseMusic();

private:
    SdlAudio() = default;
    static void Callback(void* self, std::uint8_t* stream, int bytes);
    void Mix(float* out, int frames);

    struct Voice {
        const std::vector<float>* samples = nullptr;
        std::size_t at = 0;
        float volume = 0.0f;
    };
    std::uint32_t device_ = 0;
    std::array<std::vector<float>, kSoundCount> effects_;
    std::size_t musicAt_ = 0;
    float musicVolume_ = 0.0f;
    std::array<Voice, 12> voices_{};
};

}  // namespace cs
