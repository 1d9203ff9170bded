// What the HUD lays over the clinic, in the order a player reads it: the settings panel's dim
// cover lies over every world sign and balloon and over the tutorial's hand, and the hand keeps
// inside the safe area beside the step banner it belongs to.
#include <gtest/gtest.h>

#include <string>

#include "GlFixture.hpp"
#include "clinic/SettingsPanel.hpp"
#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/Input.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"

namespace cs::test {
namespace {

constexpr glm::ivec2 kPhone{540, 960};

class HudLayers : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        const std::filesystem::path content = COUCHSIDE_SOURCE_DIR "/content";
        AnimatorController::SetContentRoot(content);
        library_.emplace(s.world(), content);
        const LoadResult r = library_->LoadScene(content / "clinic/clinic.scene.json");
        ASSERT_TRUE(r) << r.error;
        s.input().SetScreenSize(glm::vec2(kPhone));
        s.Start();
        s.Frames(2);  // a new player: the first step's banner and its hand
    }
    void TearDown() override {
        GlFixture::TearDown();
        library_.reset();
    }
    /// The drawn box of the tutorial hand, or of the active step's banner.
    static std::optional<UiRect> Drawn(const std::vector<UiRect>& rects, const std::string& under) {
        for (const UiRect& r : rects) {
            const Image* image = r.object->Get<Image>();
            if (r.alpha > 0.01f && image && image->Enabled() && r.object->Path().find(under) == 0)
                return r;
        }
        return std::nullopt;
    }
    /// The mean brightness of the frame's pixels in [lo, hi), leaving out those in `skip`.
    static double Brightness(const std::vector<std::uint8_t>& px, glm::vec2 lo, glm::vec2 hi,
                             const UiRect& skip, std::size_t& count) {
        double sum = 0.0;
        count = 0;
        for (int y = std::max(0, int(lo.y)); y < std::min(kPhone.y, int(hi.y)); ++y)
            for (int x = std::max(0, int(lo.x)); x < std::min(kPhone.x, int(hi.x)); ++x) {
                if (skip.Contains(glm::vec2(x, y) + 0.5f)) continue;
                const std::size_t i = (std::size_t(y) * kPhone.x + std::size_t(x)) * 4;
                sum += 0.3 * px[i] + 0.59 * px[i + 1] + 0.11 * px[i + 2];
                ++count;
            }
        return count ? sum / double(count) : 0.0;
    }

    std::optional<ContentLibrary> library_;
};

TEST_F(HudLayers, TheSettingsCoverDimsTheWorldsSignsAndTheTutorialHand) {
    renderer_->Render(s.world(), kPhone, SceneBuilder::kFrame);
    const std::vector<std::uint8_t> before = renderer_->ReadPixels();
    std::vector<std::pair<std::string, std::pair<glm::vec2, glm::vec2>>> boxes;
    for (const auto& t : renderer_->WorldTexts())
        if (t.capPixels > 0.0f) boxes.push_back({t.object->Path(), {t.boxMin, t.boxMax}});
    const std::optional<UiRect> hand =
        Drawn(UiLayout::Compute(s.world(), glm::vec2(kPhone)), "Tutorial/Guide/HandHint");
    ASSERT_TRUE(hand);
    boxes.push_back({"the tutorial hand", {hand->min, hand->max}});
    ASSERT_GE(boxes.size(), 3u);  // a shelf's sign, the desk's, the hand

    GameObject* settings = s.world().FindByPath("CanvasManager");
    ASSERT_NE(settings, nullptr);
    SettingsPanel* panel = settings->Get<SettingsPanel>();
    ASSERT_NE(panel, nullptr);
    panel->ToggleSettings();
    ASSERT_TRUE(panel->IsOpen());
    renderer_->Render(s.world(), kPhone, 0.0f);
    const std::vector<std::uint8_t> after = renderer_->ReadPixels();
    const std::optional<UiRect> card =
        Drawn(UiLayout::Compute(s.world(), glm::vec2(kPhone)), "SettingsCanvas/SettingsPanel/Card");
    ASSERT_TRUE(card);

    std::size_t looked = 0;
    for (const auto& [what, box] : boxes) {
        std::size_t n0 = 0, n1 = 0;
        const double lit = Brightness(before, box.first, box.second, *card, n0);
        const double dimmed = Brightness(after, box.first, box.second, *card, n1);
        if (n0 < 40) continue;  // wholly behind the card
        ++looked;
        // The cover lets 40 % through and adds its own dark blue.
        EXPECT_LE(dimmed, 0.5 * lit + 25.0) << what << ": " << lit << " before, " << dimmed;
    }
    EXPECT_GE(looked, 2u);
}

TEST_F(HudLayers, TheTutorialHandKeepsInsideTheSafeAreaAtTheBannersEnd) {
    const auto layout = [&] {
        const std::vector<UiRect> rects = UiLayout::Compute(s.world(), glm::vec2(kPhone));
        return std::make_pair(Drawn(rects, "Tutorial/Guide/HandHint"),
                              Drawn(rects, "Tutorial/StepCanvas/Steps"));
    };
    const auto [hand, banner] = layout();
    ASSERT_TRUE(hand && banner);
    const ScreenInsets insets{.top = 60, .bottom = 48, .left = 24, .right = 16};
    s.runtime().GetSafeArea().SetInsets(insets);
    const auto [safeHand, safeBanner] = layout();
    ASSERT_TRUE(safeHand && safeBanner);
    EXPECT_GE(safeHand->min.x, insets.left);
    EXPECT_GE(safeHand->min.y, insets.bottom);
    EXPECT_LE(safeHand->max.x, float(kPhone.x) - insets.right);
    EXPECT_LE(safeHand->max.y, float(kPhone.y) - insets.top);
    // It moved with its banner: the same place at the banner's end.
    const glm::vec2 was = hand->Center() - glm::vec2(banner->min.x, banner->min.y);
    const glm::vec2 now = safeHand->Center() - glm::vec2(safeBanner->min.x, safeBanner->min.y);
    EXPECT_NEAR(now.y, was.y, 1.0f);
    EXPECT_NEAR(now.x, was.x, float(insets.left) + 1.0f);
}

}  // namespace
}  // namespace cs::test
