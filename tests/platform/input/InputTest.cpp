#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

constexpr float kStep = 3.0f * SceneBuilder::kFrame;  // the axes move 3 units a second

TEST(InputAxisTest, EachKeyMovesItsAxisAtThreeUnitsASecondUpToOne) {
    struct Case {
        Key key;
        const char* axis;
        const char* other;
        float sign;
    };
    const Case cases[] = {
        {Key::RightArrow, "Horizontal", "Vertical", 1}, {Key::D, "Horizontal", "Vertical", 1},
        {Key::LeftArrow, "Horizontal", "Vertical", -1}, {Key::A, "Horizontal", "Vertical", -1},
        {Key::UpArrow, "Vertical", "Horizontal", 1},    {Key::W, "Vertical", "Horizontal", 1},
        {Key::DownArrow, "Vertical", "Horizontal", -1}, {Key::S, "Vertical", "Horizontal", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(KeyName(c.key)));
        SceneBuilder s;
        s.Start();
        s.input().FeedKeyDown(c.key);
        s.Frames(1);
        EXPECT_NEAR(s.input().Axis(c.axis), c.sign * kStep, 1e-5f);
        EXPECT_EQ(s.input().Axis(c.other), 0.0f);
        s.Frames(10);
        EXPECT_NEAR(s.input().Axis(c.axis), c.sign * 11 * kStep, 1e-4f);
        s.Frames(20);
        EXPECT_EQ(s.input().Axis(c.axis), c.sign * 1.0f);  // clamped exactly
        s.input().FeedKeyUp(c.key);
        s.Frames(1);
        EXPECT_NEAR(s.input().Axis(c.axis), c.sign * (1.0f - kStep), 1e-5f);
        s.Frames(30);
        EXPECT_EQ(s.input().Axis(c.axis), 0.0f);
    }
}

TEST(InputAxisTest, ReversingSnapsThroughZeroAndOppositeKeysCancel) {
    SceneBuilder s;
    s.Start();
    s.input().FeedKeyDown(Key::RightArrow);
    s.Frames(60);
    ASSERT_EQ(s.input().Axis("Horizontal"), 1.0f);
    s.input().FeedKeyUp(Key::RightArrow);
    s.input().FeedKeyDown(Key::LeftArrow);
    s.Frames(1);
    EXPECT_NEAR(s.input().Axis("Horizontal"), -kStep, 1e-5f);

    s.input().FeedKeyDown(Key::D);  // left and right together: back towards rest
    s.Frames(1);
    EXPECT_NEAR(s.input().Axis("Horizontal"), 0.0f, 1e-5f);
    EXPECT_EQ(s.input().Axis("Sideways"), 0.0f);
}

TEST(InputAxisTest, AKeyTappedBetweenFramesStillMovesTheAxisOnce) {
    SceneBuilder s;
    s.Start();
    s.input().FeedKeyDown(Key::W);
    s.input().FeedKeyUp(Key::W);
    s.Frames(1);
    EXPECT_TRUE(s.input().KeyDown(Key::W));
    EXPECT_NEAR(s.input().Axis("Vertical"), kStep, 1e-5f);
    s.Frames(1);
    EXPECT_FALSE(s.input().KeyDown(Key::W));
    EXPECT_EQ(s.input().Axis("Vertical"), 0.0f);
}

TEST(InputPointerTest, PositionsNoScreenHasAreDropped) {
    const float inf = std::numeric_limits<float>::infinity();
    const glm::vec2 bad[] = {{inf, 10}, {10, -inf}, {std::nanf(""), 0}, {2e6f, 0}, {0, -3e38f}};
    for (const glm::vec2 p : bad) {
        SceneBuilder s;
        s.Start();
        s.input().FeedPointerDown(p);
        s.Frames(1);
        EXPECT_FALSE(s.input().PointerHeld()) << p.x << ", " << p.y;
        s.input().FeedPointerDown({100, 200});
        s.input().FeedPointerMove(p);
        s.Frames(1);
        EXPECT_TRUE(s.input().PointerHeld());
        EXPECT_EQ(s.input().PointerPosition(), glm::vec2(100, 200));
    }
}

}  // namespace
}  // namespace cs::test
