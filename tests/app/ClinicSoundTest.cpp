// The clinic's sounds on the authored content, played as in the loop test, heard through a
// recording back end: which effect played in which frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GameRun.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/InputScript.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/Audio.hpp"
#include "platform/services/Log.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;

// One effect that reached the back end, stamped with the world's frame number at the moment of the
// call, so that it can be matched to the frame in which the wallet grew.
struct Heard {
    std::uint64_t frame;
    Sound sound;
    float volume;
};

// Stands in for the sound device and keeps the calls in the order they came: effects in one list,
// music volumes in the other. It holds a reference to the world to read the frame number, so the
// world must outlive it.
class RecordingAudio final : public AudioBackend {
public:
    explicit RecordingAudio(const World& world) : world_(world) {}
    void Play(Sound sound, float volume) override {
        heard.push_back({world_.GetTime().frame, sound, volume});
    }
    void SetMusicVolume(float volume) override { music.push_back(volume); }
    std::vector<Heard> heard;
    std::vector<float> music;

private:
    const World& world_;
};

TEST(ClinicSound, EachMoneyGainSoundsInItsFrameAndTheLoopsMomentsAreHeard) {
    Log::SetQuiet(true);
    const fs::path content = kGameContent;
    AnimatorController::SetContentRoot(content);
    Runtime runtime;                                     // in memory
    runtime.Prefs().SetInt(keys::TutorialCompleted, 1);  // the patient stream runs
    World& world = runtime.GetWorld();
    RecordingAudio recording(world);
    // Attached before the scene loads, so sounds and music volumes are recorded from loading and
    // start onwards.
    runtime.GetAudio().SetBackend(&recording);
    std::optional<ContentLibrary> library;
    library.emplace(world, content);
    ASSERT_TRUE(library->LoadScene(content / "clinic/clinic.scene.json").error.empty());
    std::string error;
    std::optional<InputScript> script = InputScript::Load(kGameScripts + "clinic_loop.json", error);
    ASSERT_TRUE(script) << error;
    runtime.GetInput().SetSource(&*script);
    world.Start();
    LevelManager& lm = *LevelManager::instance;

    std::vector<std::uint64_t> gainFrames;
    // 34 × 60 = 2040 steps, 34 seconds of play.
    for (int i = 0; i < 34 * 60; ++i) {
        const int before = lm.money;
        // Read before the step, because the recorder stamps its sounds during it. Read afterwards,
        // the number could already belong to the next frame and the two lists would not match.
        const std::uint64_t frame = world.GetTime().frame;
        world.Step(1.0f / 60.0f);
        // Only the totals before and after the step are compared, so several gains in one frame
        // make a single entry, and a frame that only spends makes none.
        if (lm.money > before) gainFrames.push_back(frame);
    }
    // The checks below call the level manager directly, without stepping the world. The script is
    // also destroyed before the runtime, so the input must let go of it first.
    runtime.GetInput().SetSource(nullptr);

    ASSERT_FALSE(gainFrames.empty()) << "the script collects the patient's money";
    std::vector<std::uint64_t> coinFrames;
    std::set<Sound> kinds;
    for (const Heard& h : recording.heard) {
        kinds.insert(h.sound);
        EXPECT_GT(h.volume, 0.0f);
        if (h.sound == Sound::Coin) coinFrames.push_back(h.frame);
    }
    // Comparing the whole lists checks number and order together: a second coin sound in the same
    // frame would repeat its number in coinFrames and fail, as would a gain without a sound.
    EXPECT_EQ(coinFrames, gainFrames) << "one coin sound in each frame the wallet grew, no other";
    for (Sound s : {Sound::BookPickup, Sound::TreatmentEnd, Sound::PatientPay, Sound::Coin})
        EXPECT_TRUE(kinds.count(s)) << SoundName(s);
    ASSERT_FALSE(recording.music.empty());
    EXPECT_GT(recording.music.back(), 0.0f) << "the music plays by default";

    // Muted: the same moments ask for sounds, none reaches the device, the music stops.
    const std::size_t heardBefore = recording.heard.size();
    runtime.GetAudio().SetMuted(true);
    EXPECT_EQ(recording.music.back(), 0.0f);
    // A gain like those in the loop above, so the unchanged count is due to the muting.
    lm.ChangeMoney(5);
    EXPECT_EQ(recording.heard.size(), heardBefore);
    runtime.GetAudio().SetMuted(false);
    runtime.GetAudio().SetEffectsVolume(0.25f);
    lm.ChangeMoney(5);
    ASSERT_EQ(recording.heard.size(), heardBefore + 1);
    // The coin arrives at the effects volume itself, 0.25, with no further scaling.
    EXPECT_FLOAT_EQ(recording.heard.back().volume, 0.25f);
    lm.ChangeMoney(-5);  // spending is not a gain
    EXPECT_EQ(recording.heard.size(), heardBefore + 1);

    runtime.Quit();
    // The recorder is declared after the runtime and so is destroyed before it. Taking the pointer
    // back keeps the audio service from holding a back end that no longer exists.
    runtime.GetAudio().SetBackend(nullptr);
    library.reset();
}

}  // namespace
}  // namespace cs::test
