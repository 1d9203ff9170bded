#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/fx/FollowCamera.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

struct FollowFixture : ::testing::Test {
    SceneBuilder s;
    GameObject& target = s.Object("Player").At({10, 0, 0});
    GameObject& rig = s.Object("Rig");
    glm::vec3 offset{0, 5, -5};

    FollowCamera& Make(float speed) {
        return s.Add<FollowCamera>(rig, [&](FollowCamera& c) {
            c.SetTarget(&target);
            c.SetMoveSpeed(speed);
            c.offset = offset;
        });
    }
};

TEST_F(FollowFixture, ClosesTheSpeedTimesFrameFractionOfTheGapEachFrame) {
    Make(6);
    s.Start();
    s.Frames(1);
    EXPECT_NEAR(glm::distance(rig.Position(), glm::vec3(1, 0.5f, -0.5f)), 0.0f, 1e-5f);
    s.Frames(1);  // 0.1 of the remaining 0.9
    EXPECT_NEAR(rig.Position().x, 1.9f, 1e-5f);
    s.Seconds(2);
    EXPECT_NEAR(glm::distance(rig.Position(), target.Position() + offset), 0.0f, 1e-3f);
}

TEST_F(FollowFixture, AFasterRigIsCloserAndASpeedBeyondTheFrameSnaps) {
    GameObject& slowRig = s.Object("SlowRig");
    s.Add<FollowCamera>(slowRig, [&](FollowCamera& c) {
        c.SetTarget(&target);
        c.SetMoveSpeed(1);
        c.offset = offset;
    });
    FollowCamera& fast = Make(3);
    s.Start();
    s.Seconds(0.5);
    const glm::vec3 goal = target.Position() + offset;
    EXPECT_LT(glm::distance(rig.Position(), goal), glm::distance(slowRig.Position(), goal));
    fast.SetMoveSpeed(1000);
    s.Frames(1);
    EXPECT_EQ(rig.Position(), goal);
}

TEST_F(FollowFixture, FollowsTheNewTargetAndDropsADestroyedOne) {
    FollowCamera& cam = Make(1000);
    GameObject& zone = s.Object("Zone").At({-3, 0, 7});
    s.Start();
    s.Frames(1);
    cam.SetTarget(&zone);
    s.Frames(1);
    EXPECT_EQ(rig.Position(), zone.Position() + offset);
    s.world().Destroy(zone);
    s.Frames(2);
    EXPECT_EQ(cam.target, nullptr);
    EXPECT_EQ(rig.Position(), glm::vec3(-3, 0, 7) + offset);
}

}  // namespace
}  // namespace cs::test
