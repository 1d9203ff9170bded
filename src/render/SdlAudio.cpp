#include "render/SdlAudio.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/services/Log.hpp"

namespace cs {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

struct Note {
    float start, length;  // seconds
    float hz, hzEnd;      // a glide from hz to hzEnd
    float gain;
    float noise = 0.0f;  // share of white noise
};

// Quick attack, exponential decay: every effect is a few plucked or blown notes.
void AddNote(std::vector<float>& out, const Note& n, std::uint32_t& seed) {
    const auto first = static_cast<std::size_t>(n.start * SdlAudio::kRate);
    const auto count = static_cast<std::size_t>(n.length * SdlAudio::kRate);
    if (out.size() < first + count) out.resize(first + count, 0.0f);
    float phase = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / SdlAudio::kRate;
        const float k = static_cast<float>(i) / static_cast<float>(count);
        const float hz = n.hz + (n.hzEnd - n.hz) * k;
        phase += kTau * hz / SdlAudio::kRate;
        const float attack = std::min(1.0f, t / 0.004f);
        const float env = attack * std::exp(-4.0f * k) * (1.0f - k);
        seed = seed * 1664525u + 1013904223u;
        const float white = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        const float tone = std::sin(phase) + 0.25f * std::sin(2.0f * phase);
        out[first + i] += n.gain * env * ((1.0f - n.noise) * tone + n.noise * white);
    }
}

std::vector<float> Render(std::initializer_list<Note> notes) {
    std::vector<float> out;
    std::uint32_t seed = 12345u;
    for (const Note& n : notes) AddNote(out, n, seed);
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
    return out;
}

}  // namespace

std::vector<float> SdlAudio::Synthesise(Sound sound) {
    switch (sound) {
        case Sound::BookPickup:  // a paper flick
            return Render({{0.0f, 0.07f, 900.0f, 500.0f, 0.35f, 0.7f}});
        case Sound::Coin:  // two bright pings a fourth apart
            return Render(
                {{0.0f, 0.09f, 1319.0f, 1319.0f, 0.35f}, {0.05f, 0.16f, 1760.0f, 1760.0f, 0.35f}});
        case Sound::ZonePay:  // a soft tick, repeated many times a second
            return Render({{0.0f, 0.035f, 1100.0f, 1000.0f, 0.18f, 0.2f}});
        case Sound::Purchase:  // a rising major arpeggio
            return Render({{0.0f, 0.14f, 523.0f, 523.0f, 0.3f},
                           {0.08f, 0.14f, 659.0f, 659.0f, 0.3f},
                           {0.16f, 0.3f, 784.0f, 784.0f, 0.3f}});
        case Sound::TreatmentEnd:  // a warm falling pair
            return Render(
                {{0.0f, 0.25f, 660.0f, 660.0f, 0.28f}, {0.14f, 0.35f, 494.0f, 494.0f, 0.28f}});
        case Sound::PatientPay:  // a register chime with a little rattle
            return Render({{0.0f, 0.06f, 2000.0f, 1500.0f, 0.2f, 0.8f},
                           {0.04f, 0.22f, 1047.0f, 1047.0f, 0.3f}});
        case Sound::Unlock:  // a fanfare sweep
            return Render({{0.0f, 0.5f, 392.0f, 784.0f, 0.25f},
                           {0.2f, 0.2f, 784.0f, 784.0f, 0.25f},
                           {0.32f, 0.5f, 1047.0f, 1047.0f, 0.3f}});
    }
    return {};
}

