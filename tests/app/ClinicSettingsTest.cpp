// The settings panel on the authored clinic, used with the pointer as a player would: sliders
// dragged, switches tapped, the panel closed; what it saves comes back on the next start, and
// nothing pressed on it ever walks the therapist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <glm/geometric.hpp>

#include "AuthoredClinic.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "clinic/SettingsPanel.hpp"
#include "platform/services/AppControl.hpp"
#include "platform/services/Audio.hpp"
#include "platform/services/Haptics.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = AuthoredClinic::kDt;

// Where the panel's controls sit on a 540 × 960 screen (pointer y counts up from the bottom).
// The sliders run from x = 64 to x = 476.
const std::string kGear = "\"x\": 146, \"y\": 886";
const std::string kHaptics = "\"x\": 416, \"y\": 364";
const std::string kBatterySaver = "\"x\": 416, \"y\": 272";
const std::string kClose = "\"x\": 450, \"y\": 700";
const std::string kCard = "\"x\": 150, \"y\": 700";     // the card's bare middle
const std::string kOutside = "\"x\": 270, \"y\": 120";  // the dim cover below the card
constexpr float kMusicY = 580.0f, kEffectsY = 460.0f, kSliderLeft = 64.0f, kSliderWidth = 412.0f;

std::string At(float x, float y) {
    return "\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y);
}
std::string Event(double t, const char* pointer, const std::string& where) {
    return "{\"t\": " + std::to_string(t) + ", \"pointer\": \"" + pointer + "\"" +
           (where.empty() ? "" : ", " + where) + "}";
}
/// A drag along a slider from `fromShare` to `toShare` of its width, let go at the end.
std::string Drag(double t, float y, float fromShare, float toShare) {
    const auto x = [](float share) { return kSliderLeft + share * kSliderWidth; };
    return Event(t, "down", At(x(fromShare), y)) + ", " +
           Event(t + 0.1, "move", At(x((fromShare + toShare) * 0.5f), y)) + ", " +
           Event(t + 0.2, "move", At(x(toShare), y)) + ", " + Event(t + 0.3, "up", "");
}

/// Steps `seconds` and returns the farthest the therapist got from where it stood before.
float StepsWandering(AuthoredClinic& c, double seconds) {
    const GameObject& player = c.Find<PlayerDisplay>().Object();
    const glm::vec3 from = player.Position();
    float farthest = 0.0f;
    for (int i = 0; i < int(seconds / kDt); ++i) {
        c.Steps(1);
        const glm::vec3 p = player.Position();
        farthest =
            std::max(farthest, glm::distance(glm::vec2(p.x, p.z), glm::vec2(from.x, from.z)));
    }
    return farthest;
}

TEST(ClinicSettings, ThePanelsSettingsAreSavedRestoredAndNoPressOnItSteers) {
    const fs::path save = fs::path(testing::TempDir()) / "couchside_settings_panel";
    fs::remove_all(save);
    fs::create_directories(save);
    {
        AuthoredClinic c(save);
        ASSERT_TRUE(c.loaded);
        c.world().Start();
        SettingsPanel& settings = c.Find<SettingsPanel>();
        AppControl& app = c.runtime.App();
        ASSERT_FALSE(settings.IsOpen());
        EXPECT_TRUE(c.runtime.GetHaptics().Enabled()) << "haptics are on for a new player";
        EXPECT_EQ(app.PacedFrameRate(), 60) << "the game's own request";
        c.Play(Tap(0.5, kGear) + ", " + Tap(1.0, kCard) + ", " + Drag(1.5, kMusicY, 0.25f, 0.75f) +
               ", " + Drag(2.5, kEffectsY, 0.5f, 0.125f) + ", " + Tap(3.5, kHaptics) + ", " +
               Tap(4.0, kBatterySaver) + ", " + Tap(4.5, kClose));
        float wandered = StepsWandering(c, 1.3);
        EXPECT_TRUE(settings.IsOpen()) << "the gear opens it, a tap on the card keeps it open";
        wandered = std::max(wandered, StepsWandering(c, 0.4));
        // Half-way along the music drag: the volume follows the finger.
        EXPECT_NEAR(c.runtime.GetAudio().MusicVolume(), 0.5f, 0.02f);
        EXPECT_FALSE(c.runtime.Prefs().HasKey(keys::MusicVolume)) << "saved once, on release";
        wandered = std::max(wandered, StepsWandering(c, 3.5));

        EXPECT_FALSE(settings.IsOpen());
        EXPECT_NEAR(c.runtime.GetAudio().MusicVolume(), 0.75f, 0.01f);
        EXPECT_NEAR(c.runtime.GetAudio().EffectsVolume(), 0.125f, 0.01f);
        EXPECT_NEAR(c.runtime.Prefs().GetFloat(keys::MusicVolume), 0.75f, 0.01f);
        EXPECT_NEAR(c.runtime.Prefs().GetFloat(keys::EffectsVolume), 0.125f, 0.01f);
        EXPECT_EQ(c.runtime.Prefs().GetInt(keys::HapticsOff), 1);
        EXPECT_EQ(c.runtime.Prefs().GetInt(keys::BatterySaver), 1);
        EXPECT_FALSE(c.runtime.GetHaptics().Enabled());
        EXPECT_EQ(app.TargetFrameRate(), 60) << "the game's request stands";
        EXPECT_EQ(app.PacedFrameRate(), SettingsPanel::kBatterySaverFps);
        EXPECT_LT(wandered, 0.01f) << "taps and drags on the panel never walk the therapist";
    }
    {
        AuthoredClinic c(save);
        ASSERT_TRUE(c.loaded);
        c.world().Start();
        SettingsPanel& settings = c.Find<SettingsPanel>();
        EXPECT_NEAR(c.runtime.GetAudio().MusicVolume(), 0.75f, 0.01f);
        EXPECT_NEAR(c.runtime.GetAudio().EffectsVolume(), 0.125f, 0.01f);
        EXPECT_FALSE(c.runtime.GetHaptics().Enabled());
        EXPECT_EQ(c.runtime.App().PacedFrameRate(), SettingsPanel::kBatterySaverFps)
            << "after the game's own 60 fps request at start";
        // Opened, it shows what was saved; a press on the dim outside neither closes it nor
        // steers; its close button does.
        c.Play(Tap(0.5, kGear) + ", " + Tap(1.2, kOutside) + ", " + Tap(1.5, kClose));
        float wandered = StepsWandering(c, 1.0);
        ASSERT_TRUE(settings.IsOpen());
        EXPECT_NEAR(settings.musicSlider->value, 0.75f, 0.01f);
        EXPECT_NEAR(settings.effectsSlider->value, 0.125f, 0.01f);
        EXPECT_EQ(settings.hapticsText->text, "Off");
        EXPECT_EQ(settings.batterySaverText->text, "On");
        wandered = std::max(wandered, StepsWandering(c, 0.4));
        EXPECT_TRUE(settings.IsOpen());
        wandered = std::max(wandered, StepsWandering(c, 1.0));
        EXPECT_FALSE(settings.IsOpen());
        EXPECT_LT(wandered, 0.01f);
    }
    fs::remove_all(save);
}

}  // namespace
}  // namespace cs::test
