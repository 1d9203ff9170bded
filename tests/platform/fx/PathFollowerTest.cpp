/*
 * Walks a PathFollower along one fixed path of right angles and compares the object's position,
 * facing and travelled distance with values worked out by hand. Make adds the follower to the
 * fixture's runner and starts the scene, so a test calls it first and then only lets time pass.
 * The last test needs no scene: it looks component types up by name and checks that their fields
 * are registered.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/fx/PathFollower.hpp"
#include "platform/scene/ComponentType.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

constexpr float kTol = 1e-3f;

struct PathFixture : ::testing::Test {
    SceneBuilder s;
    GameObject& runner = s.Object("Runner");

    // The two legs are 10 m each, so the open path is 20 m long. The fields are filled in the
    // callback, before the scene starts.
    PathFollower& Make(bool loop) {
        PathFollower& f = s.Add<PathFollower>(runner, [&](PathFollower& p) {
            p.points = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
            p.speed = 2;
            p.loop = loop;
            p.SetMotionOffset({1.0f, 0.5f});
        });
        s.Start();
        return f;
    }
};

TEST_F(PathFixture, PositionAfterSecondsCarriesTheSidewaysAndVerticalOffset) {
    PathFollower& f = Make(false);
    s.Seconds(1);  // 2 m up the first leg (+z): right is +x
    EXPECT_LT(glm::distance(runner.Position(), glm::vec3(1, 0.5f, 2)), kTol);
    EXPECT_LT(glm::distance(runner.Forward(), glm::vec3(0, 0, 1)), kTol);
    s.Seconds(5);  // 12 m: 2 m along the second leg (+x): right is -z
    EXPECT_LT(glm::distance(runner.Position(), glm::vec3(2, 0.5f, 9)), kTol);
    EXPECT_LT(glm::distance(runner.Forward(), glm::vec3(1, 0, 0)), kTol);
    // At the end the runner still faces +x, where right is -z, so -2 sideways moves it from z = 10
    // to z = 12. The change comes after the start, so the offset has to be read while running.
    f.SetMotionOffset({-2.0f, 0.0f});
    s.Seconds(10);  // past the end: stays on the last point
    EXPECT_NEAR(f.distance, 20.0f, kTol);
    EXPECT_LT(glm::distance(runner.Position(), glm::vec3(10, 0, 12)), kTol);
}

TEST_F(PathFixture, LoopGoesBackToTheFirstPointAndRoundAgain) {
    PathFollower& f = Make(true);
    // The closing leg runs from (10, 0, 10) back to the origin: the square root of 10² + 10²,
    // about 14.14 m, on top of the 20 m.
    const float length = 20.0f + std::sqrt(200.0f);
    EXPECT_NEAR(f.Length(), length, kTol);
    s.Seconds(18);  // 36 m: 36 - 34.14 along the first leg again
    EXPECT_NEAR(f.distance, 36.0f - length, kTol);
    EXPECT_LT(glm::distance(runner.Position(), glm::vec3(1, 0.5f, 36.0f - length)), kTol);
    // Halfway down the closing leg from (10, 0, 10) to the start.
    EXPECT_LT(glm::distance(f.PointAt(20.0f + std::sqrt(200.0f) / 2), glm::vec3(5, 0, 5)), kTol);
}

TEST(EffectTypes, RegisteredWithTheirFieldTables) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    } cases[] = {
        {"ParticleEffect",
         {"playOnActivate", "looping", "duration", "emissionRate", "burst", "lifetime",
          "startSpeed", "startSize", "startColor", "gravity", "stopAndRemoveWhenDone",
          "sheetSprite"}},
        {"FollowCamera", {"target", "moveSpeed", "offset"}},
        {"PathFollower",
         {"points", "speed", "loop", "sidewaysOffset", "verticalOffset", "distance"}},
        {"Polyline", {"points", "width", "color"}},
        {"Animator", {"controller", "avatar", "applyRootMotion", "currentState"}},
    };
    for (const Case& c : cases) {
        const ComponentType* t = TypeRegistry::FindComponent(c.type);
        // Stops here on an unknown type, since the next line goes through the pointer.
        ASSERT_NE(t, nullptr) << c.type;
        for (const char* f : c.fields) EXPECT_NE(t->FindField(f), nullptr) << c.type << "." << f;
    }
    EXPECT_EQ(TypeRegistry::FindComponent("ParticleEffect")->FindField("sheetSprite")->kind,
              FieldKind::Sprite);
}

}  // namespace
}  // namespace cs::test
