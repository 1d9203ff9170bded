/*
 * Runs a character rig through simulated frames and checks the part boxes and hand positions it
 * produces. Posed steps a rig at 60 frames a second and hands back the last frame's parts, which
 * Measure reduces to a vertical extent. The rig keeps its pose between calls, so a test that
 * reuses one carries on from where the last call left it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/Renderables.hpp"
#include "render/CharacterRig.hpp"

namespace cs::test {
namespace {

struct Extent {
    // Inverted on purpose: the first corner measured replaces both values, and an empty part list
    // leaves them as they are.
    float top = -1e9f, bottom = 1e9f;
};

// Highest and lowest points of the posed body (each part's box corners, roughly).
Extent Measure(const std::vector<RigPart>& parts) {
    Extent e;
    for (const RigPart& p : parts)
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f})
                for (float sz : {-0.5f, 0.5f}) {
                    // The size is applied before the matrix, so a part 0.4 high puts its corners
                    // 0.2 above and below its own origin.
                    const glm::vec3 w(p.world * glm::vec4(p.size * glm::vec3(sx, sy, sz), 1.0f));
                    e.top = std::max(e.top, w.y);
                    e.bottom = std::min(e.bottom, w.y);
                }
    return e;
}

std::vector<RigPart> Posed(CharacterRig& rig, const CharacterBody& body, const RigInputs& in,
                           int frames = 60, glm::mat4 world = glm::mat4(1.0f)) {
    std::vector<RigPart> parts;
    for (int i = 0; i < frames; ++i) {
        // Emptied before each pose, so the result holds the last frame alone.
        parts.clear();
        rig.Pose(body, in, world, 1.0f / 60.0f, parts);
    }
    return parts;
}

TEST(CharacterRig, StandsAsTallAsItsBodyAndLiesAndSitsLower) {
    CharacterBody body;
    for (float height : {1.7f, 1.0f}) {
        SCOPED_TRACE(height);
        body.height = height;
        CharacterRig rig;
        const Extent standing = Measure(Posed(rig, body, {}));
        EXPECT_NEAR(standing.top, height, 0.1f * height);
        EXPECT_NEAR(standing.bottom, 0.0f, 0.05f * height);

        RigInputs lying;
        lying.lying = true;
        const Extent down = Measure(Posed(rig, body, lying));
        EXPECT_LT(down.top, 0.45f * height);

        RigInputs seated;
        seated.seated = true;
        // A fresh rig, so that nothing of the lying pose blends into the seated one.
        CharacterRig chair;
        const Extent sat = Measure(Posed(chair, body, seated));
        // For a height of 1.7 the seated top must be 0.34 to 0.595 below the standing top.
        EXPECT_LT(sat.top, standing.top - 0.2f * height);
        EXPECT_GT(sat.top, standing.top - 0.35f * height);
    }
}

TEST(CharacterRig, ChangesOfPoseBlendOverAFewFrames) {
    CharacterBody body;
    CharacterRig rig;
    // Settles the rig upright first, giving the switch to lying a pose to blend from.
    Posed(rig, body, {});
    RigInputs lying;
    lying.lying = true;
    const float afterOne = Measure(Posed(rig, body, lying, 1)).top;
    const float settled = Measure(Posed(rig, body, lying, 60)).top;
    EXPECT_GT(afterOne, settled + 0.5f);  // not there yet after one frame
}

TEST(CharacterRig, HandsReachTheirIkGoalsByWeight) {
    CharacterBody body;
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(3, 0, -2));
    // Goals are in world space: this one is (0.35, 1.1, 0.4) from the body's origin.
    const glm::vec3 goal(3.35f, 1.1f, -1.6f);  // ahead and to the right, within reach
    RigInputs in;
    in.hands[1] = {goal, 1.0f};
    CharacterRig rig;
    Posed(rig, body, in, 2, world);
    EXPECT_LT(glm::distance(rig.HandPosition(1), goal), 0.02f);
    EXPECT_GT(glm::distance(rig.HandPosition(0), goal), 0.3f);  // the other hand stays down
    EXPECT_LT(rig.HandPosition(0).y, 1.0f);

    // The goal stays set, so only the weight can release the hand.
    in.hands[1].weight = 0.0f;
    Posed(rig, body, in, 2, world);
    EXPECT_GT(glm::distance(rig.HandPosition(1), goal), 0.3f);

    // Out of reach: the arm points at the goal, fully stretched.
    in.hands[1] = {glm::vec3(3, 1.3f, 2), 1.0f};
    Posed(rig, body, in, 2, world);
    // More than 0.4 ahead of the body, which stands at z = -2.
    EXPECT_GT(rig.HandPosition(1).z, -1.6f);
}

TEST(CharacterRig, WalkingSwingsTheLegsAndStandingStill) {
    CharacterBody body;
    // Takes the widest gap over the whole run, since swinging feet also pass each other. Needs at
    // least one frame, or there is no maximum to read.
    auto feetGap = [&](float walk, int frame) {
        CharacterRig rig;
        RigInputs in;
        in.walk = walk;
        std::vector<RigPart> parts;
        std::vector<float> gaps;
        for (int i = 0; i < frame; ++i) {
            parts.clear();
            // Walking north at 2 m/s.
            rig.Pose(body, in,
                     glm::translate(glm::mat4(1.0f),
                                    glm::vec3(0, 0, 2.0f * static_cast<float>(i) / 60.0f)),
                     1.0f / 60.0f, parts);
            std::vector<float> shoes;
            for (const RigPart& p : parts)
                if (p.color == body.shoeColor) shoes.push_back(p.world[3].z);
            // Shoes are found by colour alone; a frame without exactly two matches counts as -1,
            // which can't raise the maximum.
            gaps.push_back(shoes.size() == 2 ? std::abs(shoes[0] - shoes[1]) : -1.0f);
        }
        return *std::max_element(gaps.begin(), gaps.end());
    };
    EXPECT_GT(feetGap(1.0f, 60), 0.3f);
    // The body still travels at 2 m/s here, so the swing has to come from the walk input.
    EXPECT_LT(feetGap(0.0f, 60), 0.02f);
}

}  // namespace
}  // namespace cs::test
