/*
 * Checks where UiLayout::Compute puts rects for a given screen size, which button HitTest finds at
 * a point, and what presses, drags and releases fed through Input do to buttons, sliders and
 * blockers. LayoutFixture holds a small tree for the box tests; HitFixture holds two overlapping
 * buttons. Screen boxes and points are pixels from the bottom left corner, while a world-space
 * canvas keeps its own units. Fed pointer events take effect when the next frame runs, so the
 * tests step frames between feeding and checking.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/Input.hpp"
#include "platform/services/SafeArea.hpp"
#include "platform/ui/PointerBlocker.hpp"
#include "platform/ui/SafeAreaRect.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/ui/UiInput.hpp"
#include "platform/ui/UiLayout.hpp"
#include "support/SceneBuilder.hpp"

namespace cs {
namespace {

// Filled by position in the tests, so the order of the members matters. min, max and pivot are
// fractions of a box; position and size are canvas units.
struct Anchors {
    glm::vec2 min, max, pivot, position, size;
};

RectTransform& Rect(test::SceneBuilder& s, GameObject& o, Anchors a) {
    return s.Add<RectTransform>(o, [&](RectTransform& r) {
        r.anchorMin = a.min;
        r.anchorMax = a.max;
        r.pivot = a.pivot;
        r.anchoredPosition = a.position;
        r.sizeDelta = a.size;
    });
}

// The ASSERT leaves only this helper, which is enough to keep a missing rect from being
// dereferenced; the calling test goes on to its next box.
void ExpectBox(const UiRect* r, glm::vec2 min, glm::vec2 max) {
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->min.x, min.x, 1e-3f);
    EXPECT_NEAR(r->min.y, min.y, 1e-3f);
    EXPECT_NEAR(r->max.x, max.x, 1e-3f);
    EXPECT_NEAR(r->max.y, max.y, 1e-3f);
}

struct LayoutFixture : ::testing::Test {
    test::SceneBuilder s;
    GameObject& ui = s.Object("UI").Get();
    Canvas& canvas = s.Add<Canvas>(ui);  // reference 540 x 960
    GameObject& corner = s.Object("Corner", &ui).Get();
    GameObject& panel = s.Object("Panel", &ui).Get();
    GameObject& inner = s.Object("Inner", &panel).Get();
    void SetUp() override {
        // On the reference screen the anchor is the top right corner (540, 960). The pivot is the
        // rect's own top right, 10 units in, so the box ends at (530, 950) and starts 100 x 50
        // before that, at (430, 900).
        Rect(s, corner, {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}});
        // With the anchors spread over the whole parent, size is added to the parent's: 540 - 40 =
        // 500 wide and centred, which gives x 20..520.
        Rect(s, panel, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}});
        // Hangs from the panel's lower left corner, not the screen's: 20 + 10 = 30.
        Rect(s, inner, {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}});
        s.Start();
    }
};

TEST_F(LayoutFixture, CornerAndStretchedAnchorsFollowTheScreen) {
    struct Case {
        glm::vec2 screen;
        // The smaller of the two ratios of screen to reference: 1080 x 960 gives 2 across and 1
        // up, so 1.
        float scale;
        glm::vec2 cornerMin, cornerMax, panelMin, panelMax, innerMin, innerMax;
    };
    const Case cases[] = {
        // The reference size itself.
        {{540, 960}, 1.0f, {430, 900}, {530, 950}, {20, 20}, {520, 940}, {30, 30}, {80, 80}},
        // Twice as large each way: offsets scale by 2.
        {{1080, 1920},
         2.0f,
         {860, 1800},
         {1060, 1900},
         {40, 40},
         {1040, 1880},
         {60, 60},
         {160, 160}},
        // Wider only: height limits the scale, the extra width goes to stretched rects.
        {{1080, 960}, 1.0f, {970, 900}, {1070, 950}, {20, 20}, {1060, 940}, {30, 30}, {80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        EXPECT_FLOAT_EQ(UiLayout::ScaleFactor(canvas, c.screen), c.scale);
        const auto rects = UiLayout::Compute(s.world(), c.screen);
        // The canvas object has no RectTransform here; its box is simply the whole screen.
        ExpectBox(UiLayout::Find(rects, ui), {0, 0}, c.screen);
        ExpectBox(UiLayout::Find(rects, corner), c.cornerMin, c.cornerMax);
        ExpectBox(UiLayout::Find(rects, panel), c.panelMin, c.panelMax);
        ExpectBox(UiLayout::Find(rects, inner), c.innerMin, c.innerMax);
    }
}

TEST_F(LayoutFixture, ScaleActsAboutThePivotAndCarriesToChildren) {
    panel.SetLocalScale({0.5f, 0.5f, 1.0f});  // pivot at the screen centre (270, 480)
    const auto rects = UiLayout::Compute(s.world(), {540, 960});
    // The panel's 500 x 920 shrinks to 250 x 460 about (270, 480), so x runs 145..395 and y
    // 250..710. The inner offset and size halve too: 5 in from the new corner, and 25 wide.
    ExpectBox(UiLayout::Find(rects, panel), {145, 250}, {395, 710});
    ExpectBox(UiLayout::Find(rects, inner), {150, 255}, {175, 280});
    EXPECT_FLOAT_EQ(UiLayout::Find(rects, inner)->scale.x, 0.5f);
}

TEST_F(LayoutFixture, InactiveObjectsAreNotLaidOut) {
    panel.SetActive(false);
    const auto rects = UiLayout::Compute(s.world(), {540, 960});
    EXPECT_EQ(UiLayout::Find(rects, panel), nullptr);
    // Inner is still active itself; it drops out because its parent is hidden.
    EXPECT_EQ(UiLayout::Find(rects, inner), nullptr);
    EXPECT_NE(UiLayout::Find(rects, corner), nullptr);
}

TEST(UiLayoutTest, WorldSpaceCanvasUsesItsOwnUnits) {
    test::SceneBuilder s;
    // Neither the position nor the scale of 0.01 enters the boxes below. They are centred on the
    // canvas's own origin: 120 x 80 gives -60..60 by -40..40.
    GameObject& balloon = s.Object("Balloon").At({0, 2, 0}).Scale(glm::vec3(0.01f)).Get();
    s.Add<Canvas>(balloon, [](Canvas& c) { c.worldSpace = true; });
    Rect(s, balloon, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 80}});
    GameObject& emoji = s.Object("Emoji", &balloon);
    Rect(s, emoji, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}});
    s.Start();
    const auto rects = UiLayout::Compute(s.world(), {540, 960});
    ExpectBox(UiLayout::Find(rects, balloon), {-60, -40}, {60, 40});
    // Stretched over the balloon and 20 units smaller each way: 100 x 60.
    ExpectBox(UiLayout::Find(rects, emoji), {-50, -30}, {50, 30});
    // Never hit by screen points, even where the numbers overlap.
    EXPECT_EQ(UiLayout::HitTest(s.world(), {540, 960}, {0, 0}), nullptr);
}

struct HitFixture : ::testing::Test {
    test::SceneBuilder s;
    GameObject& ui = s.Object("UI").Get();
    Canvas& canvas = s.Add<Canvas>(ui);
    GameObject& lower = s.Object("Lower", &ui).Get();
    GameObject& upper = s.Object("Upper", &ui).Get();  // later sibling: drawn on top
    Button& lowerButton = s.Add<Button>(lower);
    Button& upperButton = s.Add<Button>(upper);
    FadingGroup& upperGroup = s.Add<FadingGroup>(upper);
    void SetUp() override {
        // The centre of the screen is (270, 480), so lower covers x 170..370 and upper, 50 further
        // right, 220..420; both cover y 380..580. Thus x = 300 lies in both and x = 180 only in
        // lower.
        Rect(s, lower, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
        Rect(s, upper, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 0}, {200, 200}});
        s.Start();
    }
    // The screen has the reference size, so the scale is 1 and points can be read as canvas units.
    Button* Hit(glm::vec2 p) { return UiLayout::HitTest(s.world(), {540, 960}, p); }
};

TEST_F(HitFixture, TopmostClickableButtonTakesThePoint) {
    EXPECT_EQ(Hit({300, 480}), &upperButton);  // both cover it
    EXPECT_EQ(Hit({180, 480}), &lowerButton);  // only the lower one
    EXPECT_EQ(Hit({10, 10}), nullptr);
    // A button that would refuse the click does not shield what lies under it: the point falls
    // through to the lower one. The same goes for a group that refuses and for a hidden object.
    upperButton.interactable = false;
    EXPECT_EQ(Hit({300, 480}), &lowerButton);
    upperButton.interactable = true;
    upperGroup.interactable = false;
    EXPECT_EQ(Hit({300, 480}), &lowerButton);
    upperGroup.interactable = true;
    upper.SetActive(false);
    EXPECT_EQ(Hit({300, 480}), &lowerButton);
}

TEST_F(HitFixture, HigherSortOrderCanvasIsOnTop) {
    GameObject& overlay = s.Object("Overlay");
    s.Add<Canvas>(overlay, [](Canvas& c) { c.sortOrder = -1; });
    GameObject& cover = s.Object("Cover", &overlay);
    // Stretched over the whole screen, so the cover contains the tested point and only the sort
    // order decides.
    Rect(s, cover, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    Button& coverButton = s.Add<Button>(cover);
    s.Start();
    EXPECT_EQ(Hit({300, 480}), &upperButton);  // the overlay sorts below
    // No frame runs before the next hit test, so the order has to be read anew there.
    canvas.sortOrder = -2;
    EXPECT_EQ(Hit({300, 480}), &coverButton);
}

// One operation behind several buttons, each naming its own index.
class Roster : public Component {
public:
    static const ComponentType& StaticType() {
        static const ComponentType type =
            DescribeComponent<Roster>("Roster", {}, {Operation<&Roster::Hire>("Hire")});
        return type;
    }
    const ComponentType& Type() const override { return StaticType(); }
    std::vector<int> hired;
    // Records the argument of each call, so a test can tell which button or slider event called,
    // and in what order.
    void Hire(int index) { hired.push_back(index); }
};

TEST_F(HitFixture, APointerPressHandsTheButtonsArgumentToItsOperation) {
    Roster& roster = s.Add<Roster>(s.Object("Roster"));
    for (Button* b : {&lowerButton, &upperButton}) {
        b->onClickTarget = &roster;
        b->onClick = "Hire";
    }
    lowerButton.onClickArgument = 1;
    upperButton.onClickArgument = 2;
    Input& in = s.input();
    // The first point lies only in lower and the second in both, where upper wins, so the
    // arguments arrive as 1, then 2.
    for (glm::vec2 p : {glm::vec2{180, 480}, glm::vec2{300, 480}}) {
        in.FeedPointerDown(p);
        s.Frames(1);
        in.FeedPointerUp();
        s.Frames(1);
    }
    EXPECT_EQ(roster.hired, (std::vector<int>{1, 2}));
}

TEST_F(HitFixture, PointerClicksOnReleaseOverThePressedButton) {
    Input& in = s.input();
    // A frame after each event lets the UI see the press, the drag and the release one by one. The
    // release carries no position of its own; it happens where the pointer last moved.
    auto tap = [&](glm::vec2 down, glm::vec2 up) {
        in.FeedPointerDown(down);
        s.Frames(1);
        in.FeedPointerMove(up);
        s.Frames(1);
        in.FeedPointerUp();
        s.Frames(1);
    };
    tap({300, 480}, {310, 470});
    EXPECT_EQ(upperButton.clickCount, 1);
    tap({300, 480}, {10, 10});    // dragged off: cancelled
    tap({10, 10}, {300, 480});    // slid on: not a press
    tap({180, 480}, {300, 480});  // pressed one, released over another
    // Still 1 from the first tap: a click needs the press and the release on the same button.
    EXPECT_EQ(upperButton.clickCount, 1);
    EXPECT_EQ(lowerButton.clickCount, 0);
    // Down and up between two frames still clicks.
    in.FeedPointerDown({180, 480});
    // No frame has run since the press, so a single frame has to notice both; looking only at
    // whether the pointer is held would miss the tap.
    in.FeedPointerUp();
    s.Frames(1);
    EXPECT_EQ(lowerButton.clickCount, 1);
}

// A slider follows the finger from its press to its release, clamped to its ends, and reports
// each change (argument 0) and the release (argument 1); a finger held still reports nothing.
TEST_F(HitFixture, ASliderFollowsTheFingerAndReportsItsRelease) {
    GameObject& bar = s.Object("Bar", &ui);
    // The top edge hangs 104 below the screen's 960, so y runs 800..856 and a press at 830 lands
    // on the bar.
    Rect(s, bar, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -104}, {400, 56}});  // x 70..470
    Slider& slider = s.Add<Slider>(bar);
    Roster& roster = s.Add<Roster>(s.Object("Roster"));
    slider.onValueChangedTarget = &roster;
    slider.onValueChanged = "Hire";
    s.Start();
    Input& in = s.input();
    const UiInput& uiInput = s.world().Service<UiInput>();
    // 100 units into a bar 400 wide: 0.25. The later move to 370 gives 300 / 400 = 0.75, and 900
    // is past the end and gives 1.
    in.FeedPointerDown({170, 830});
    s.Frames(1);
    EXPECT_FLOAT_EQ(slider.value, 0.25f);
    EXPECT_TRUE(uiInput.PressStartedOnUi());
    in.FeedPointerMove({370, 700});  // off the bar, still held: only x counts
    // Two frames with the finger in one place, of which only the first may report a change.
    s.Frames(2);
    EXPECT_FLOAT_EQ(slider.value, 0.75f);
    in.FeedPointerMove({900, 700});
    s.Frames(1);
    in.FeedPointerUp();
    s.Frames(1);
    EXPECT_FLOAT_EQ(slider.value, 1.0f);
    // One 0 each for the changes to 0.25, 0.75 and 1, then the 1 for the release.
    EXPECT_EQ(roster.hired, (std::vector<int>{0, 0, 0, 1}));
    slider.interactable = false;  // refused: the press falls through to what lies below
    // Both buttons end at y 580, so nothing else takes this press and it does not count as the
    // UI's.
    in.FeedPointerDown({170, 830});
    s.Frames(1);
    in.FeedPointerUp();
    s.Frames(1);
    EXPECT_FLOAT_EQ(slider.value, 1.0f);
    EXPECT_FALSE(uiInput.PressStartedOnUi());
}

// A blocker over the buttons takes the press: nothing below clicks, and the press is the UI's.
TEST_F(HitFixture, APointerBlockerTakesThePressAndClicksNothing) {
    // Added after the buttons under the same parent, so it lies on top of them, and stretched over
    // the whole screen.
    GameObject& cover = s.Object("Cover", &ui);
    Rect(s, cover, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    s.Add<PointerBlocker>(cover);
    s.Start();
    Input& in = s.input();
    in.FeedPointerDown({300, 480});
    s.Frames(1);
    // Read while the pointer is still down: the press belongs to the UI although no button took
    // it.
    EXPECT_TRUE(s.world().Service<UiInput>().PressStartedOnUi());
    in.FeedPointerUp();
    s.Frames(1);
    EXPECT_EQ(upperButton.clickCount, 0);
    cover.SetActive(false);  // gone: the button beneath takes taps again
    in.FeedPointerDown({300, 480});
    s.Frames(1);
    in.FeedPointerUp();
    s.Frames(1);
    EXPECT_EQ(upperButton.clickCount, 1);
}

// Insets are screen pixels at any scale; only the subtree under the SafeAreaRect keeps clear of
// them, and hit tests see the same boxes.
TEST_F(LayoutFixture, ASafeAreaRectKeepsItsTreeInsideTheInsets) {
    s.Add<SafeAreaRect>(panel);
    // At 540 x 960 the panel's own margin of 20 comes on top of the insets: left 20 + 10 = 30,
    // bottom 20 + 30 = 50, top 960 - 60 - 20 = 880. At twice the size the margin is 40 and the
    // insets stay, so left is 50 and bottom 70.
    s.runtime().GetSafeArea().SetInsets({.top = 60, .bottom = 30, .left = 10, .right = 0});
    struct Case {
        glm::vec2 screen, panelMin, panelMax;
    };
    const Case cases[] = {
        {{540, 960}, {30, 50}, {520, 880}},
        {{1080, 1920}, {50, 70}, {1040, 1820}},  // margins scale, insets do not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        const auto rects = UiLayout::Compute(s.world(), c.screen);
        ExpectBox(UiLayout::Find(rects, panel), c.panelMin, c.panelMax);
        // Both screens keep the reference proportions, so the width alone gives the scale.
        const float unit = c.screen.x / 540.0f;
        ExpectBox(UiLayout::Find(rects, inner), c.panelMin + 10.0f * unit,
                  c.panelMin + 60.0f * unit);
        // The same distances from the top right corner as without insets: 10 units in, and 100 x
        // 50 in size.
        ExpectBox(UiLayout::Find(rects, corner), c.screen - glm::vec2(110, 60) * unit,
                  c.screen - 10.0f * unit);  // outside the safe subtree
    }
    s.runtime().GetSafeArea().SetInsets({.top = -5, .bottom = NAN});  // nonsense reads as none
    // A NaN kept as it came would fail here, since NaN equals nothing, and so would anything left
    // over from the insets set before.
    EXPECT_EQ(s.runtime().GetSafeArea().Insets(), ScreenInsets{});
}

}  // namespace
}  // namespace cs
