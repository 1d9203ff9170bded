// The in-game pause and mute buttons on the authored clinic, pressed with the pointer as a
// player would, and the sound settings they keep across a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "AuthoredClinic.hpp"
#include "clinic/HudControls.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/InputScript.hpp"
#include "platform/prefs/SqlitePrefs.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/Audio.hpp"
#include "platform/services/Log.hpp"
#include "platform/ui/UiElements.hpp"
#include "support/CountingComponent.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = AuthoredClinic::kDt;

// Centres of the buttons on a 540 × 960 screen (pause top-left, mute top-right, 76 px each);
// pointer y counts up from the bottom.
constexpr const char* kPause = "\"x\": 58, \"y\": 886";
constexpr const char* kMute = "\"x\": 482, \"y\": 886";

struct Clinic : AuthoredClinic {
    using AuthoredClinic::AuthoredClinic;
    HudControls& hud() { return Find<HudControls>(); }
};

Routine CountResumes(int& resumes) {
    for (;;) {
        co_await NextFrame{};
        ++resumes;
    }
}

// Paused by its button: no frame, fixed step or routine runs, game time and the wallet stand
// still, and the patients stay where they are; the same button resumes. Neither press steers.
TEST(ClinicHud, ThePauseButtonStopsTheWorldAndResumesItWithoutSteering) {
    Clinic c;
    ASSERT_TRUE(c.loaded);
    CountingComponent& counter = c.world().CreateObject("Counter").Add<CountingComponent>();
    int resumes = 0;
    c.world().Start();
    counter.StartRoutine(CountResumes(resumes));
    // The pausing press slides off the button and back before it lets go while the world still
    // runs: a steer anywhere else, here only the button's.
    c.Play("{\"t\": 2.0, \"pointer\": \"down\", " + std::string(kPause) +
           "}, {\"t\": 2.1, \"pointer\": \"move\", \"x\": 200, \"y\": 600}" +
           ", {\"t\": 2.6, \"pointer\": \"move\", " + kPause +
           "}, {\"t\": 2.65, \"pointer\": \"up\"}, " + Tap(5.5, kPause));
    LevelManager& lm = *LevelManager::instance;
    PlayerDisplay& player = *lm.player;
    const glm::vec3 start = player.Object().Position();

    c.Steps(int(2.8 / kDt));  // the pausing press is let go
    ASSERT_TRUE(c.world().Held());
    ASSERT_TRUE(c.hud().Paused());
    const std::uint64_t frame = c.world().GetTime().frame;
    const double time = c.world().GetTime().time;
    const int frames = counter.Count("OnFrame"), fixed = counter.Count("OnFixedStep");
    const int resumed = resumes, money = lm.money;
    const std::size_t patients = lm.patientList.size();
    c.Steps(int(2.5 / kDt));  // held, past when the spawner would have sent someone
    EXPECT_EQ(c.world().GetTime().frame, frame);
    EXPECT_EQ(c.world().GetTime().time, time);
    EXPECT_EQ(counter.Count("OnFrame"), frames);
    EXPECT_EQ(counter.Count("OnFixedStep"), fixed);
    EXPECT_EQ(counter.Count("OnLateFrame"), frames);
    EXPECT_EQ(resumes, resumed);
    EXPECT_EQ(lm.money, money);
    EXPECT_EQ(lm.patientList.size(), patients);

    c.Steps(int(1.0 / kDt));  // the tap at 5.5 s on the player's clock resumes
    EXPECT_FALSE(c.world().Held());
    EXPECT_GT(counter.Count("OnFrame"), frames);
    EXPECT_GT(resumes, resumed);
    const glm::vec3 end = player.Object().Position();
    EXPECT_LT(glm::distance(glm::vec2(start.x, start.z), glm::vec2(end.x, end.z)), 0.01f);
}

// Mute by its button silences effects and music; volumes and mute are kept in the store under
// their own keys and restored on the next start.
TEST(ClinicHud, MuteIsOneTapAndTheSoundSettingsSurviveARestart) {
    const fs::path save = fs::path(testing::TempDir()) / "couchside_hud_settings";
    fs::remove_all(save);
    fs::create_directories(save);
    {
        Clinic c(save);
        ASSERT_TRUE(c.loaded);
        c.world().Start();
        Audio& audio = c.runtime.GetAudio();
        EXPECT_FALSE(audio.Muted()) << "sound is on for a new player";
        audio.SetEffectsVolume(0.3f);
        audio.SetMusicVolume(0.2f);
        c.Play(Tap(1.0, kMute));
        c.Steps(int(1.5 / kDt));
        EXPECT_TRUE(audio.Muted());
        EXPECT_FALSE(c.world().Held()) << "mute is not pause";
        EXPECT_EQ(c.hud().muteIcon->sprite, c.hud().soundOffSprite);
        EXPECT_EQ(c.runtime.Prefs().GetInt(keys::SoundMuted), 1);
    }
    {
        Clinic c(save);
        ASSERT_TRUE(c.loaded);
        c.world().Start();
        Audio& audio = c.runtime.GetAudio();
        EXPECT_TRUE(audio.Muted());
        EXPECT_FLOAT_EQ(audio.EffectsVolume(), 0.3f);
        EXPECT_FLOAT_EQ(audio.MusicVolume(), 0.2f);
        EXPECT_EQ(c.hud().muteIcon->sprite, c.hud().soundOffSprite);
        c.Play(Tap(0.5, kMute));  // and back on
        c.Steps(int(1.0 / kDt));
        EXPECT_FALSE(audio.Muted());
        EXPECT_EQ(c.runtime.Prefs().GetInt(keys::SoundMuted), 0);
    }
    fs::remove_all(save);
}

}  // namespace
}  // namespace cs::test
