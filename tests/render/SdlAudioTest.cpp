#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/SdlAudio.hpp"

namespace cs {
namespace {

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    return peak;
}

// Every effect is short, audible, within range, and ends at silence (no click at its end).
TEST(SdlAudio, EachEffectIsAShortAudibleSoundThatEndsQuiet) {
    for (std::size_t i = 0; i < kSoundCount; ++i) {
        const Sound sound = static_cast<Sound>(i);
        const std::vector<float> samples = SdlAudio::Synthesise(sound);
        ASSERT_FALSE(samples.empty()) << SoundName(sound);
        EXPECT_LT(samples.size(), static_cast<std::size_t>(SdlAudio::kRate)) << SoundName(sound);
        EXPECT_GT(Peak(samples), 0.1f) << SoundName(sound);
        EXPECT_LE(Peak(samples), 1.0f) << SoundName(sound);
        EXPECT_LT(std::abs(samples.back()), 0.01f) << SoundName(sound);
    }
}

// The music loop is quiet, several seconds long, and joins its start without a jump.
TEST(SdlAudio, TheMusicIsAQuietSeamlessLoop) {
    const std::vector<float> music = SdlAudio::SynthesiseMusic();
    ASSERT_GT(music.size(), static_cast<std::size_t>(5 * SdlAudio::kRate));
    EXPECT_GT(Peak(music), 0.05f);
    EXPECT_LT(Peak(music), 0.6f);
    EXPECT_LT(std::abs(music.back() - music.front()), 0.05f);
}

// The mixer takes the music sample by sample as it plays: round the loop it repeats exactly,
// and the last note's tail still rings at the loop's start (every note starts from silence, so
// without the wrap the loop's first sample would be silent).
TEST(SdlAudio, TheMusicPlayedSampleBySampleGoesRoundItsLoop) {
    const std::size_t length = SdlAudio::MusicLength();
    ASSERT_EQ(length, SdlAudio::SynthesiseMusic().size());
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, length / 3, length - 1})
        EXPECT_EQ(SdlAudio::MusicSample(i + length), SdlAudio::MusicSample(i)) << i;
    EXPECT_GT(std::abs(SdlAudio::MusicSample(0)), 0.001f);
}

}  // namespace
}  // namespace cs
