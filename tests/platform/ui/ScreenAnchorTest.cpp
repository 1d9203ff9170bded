#include <cmath>

#include <gtest/gtest.h>
#include <glm/trigonometric.hpp>

#include "platform/scene/Renderables.hpp"
#include "platform/ui/ScreenAnchor.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiLayout.hpp"
#include "support/SceneBuilder.hpp"

namespace cs {
namespace {

// A camera 10 m above the origin looking straight down, screen up = +z; a hint of 40 x 40
// canvas units held over a target on the floor, 30 units above it.
struct AnchorFixture : ::testing::Test {
    test::SceneBuilder s;
    GameObject& camera = s.Object("Camera").Tag("MainCamera").At({0, 10, 0}).Euler({90, 0, 0});
    GameObject& target = s.Object("Target").Get();
    GameObject& ui = s.Object("UI").Get();
    GameObject& hint = s.Object("Hint", &ui).Get();
    ScreenAnchor* anchor = nullptr;
    void SetUp() override {
        s.Add<Camera>(camera);
        s.Add<Canvas>(ui);  // reference 540 x 960
        s.Add<RectTransform>(hint, [](RectTransform& r) {
            r.anchoredPosition = {0, 30};
            r.sizeDelta = {40, 40};
        });
        anchor = &s.Add<ScreenAnchor>(hint, [&](ScreenAnchor& a) {
            a.target = &target;
            a.screenMargin = 20;
        });
        s.Start();
    }
    const UiRect* Laid(glm::vec2 screen) {
        rects = UiLayout::Compute(s.world(), screen);
        return UiLayout::Find(rects, hint);
    }
    std::vector<UiRect> rects;
};

TEST_F(AnchorFixture, FollowsItsTargetAcrossTheScreen) {
    // 960 pixels span 2 * 10 m * tan(25 degrees) of floor at the camera's 50 degree view.
    const float kPixelsPerMetre = 960.0f / (20.0f * std::tan(glm::radians(25.0f)));
    struct Case {
        glm::vec3 target;
        glm::vec2 screen;
        glm::vec2 centre;  // of the hint's box, pixels
    };
    const Case cases[] = {
        {{0, 0, 0}, {540, 960}, {270, 510}},
        {{0, 0, 0}, {1080, 1920}, {540, 1020}},  // twice the pixels: the 30-unit lift doubles
        // The target 2 m east and north: right of and above the centre by the same amount.
        {{2, 0, 2}, {540, 960}, {270 + 2 * kPixelsPerMetre, 510 + 2 * kPixelsPerMetre}},
        // Far east: held at the right edge, 20 units in.
        {{500, 0, 0}, {540, 960}, {520, 510}},
        {{-500, 0, 0}, {1080, 1920}, {40, 1020}},
    };
    for (const Case& c : cases) {
        target.SetLocalPosition(c.target);
        const UiRect* r = Laid(c.screen);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->Center().x, c.centre.x, 0.5f) << c.target.x << " on " << c.screen.x;
        EXPECT_NEAR(r->Center().y, c.centre.y, 0.5f) << c.target.x << " on " << c.screen.x;
    }
}

TEST_F(AnchorFixture, HiddenBehindTheCameraOrWithoutATarget) {
    target.SetLocalPosition({0, 20, 0});
    EXPECT_EQ(Laid({540, 960}), nullptr);
    target.SetLocalPosition({0, 0, 0});
    ASSERT_NE(Laid({540, 960}), nullptr);
    s.world().Destroy(target);
    s.Frames(1);
    EXPECT_EQ(Laid({540, 960}), nullptr);
}

TEST_F(AnchorFixture, UnclampedItLeavesTheScreen) {
    anchor->clampToScreen = false;
    target.SetLocalPosition({500, 0, 0});
    const UiRect* r = Laid({540, 960});
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->min.x, 540.0f);
}

}  // namespace
}  // namespace cs
