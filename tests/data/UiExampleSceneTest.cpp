/*
 * Loads the example UI scene from the source tree and checks its widgets, layout and taps. The
 * fixture loads and starts the scene before each test, and taps go through the simulated pointer,
 * so they take the same path as input.
 */
#include <gtest/gtest.h>

#include "data/ContentLibrary.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"
#include "support/SceneBuilder.hpp"

namespace cs {
namespace {

struct UiExampleScene : ::testing::Test {
    test::SceneBuilder s;
    // Declared after s because it is built on the world that s owns.
    ContentLibrary content{s.world(), COUCHSIDE_SOURCE_DIR "/content"};
    void SetUp() override {
        const LoadResult r = content.LoadScene("examples/ui.scene.json");
        ASSERT_TRUE(r) << r.error;
        s.Start();
    }
    GameObject& Find(std::string_view path) { return *s.world().FindByPath(path); }
    // A frame runs after the press and another after the release, so the two are seen in separate
    // frames.
    void Tap(glm::vec2 p) {
        s.input().FeedPointerDown(p);
        s.Frames(1);
        s.input().FeedPointerUp();
        s.Frames(1);
    }
};

TEST_F(UiExampleScene, WidgetsShowTheirAuthoredValues) {
    EXPECT_EQ(Find("UI/Panel/Mood/Caption").Get<TextLabel>()->text, "Calm");
    EXPECT_FLOAT_EQ(Find("UI/Panel/Progress").Get<Image>()->fillAmount, 0.25f);
    EXPECT_EQ(Find("UI/Panel/Wallet").Get<TextLabel>()->text, MoneyText(150));
    const auto rects = UiLayout::Compute(s.world(), {540, 960});
    const UiRect* close = UiLayout::Find(rects, Find("UI/Panel/CloseButton"));
    ASSERT_NE(close, nullptr);
    // The button measures 160 by 80, with y counted upwards from the bottom edge.
    EXPECT_EQ(close->min, glm::vec2(340, 40));  // bottom-right corner of the inset panel
    EXPECT_EQ(close->max, glm::vec2(500, 120));
}

TEST_F(UiExampleScene, ScriptedTapsPressButtonsOnALargerScreen) {
    s.input().SetScreenSize({1080, 1920});  // scale 2
    const TextLabel& caption = *Find("UI/Panel/Mood/Caption").Get<TextLabel>();
    Tap({540, 520});  // NextMoodButton
    EXPECT_EQ(caption.text, "Curious");
    // Screen pixels are twice the layout units, so this is (420, 80), the centre of the close
    // button's rectangle.
    Tap({840, 160});  // CloseButton hides the panel's group...
    const FadingGroup& group = *Find("UI/Panel").Get<FadingGroup>();
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_FALSE(group.interactable);
    Tap({540, 520});  // ...so its buttons take no more taps
    EXPECT_EQ(caption.text, "Curious");
    EXPECT_EQ(Find("UI/Panel/CloseButton").Get<Button>()->clickCount, 1);
}

}  // namespace
}  // namespace cs
