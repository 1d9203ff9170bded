/*
 * Feeds key and pointer events straight into a scene's Input and checks what the following frames
 * report. Events fed between two frames are seen together when the next one runs, so the order of
 * Feed and Frames calls decides what each check means. The axis tests follow a value that ramps
 * up, falls back and reverses; the pointer tests cover refused positions and several presses or
 * lifts fed before one frame. Each case builds its own scene, so no held key or pointer carries
 * over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// The change of an axis in one frame: 3 / 60 = 0.05 at 60 frames a second.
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
        // Eleven frames held so far: 11 * 0.05 = 0.55, still below the limit.
        EXPECT_NEAR(s.input().Axis(c.axis), c.sign * 11 * kStep, 1e-4f);
        // 31 frames would add up to 1.55, so the axis must stop at 1 itself, not merely near it.
        s.Frames(20);
        EXPECT_EQ(s.input().Axis(c.axis), c.sign * 1.0f);  // clamped exactly
        s.input().FeedKeyUp(c.key);
        s.Frames(1);
        EXPECT_NEAR(s.input().Axis(c.axis), c.sign * (1.0f - kStep), 1e-5f);
        // Enough frames to fall by 1.5 from 0.95: the axis must come to rest at zero and not swing
        // to the other side.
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
    // Falling at the normal rate would leave 0.95 here. The reversal drops the old value to zero
    // first and then takes one step the new way, to -0.05.
    EXPECT_NEAR(s.input().Axis("Horizontal"), -kStep, 1e-5f);

    // D drives the same axis as the right arrow, so it cancels the left arrow that is still held.
    s.input().FeedKeyDown(Key::D);  // left and right together: back towards rest
    s.Frames(1);
    EXPECT_NEAR(s.input().Axis("Horizontal"), 0.0f, 1e-5f);
    // A name that is no axis reads as zero.
    EXPECT_EQ(s.input().Axis("Sideways"), 0.0f);
}

TEST(InputAxisTest, AKeyTappedBetweenFramesStillMovesTheAxisOnce) {
    SceneBuilder s;
    s.Start();
    s.input().FeedKeyDown(Key::W);
    s.input().FeedKeyUp(Key::W);
    s.Frames(1);
    EXPECT_TRUE(s.input().KeyDown(Key::W));
    // The key is already up when the frame runs, yet its press counts for that one frame: one step
    // to 0.05, which the next frame takes back to zero.
    EXPECT_NEAR(s.input().Axis("Vertical"), kStep, 1e-5f);
    s.Frames(1);
    EXPECT_FALSE(s.input().KeyDown(Key::W));
    EXPECT_EQ(s.input().Axis("Vertical"), 0.0f);
}

TEST(InputPointerTest, PositionsNoScreenHasAreDropped) {
    const float inf = std::numeric_limits<float>::infinity();
    // Not only infinities and NaN: the last two are finite numbers, refused for their size.
    const glm::vec2 bad[] = {{inf, 10}, {10, -inf}, {std::nanf(""), 0}, {2e6f, 0}, {0, -3e38f}};
    for (const glm::vec2 p : bad) {
        SceneBuilder s;
        s.Start();
        // The press is dropped whole, not moved to some valid place, so the pointer is not held
        // afterwards.
        s.input().FeedPointerDown(p);
        s.Frames(1);
        EXPECT_FALSE(s.input().PointerHeld()) << p.x << ", " << p.y;
        s.input().FeedPointerDown({100, 200});
        // A refused move leaves the press before it untouched, position included.
        s.input().FeedPointerMove(p);
        s.Frames(1);
        EXPECT_TRUE(s.input().PointerHeld());
        EXPECT_EQ(s.input().PointerPosition(), glm::vec2(100, 200));
    }
}

// A slow frame may bring a press and the drag that follows it together: the frame still says
// where the finger went down, and where it is now.
TEST(InputPointerTest, APressAndItsDragInOneFrameKeepWhereThePressWas) {
    SceneBuilder s;
    s.Start();
    s.input().FeedPointerDown({100, 200});
    s.input().FeedPointerMove({100, 260});
    s.Frames(1);
    EXPECT_TRUE(s.input().PointerDown());
    EXPECT_EQ(s.input().PointerDownPosition(), glm::vec2(100, 200));
    EXPECT_EQ(s.input().PointerPosition(), glm::vec2(100, 260));
    s.input().FeedPointerMove({70, 80});
    s.Frames(1);
    EXPECT_FALSE(s.input().PointerDown());
    EXPECT_TRUE(s.input().PointerHeld());
    // In a frame without a press, the press position follows the pointer.
    EXPECT_EQ(s.input().PointerDownPosition(), glm::vec2(70, 80)) << "no press, no press point";
}

// Lifted and pressed again before one frame: the lift is this frame's, the fresh press the next
// frame's, so the press that goes on being held is not ended by the lift before it.
TEST(InputPointerTest, ALiftAndAFreshPressInOneFrameComeInTwoFrames) {
    struct Frame {
        bool down, held, up;
        glm::vec2 at, downAt;
    };
    struct Case {
        const char* what;
        bool heldBefore;
        std::vector<std::pair<char, glm::vec2>> fed;  // 'd'own, 'm'ove, 'u'p
        std::vector<Frame> frames;
    };
    // A frame can report a press and then its lift, but not a lift and then a new press, so the
    // new press waits for the next frame. In the last case the waiting tap and the press after it
    // share that frame: it reports down and held but no up, keeps the first press's place (30,
    // 40), and has the pointer at (70, 80).
    const Case cases[] = {
        {"a tap", false, {{'d', {10, 20}}, {'u', {}}}, {{true, true, true, {10, 20}, {10, 20}}}},
        {"lift, press, drag",
         true,
         {{'m', {5, 5}}, {'u', {}}, {'d', {30, 40}}, {'m', {50, 60}}},
         {{false, false, true, {5, 5}, {5, 5}}, {true, true, false, {50, 60}, {30, 40}}}},
        {"tap, press",
         false,
         {{'d', {10, 20}}, {'u', {}}, {'d', {30, 40}}},
         {{true, true, true, {10, 20}, {10, 20}}, {true, true, false, {30, 40}, {30, 40}}}},
        {"lift, tap",
         true,
         {{'m', {5, 5}}, {'u', {}}, {'d', {30, 40}}, {'u', {}}},
         {{false, false, true, {5, 5}, {5, 5}}, {true, true, true, {30, 40}, {30, 40}}}},
        {"lift, tap, press: the press is held on",
         true,
         {{'m', {5, 5}}, {'u', {}}, {'d', {30, 40}}, {'u', {}}, {'d', {70, 80}}},
         {{false, false, true, {5, 5}, {5, 5}}, {true, true, false, {70, 80}, {30, 40}}}},
    };
    for (const Case& c : cases) {
        SceneBuilder s;
        s.Start();
        // The earlier press gets a frame of its own, so its down edge is spent before the events
        // under test are fed.
        if (c.heldBefore) {
            s.input().FeedPointerDown({1, 1});
            s.Frames(1);
        }
        // All events go in before any frame runs, so they compete for the same frame.
        for (const auto& [kind, at] : c.fed) {
            if (kind == 'd') s.input().FeedPointerDown(at);
            if (kind == 'm') s.input().FeedPointerMove(at);
            if (kind == 'u') s.input().FeedPointerUp();
        }
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            s.Frames(1);
            const Frame& f = c.frames[i];
            const Input& in = s.input();
            EXPECT_EQ(in.PointerDown(), f.down) << c.what << ", frame " << i;
            EXPECT_EQ(in.PointerHeld(), f.held) << c.what << ", frame " << i;
            EXPECT_EQ(in.PointerUp(), f.up) << c.what << ", frame " << i;
            EXPECT_EQ(in.PointerPosition(), f.at) << c.what << ", frame " << i;
            EXPECT_EQ(in.PointerDownPosition(), f.downAt) << c.what << ", frame " << i;
        }
        // One frame beyond the expected ones shows that no edge is left waiting. Held is not
        // checked, since some cases end with the pointer still down.
        s.Frames(1);
        EXPECT_FALSE(s.input().PointerDown() || s.input().PointerUp()) << c.what << ": no more";
    }
}
}  // namespace
}  // namespace cs::test
