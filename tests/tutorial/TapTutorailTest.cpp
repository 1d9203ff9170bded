/*
 * Checks how two hand images follow a pointer drag and where they rest after release. The fixture
 * wires the component to its images and a home position, and a helper plays a press and a move
 * over two frames. Each test starts the scene itself, after setting any flags it needs.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.hpp"
#include "platform/ui/UiElements.hpp"
#include "support/SceneBuilder.hpp"
#include "tutorial/TapTutorail.hpp"

namespace cs {
namespace {

struct Hands : ::testing::Test {
    test::SceneBuilder s;
    GameObject& hint = s.Object("Hint");
    GameObject& click = s.Object("Click", &hint).Inactive();
    GameObject& basic = s.Object("Basic", &hint);
    GameObject& home = s.Object("Home", &hint);
    TapTutorail* tap = nullptr;
    void SetUp() override {
        for (GameObject* o : {&click, &basic}) s.Add<RectTransform>(*o);
        // Home lies away from zero, so a return to it cannot be mistaken for a plain reset to the
        // origin.
        s.Add<RectTransform>(home, [](RectTransform& r) { r.anchoredPosition = {0, -40}; });
        tap = &s.Add<TapTutorail>(hint, [this](TapTutorail& t) {
            t.clickHandImage = &click;
            t.basicHandImage = &basic;
            t.origin = &home;
            t.offset = 30;
        });
    }
    glm::vec2 At(GameObject& o) { return o.Get<RectTransform>()->anchoredPosition; }
    void ExpectAt(GameObject& o, glm::vec2 want) {
        EXPECT_NEAR(At(o).x, want.x, 1e-4f) << o.Name();
        EXPECT_NEAR(At(o).y, want.y, 1e-4f) << o.Name();
    }
    // The frame between press and move lets the press point register before the pointer leaves it.
    // The pointer stays down afterwards, so the caller has to release it.
    void Drag(glm::vec2 from, glm::vec2 to) {
        s.input().FeedPointerDown(from);
        s.Frames(1);
        s.input().FeedPointerMove(to);
        s.Frames(1);
    }
};

TEST_F(Hands, TheDragIsScaledAndClampedToTheOffset) {
    s.Start();
    struct Case {
        glm::vec2 drag, hands;
    };
    // 0.02 × 30 = 0.6 units per pixel, never farther than 30.
    const Case cases[] = {
        {{10, 0}, {6, 0}}, {{0, -40}, {0, -24}}, {{100, 0}, {30, 0}}, {{300, 400}, {18, 24}}};
    // The last case shows that the length is clamped, not each axis: 500 pixels would give 300
    // units, cut to 30 along (0.6, 0.8), which is (18, 24).
    for (const Case& c : cases) {
        Drag({200, 200}, glm::vec2(200, 200) + c.drag);
        EXPECT_TRUE(click.ActiveSelf());
        EXPECT_FALSE(basic.ActiveSelf());
        EXPECT_NEAR(At(click).x, c.hands.x, 1e-4f);
        EXPECT_NEAR(At(click).y, c.hands.y, 1e-4f);
        EXPECT_EQ(At(basic), At(click));
        s.input().FeedPointerUp();
        s.Frames(1);
    }
}

TEST_F(Hands, OnReleaseTheHandsGoHomeOrStayWhereTheDragLeftThem) {
    tap->resetMouse = true;
    s.Start();
    Drag({0, 0}, {20, 0});
    s.input().FeedPointerUp();
    s.Frames(1);
    EXPECT_FALSE(click.ActiveSelf());
    EXPECT_TRUE(basic.ActiveSelf());
    EXPECT_EQ(At(basic), glm::vec2(0, -40));

    // Both flags are now set. The 100 pixel drag asks for 60 units and is clamped to 30, and the
    // hands must keep that place.
    tap->alwaysFollow = true;  // wins over resetMouse
    Drag({0, 0}, {100, 0});
    s.input().FeedPointerUp();
    s.Frames(1);
    ExpectAt(basic, {30, 0});
    // The extra frames would reveal a return home that happens later than the release.
    s.Frames(5);
    ExpectAt(basic, {30, 0});
    ExpectAt(click, {30, 0});
}

}  // namespace
}  // namespace cs
