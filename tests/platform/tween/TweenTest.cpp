/*
 * Checks the easing curves on their own, then the tweens that move, turn, scale or feed a setter,
 * by stepping a scene and reading the target back. Tests that look at a value partway usually set
 * Ease::Linear, which makes the expected number a plain fraction of the way; otherwise the default
 * OutQuad applies.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/tween/TweenSystem.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

TEST(Easing, EndpointsAreExactForEveryCurve) {
    // Relies on InOutBounce being the last curve and on the values running from 0 without gaps. A
    // curve added after it would go unchecked.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const Ease e = static_cast<Ease>(i);
        EXPECT_FLOAT_EQ(Evaluate(e, 0.0f), 0.0f) << EaseName(e);
        EXPECT_FLOAT_EQ(Evaluate(e, 1.0f), 1.0f) << EaseName(e);
        EXPECT_EQ(EaseFromName(EaseName(e)), e);
    }
}

TEST(Easing, KnownValues) {
    // InOutCubic at a quarter is 4 * 0.25^3 = 0.0625. The bounces mirror each other: InBounce at a
    // half is 1 - 0.765625.
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {
        {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InQuad, 0.5f, 0.25f},
        {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},  {Ease::Linear, 0.3f, 0.3f},
        {Ease::OutSine, 0.5f, 0.70710677f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease);
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);  // back overshoots below 0
}

struct TweenFixture : ::testing::Test {
    SceneBuilder s;
    GameObject* target = &s.Object("Target").Get();
    TweenSystem& tweens = s.world().Tweens();
};

TEST_F(TweenFixture, DefaultEaseIsOutQuad) {
    tweens.Move(*target, {4, 0, 0}, 1.0f);
    s.world().Step(0.5f);
    // OutQuad at a half is 0.75, and 0.75 * 4 = 3; a linear move would be at 2.
    EXPECT_NEAR(target->Position().x, 3.0f, 1e-4f);
    s.world().Step(0.5f);
    EXPECT_FLOAT_EQ(target->Position().x, 4.0f);
}

TEST_F(TweenFixture, RotationTakesTheShortestWay) {
    // From 170 to -170 is 20 degrees across 180, or 340 back through 0. The check takes the
    // absolute value because 180 and -180 are the same heading.
    target->SetEuler({0, 170, 0});
    tweens.Rotate(*target, QuatFromEuler({0, -170, 0}), 1.0f).SetEase(Ease::Linear);
    s.world().Step(0.5f);
    // Halfway the short way round is 180, not 0.
    EXPECT_NEAR(std::abs(EulerFromQuat(target->Rotation()).y), 180.0f, 0.01f);
}

TEST_F(TweenFixture, LocalRotationTakesTheShortestWay) {
    GameObject& child = s.Object("Child", target);
    child.SetLocalEuler({0, -90, 0});
    // Two turns about the same axis add up to 190.
    tweens.LocalRotate(child, QuatFromEuler({0, 90, 0}) * QuatFromEuler({0, 100, 0}), 1.0f)
        .SetEase(Ease::Linear);
    s.world().Step(0.5f);
    // From -90 to 190 (= -170): the short way is 80 degrees through -130.
    EXPECT_NEAR(EulerFromQuat(child.LocalRotation()).y, -130.0f, 0.01f);
}

TEST_F(TweenFixture, KilledTweenStaysWhereItWasAndDoesNotComplete) {
    TweenRef t = tweens.Move(*target, {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
    s.world().Step(0.25f);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    s.world().Step(1.0f);
    // A quarter of 10. A kill that completed the move would leave 10 here.
    EXPECT_NEAR(target->Position().x, 2.5f, 1e-4f);
}

TEST_F(TweenFixture, DestroyedTargetEndsTheTweenSilently) {
    TweenRef t = tweens.Move(*target, {10, 0, 0}, 1.0f);
    s.world().Destroy(*target);
    s.world().Step(0.1f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenFixture, JumpArcsAndLandsOnItsEnd) {
    tweens.Jump(*target, {2, 0, 0}, 1.0f, 1, 1.0f).SetEase(Ease::Linear);
    s.world().Step(0.5f);
    EXPECT_NEAR(target->Position().y, 1.0f, 1e-4f);  // top of the arc
    EXPECT_NEAR(target->Position().x, 1.0f, 1e-4f);
    s.world().Step(0.5f);
    EXPECT_EQ(target->Position(), glm::vec3(2, 0, 0));
}

TEST_F(TweenFixture, TwoJumpsTouchDownHalfway) {
    tweens.Jump(*target, {0, 0, 0}, 0.5f, 2, 1.0f).SetEase(Ease::Linear);
    // Two jumps share the one second, so this is the top of the first arc and the next step ends
    // on the touchdown between them.
    s.world().Step(0.25f);
    EXPECT_NEAR(target->Position().y, 0.5f, 1e-4f);
    s.world().Step(0.25f);
    EXPECT_NEAR(target->Position().y, 0.0f, 1e-4f);
}

TEST_F(TweenFixture, UniformScaleAndFloatThroughSetter) {
    // Both lambdas hold fill by reference, so it must outlive the tween.
    float fill = 0.0f;
    tweens.ScaleTo(*target, 1.4f, 0.3f);
    tweens.Float(
        *target, [&] { return fill; }, [&](float v) { fill = v; }, 1.0f, 0.3f);
    s.Seconds(0.3);
    EXPECT_EQ(target->LocalScale(), glm::vec3(1.4f));
    EXPECT_EQ(fill, 1.0f);
}

TEST_F(TweenFixture, LookAtWithAxisConstraintTurnsOnlyAboutThatAxis) {
    target->SetEuler({10, 0, 0});
    // The point lies towards +x and 5 up. Held to Y, the turn ignores the height: yaw goes to 90
    // and the pitch of 10 stays.
    tweens.LookAt(*target, {5, 5, 0}, 0.1f, AxisConstraint::Y);
    s.Seconds(0.1);
    const glm::vec3 e = target->Euler();
    EXPECT_NEAR(e.x, 10.0f, 0.01f);
    EXPECT_NEAR(e.y, 90.0f, 0.01f);
}

}  // namespace
}  // namespace cs::test