namespace {

// Eight bars of a slow arpeggio over four chords: a note a beat, a bass note a bar.
constexpr float kBeat = 0.5f;
constexpr int kBeats = 32;
const std::size_t kMusicLoop = static_cast<std::size_t>(kBeats * kBeat * SdlAudio::kRate);

struct MusicNote {
    std::size_t first, count;  // samples
    float hz, gain;
};

const std::vector<MusicNote>& MusicNotes() {
    static const std::vector<MusicNote> notes = [] {
        static constexpr float kChords[4][3] = {{261.6f, 329.6f, 392.0f},
                                                {220.0f, 261.6f, 329.6f},
                                                {174.6f, 220.0f, 261.6f},
                                                {196.0f, 246.9f, 293.7f}};
        const auto note = [](float at, float length, float hz, float gain) {
            return MusicNote{static_cast<std::size_t>(at * SdlAudio::kRate),
                             static_cast<std::size_t>(length * SdlAudio::kRate), hz, gain};
        };
        std::vector<MusicNote> out;
        for (int beat = 0; beat < kBeats; ++beat) {
            const float* chord = kChords[(beat / 8) % 4];
            const float hz = chord[beat % 3] * (beat % 4 == 3 ? 2.0f : 1.0f);
            const float at = static_cast<float>(beat) * kBeat;
            out.push_back(note(at, 0.9f, hz, 0.12f));
            if (beat % 4 == 0) out.push_back(note(at, 1.8f, chord[0] / 2, 0.1f));
        }
        return out;
    }();
    return notes;
}

// A note's sample `j` samples after it starts: the same pluck as the effects' notes.
float NoteSample(const MusicNote& n, std::size_t j) {
    const float t = static_cast<float>(j) / SdlAudio::kRate;
    const float k = static_cast<float>(j) / static_cast<float>(n.count);
    // The phase from whole cycles counted in double, so it stays exact however long it rings.
    const double cycles = static_cast<double>(n.hz) * static_cast<double>(j + 1) / SdlAudio::kRate;
    const float phase = kTau * static_cast<float>(cycles - std::floor(cycles));
    const float attack = std::min(1.0f, t / 0.004f);
    const float env = attack * std::exp(-4.0f * k) * (1.0f - k);
    return n.gain * env * (std::sin(phase) + 0.25f * std::sin(2.0f * phase));
}

}  // namespace

std::size_t SdlAudio::MusicLength() {
    return kMusicLoop;
}

float SdlAudio::MusicSample(std::size_t i) {
    i %= kMusicLoop;
    float s = 0.0f;
    for (const MusicNote& n : MusicNotes()) {
        // A tail past the loop's end rings on at its start, so the loop's end meets its start.
        const std::size_t j = i >= n.first ? i - n.first : i + kMusicLoop - n.first;
        if (j < n.count) s += NoteSample(n, j);
    }
    return std::clamp(s, -1.0f, 1.0f);
}

std::vector<float> SdlAudio::SynthesiseMusic() {
    std::vector<float> out(kMusicLoop);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = MusicSample(i);
    return out;
}

std::unique_ptr<SdlAudio> SdlAudio::Open() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio: no audio, the game stays silent: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlAudio> audio(new SdlAudio());
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlAudio::Callback;
    want.userdata = audio.get();
    SDL_AudioSpec have{};
    // Opened paused: nothing is synthesised for a device that is not there.
    audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio->device_ == 0) {
        Log::Warning(std::string("audio: no audio device, the game stays silent: ") +
                     SDL_GetError());
        return nullptr;
    }
    for (std::size_t i = 0; i < kSoundCount; ++i)
        audio->effects_[i] = Synthesise(static_cast<Sound>(i));
    SDL_PauseAudioDevice(audio->device_, 0);
    return audio;
}

SdlAudio::~SdlAudio() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SdlAudio::Play(Sound sound, float volume) {
    const auto index = static_cast<std::size_t>(sound);
    if (index >= kSoundCount) return;
    SDL_LockAudioDevice(device_);
    // A free voice, or else the one nearest its end.
    Voice* pick = &voices_[0];
    for (Voice& v : voices_) {
        if (!v.samples) {
            pick = &v;
            break;
        }
        if (v.samples->size() - v.at < pick->samples->size() - pick->at) pick = &v;
    }
    *pick = {&effects_[index], 0, volume};
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::SetMusicVolume(float volume) {
    SDL_LockAudioDevice(device_);
    musicVolume_ = volume * 0.35f;  // the music stays under the effects
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Suspend(bool suspended) {
    SDL_PauseAudioDevice(device_, suspended ? 1 : 0);
}

void SdlAudio::Callback(void* self, std::uint8_t* stream, int bytes) {
    static_cast<SdlAudio*>(self)->Mix(reinterpret_cast<float*>(stream),
                                      bytes / static_cast<int>(sizeof(float)));
}

void SdlAudio::Mix(float* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        float s = 0.0f;
        if (musicVolume_ > 0.0f) {
            s += MusicSample(musicAt_) * musicVolume_;
            musicAt_ = (musicAt_ + 1) % kMusicLoop;
        }
        for (Voice& v : voices_) {
            if (!v.samples) continue;
            s += (*v.samples)[v.at++] * v.volume;
            if (v.at >= v.samples->size()) v = {};
        }
        out[i] = std::clamp(s, -1.0f, 1.0f);
    }
}

}  // namespace cs
