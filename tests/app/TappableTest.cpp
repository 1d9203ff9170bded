// Every button of the authored clinic a player can tap, on every screen it shows, is big enough
// for a thumb and clear of the others: at least 48 dp across and 8 dp from each neighbour. The
// canvas scales with the screen, so a dp is taken from the screen's short side: 360 dp on the
// narrowest phones, 600 dp on a small tablet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "GameRun.hpp"
#include "clinic/CanvasManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/services/Log.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;
const fs::path kContent = kGameContent;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kMinSize = 48.0f, kMinGap = 8.0f;  // dp

struct Screen {
    const char* name;
    glm::vec2 size;   // pixels
    float shortSide;  // dp
};
constexpr Screen kScreens[] = {{"9:16 phone", {540, 960}, 360},
                               {"9:19.5 phone", {540, 1170}, 360},
                               {"3:4 tablet", {720, 960}, 600}};

/// What is on screen besides the in-game HUD.
struct View {
    const char* name;
    std::function<void(World&)> show;
};

void Activate(World& world, const char* path) {
    GameObject* o = world.FindByPath(path);
    ASSERT_NE(o, nullptr) << path;
    o->SetActive(true);
}

const View kViews[] = {
    {"play", [](World&) {}},
    {"start screen", [](World& w) { Activate(w, "Canvas/TapPanel"); }},
    {"station panel", [](World& w) { Activate(w, "Canvas/StationPanel"); }},
    {"settings panel", [](World& w) { Activate(w, "SettingsCanvas/SettingsPanel"); }},
    {"finish, success", [](World&) { CanvasManager::instance->OpenFinishRect(true); }},
    {"finish, failure", [](World&) { CanvasManager::instance->OpenFinishRect(false); }},
    // Any other panel of the canvas (settings, say), shown over the HUD.
    {"every other panel",
     [](World& w) {
         for (GameObject* panel : w.FindByPath("Canvas")->Children()) {
             const std::string name = panel->Name();
             if (name != "TapPanel" && name != "StationPanel" && name != "Finish" &&
                 name != "MainMenu")
                 panel->SetActive(true);
         }
     }},
};

/// Distance between two boxes (0 when they touch or overlap).
float Apart(const UiRect& a, const UiRect& b) {
    const float dx = std::max({0.0f, a.min.x - b.max.x, b.min.x - a.max.x});
    const float dy = std::max({0.0f, a.min.y - b.max.y, b.min.y - a.max.y});
    return std::sqrt(dx * dx + dy * dy);
}

TEST(Tappables, EveryButtonIsAThumbWideAndClearOfTheOthersOnEveryScreen) {
    Log::SetQuiet(true);
    AnimatorController::SetContentRoot(kContent);
    for (const View& view : kViews) {
        SCOPED_TRACE(view.name);
        Runtime runtime(RuntimeOptions{});
        runtime.Prefs().SetInt(keys::TutorialCompleted, 1);
        std::optional<ContentLibrary> library(std::in_place, runtime.GetWorld(), kContent);
        ASSERT_EQ(library->LoadScene(kContent / "clinic/clinic.scene.json").error, "");
        World& world = runtime.GetWorld();
        world.Start();
        world.Step(kDt);
        view.show(world);
        for (int i = 0; i < 120; ++i) world.Step(kDt);  // fades run their course

        for (const Screen& screen : kScreens) {
            SCOPED_TRACE(screen.name);
            const float dp = std::min(screen.size.x, screen.size.y) / screen.shortSide;  // px
            std::vector<UiRect> buttons;
            for (const UiRect& r : UiLayout::Compute(world, screen.size)) {
                const Button* b = r.object->Get<Button>();
                if (!r.canvas->worldSpace && b && b->IsClickable() && r.alpha > 0.01f)
                    buttons.push_back(r);
            }
            EXPECT_FALSE(buttons.empty());
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const UiRect& a = buttons[i];
                const std::string what = a.object->Path();
                const glm::vec2 size = (a.max - a.min) / dp;
                EXPECT_GE(std::min(size.x, size.y), kMinSize)
                    << what << " is " << size.x << " x " << size.y << " dp";
                EXPECT_TRUE(a.min.x >= 0 && a.min.y >= 0 && a.max.x <= screen.size.x &&
                            a.max.y <= screen.size.y)
                    << what << " is off the screen";
                for (std::size_t j = i + 1; j < buttons.size(); ++j)
                    EXPECT_GE(Apart(a, buttons[j]) / dp, kMinGap)
                        << what << " and " << buttons[j].object->Path() << " are "
                        << Apart(a, buttons[j]) / dp << " dp apart";
            }
        }
        runtime.Quit();
        library.reset();
    }
}

}  // namespace
}  // namespace cs::test
