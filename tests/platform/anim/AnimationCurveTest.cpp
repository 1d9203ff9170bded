#include <gtest/gtest.h>

#include <limits>

#include "platform/anim/AnimationCurve.hpp"

namespace cs::test {
namespace {

TEST(AnimationCurve, EvaluatesHermiteBetweenKeysAndClampsOutside) {
    // Flat tangents ease in and out: the midpoint is halfway, a quarter in is 0.15625 of the way.
    const AnimationCurve flat(std::vector<glm::vec4>{{0, 0, 0, 0}, {2, 4, 0, 0}});
    // Tangents of the chord's slope (2/s) reproduce the straight line.
    const AnimationCurve linear(std::vector<glm::vec4>{{0, 0, 2, 2}, {2, 4, 2, 2}});
    // A steep out-tangent overshoots early; keys authored out of order are sorted.
    const AnimationCurve steep(std::vector<glm::vec4>{{1, 1, 0, 0}, {0, 0, 0, 8}});
    const float inf = std::numeric_limits<float>::infinity();
    const AnimationCurve stepped(std::vector<glm::vec4>{{0, 1, 0, inf}, {1, 5, 0, 0}});
    const AnimationCurve single(std::vector<glm::vec4>{{3, 7, 1, 1}});
    const AnimationCurve none;

    struct Case {
        const AnimationCurve* curve;
        float t, expected;
    } cases[] = {
        {&flat, 0.0f, 0.0f},    {&flat, 1.0f, 2.0f},    {&flat, 0.5f, 0.625f},
        {&flat, 2.0f, 4.0f},    {&flat, -5.0f, 0.0f},   {&flat, 9.0f, 4.0f},
        {&linear, 0.5f, 1.0f},  {&linear, 1.5f, 3.0f},  {&steep, 0.5f, 1.5f},
        {&steep, 1.0f, 1.0f},   {&steep, 2.0f, 1.0f},   {&stepped, 0.99f, 1.0f},
        {&stepped, 1.0f, 5.0f}, {&single, -1.0f, 7.0f}, {&single, 10.0f, 7.0f},
        {&none, 1.0f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << c.t;
}

TEST(AnimationCurve, WrapModesRepeatTheKeys) {
    AnimationCurve bob(std::vector<glm::vec4>{{0, 0, 1, 1}, {1, 1, 1, 1}});
    bob.SetWrap(CurveWrap::Loop, CurveWrap::PingPong);
    EXPECT_NEAR(bob.Evaluate(1.25f), 0.75f, 1e-5f);   // on the way back
    EXPECT_NEAR(bob.Evaluate(2.25f), 0.25f, 1e-5f);   // second trip out
    EXPECT_NEAR(bob.Evaluate(-0.25f), 0.75f, 1e-5f);  // looped from the start backwards
    bob.AddKey({0.5f, 3.0f, 0.0f, 0.0f});
    EXPECT_NEAR(bob.Evaluate(0.5f), 3.0f, 1e-5f);
    EXPECT_EQ(bob.Keys().size(), 3u);
}

}  // namespace
}  // namespace cs::test
