/*
 * Evaluates gradients at chosen times and checks the colour and alpha returned. Colour keys and
 * alpha keys are separate lists, each looked up on its own; without alpha keys the result is
 * opaque, and without keys at all it is white.
 */
#include <gtest/gtest.h>

#include "platform/fx/ColorGradient.hpp"

namespace cs {
namespace {

void ExpectNear(glm::vec4 got, glm::vec4 want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
}

TEST(ColorGradientTest, BlendRunsBetweenKeysAndClampsOutside) {
    const ColorGradient g({{0.2f, {1, 0, 0}}, {0.6f, {0, 0, 1}}}, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    EXPECT_EQ(g.Evaluate(0.0f), glm::vec4(1, 0, 0, 0));
    // 0.4 is halfway from 0.2 to 0.6, so half red and half blue; alpha follows its own keys.
    ExpectNear(g.Evaluate(0.4f), glm::vec4(0.5f, 0, 0.5f, 0.4f));
    EXPECT_EQ(g.Evaluate(1.0f), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(g.Evaluate(2.0f), glm::vec4(0, 0, 1, 1));
}

// Fixed: a key's colour holds over the span that ends at the key.
TEST(ColorGradientTest, FixedStepsAtEachKey) {
    const ColorGradient g({{0.0f, {1, 0, 0}}, {0.5f, {0, 1, 0}}, {1.0f, {0, 0, 1}}}, {},
                          GradientMode::Fixed);
    EXPECT_EQ(g.Evaluate(0.0f), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(g.Evaluate(0.3f), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(g.Evaluate(0.5f), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(g.Evaluate(0.51f), glm::vec4(0, 0, 1, 1));
}

TEST(ColorGradientTest, UnsortedKeysAndNoKeys) {
    const ColorGradient g({{1.0f, {0, 0, 0}}, {0.0f, {1, 1, 1}}}, {});
    ExpectNear(g.Evaluate(0.25f), glm::vec4(0.75f, 0.75f, 0.75f, 1));
    EXPECT_EQ(ColorGradient().Evaluate(0.5f), glm::vec4(1));
}

}  // namespace
}  // namespace cs
