#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/fx/FollowCamera.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/Renderables.hpp"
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

// A 12 × 20 m floor seen from a camera pitched 60° behind and above its rig.
struct FramedFixture : ::testing::Test {
    SceneBuilder s;
    GameObject& player = s.Object("Player").At({0, 0, -7});
    GameObject& floor = s.Object("Floor");
    GameObject& shelf = s.Object("Shelf").At({-5, 0, 2});
    GameObject& rig = s.Object("Rig");
    GameObject& cam = s.Object("Camera", &rig).At({0, 17.3f, -10}).Euler({60, 0, 0});

    FollowCamera& Make() {
        s.Add<MeshRenderer>(floor, [](MeshRenderer& m) {
            m.shape = "plane";
            m.size = {12, 1, 20};
        });
        s.Add<MeshRenderer>(shelf, [](MeshRenderer& m) { m.size = {1, 2, 0.5f}; });
        s.Add<Camera>(cam, [](Camera& c) { c.fieldOfView = 35; });
        return s.Add<FollowCamera>(rig, [&](FollowCamera& c) {
            c.SetTarget(&player);
            c.frame = {&player, &shelf};
            c.areas = {&floor};
            c.margin = 0.5f;
            c.wallHeight = 0.0f;
        });
    }
    /// Where the screen's corners meet the floor.
    std::vector<glm::vec3> Corners() {
        const float t = std::tan(glm::radians(17.5f));
        const glm::vec2 screen = s.input().ScreenSize();
        const float aspect = screen.x / screen.y;
        std::vector<glm::vec3> out;
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                const glm::vec3 ray =
                    cam.Forward() + cam.Right() * (sx * t * aspect) + cam.Up() * (sy * t);
                out.push_back(cam.Position() + ray * (-cam.Position().y / ray.y));
            }
        return out;
    }
    static bool OnScreen(const GameObject& cam, glm::vec3 p, float aspect) {
        const glm::vec3 rel = p - cam.Position();
        const float z = glm::dot(rel, cam.Forward()), t = std::tan(glm::radians(17.5f));
        return z > 0 && std::abs(glm::dot(rel, cam.Right()) / z) < t * aspect &&
               std::abs(glm::dot(rel, cam.Up()) / z) < t;
    }
};

TEST_F(FramedFixture, TheOpeningViewShowsTheFrameAndHoldsUntilTheTargetWalks) {
    FollowCamera& follow = Make();
    s.Start();
    s.Frames(1);
    EXPECT_TRUE(follow.Holding());
    for (const glm::vec3 p : {glm::vec3(0, 0, -7), glm::vec3(0, 2, -7), glm::vec3(-5.5f, 2, 2.25f)})
        EXPECT_TRUE(OnScreen(cam, p, 540.0f / 960.0f)) << p.x << " " << p.z;
    const glm::vec3 opening = rig.Position();
    s.Frames(30);
    EXPECT_EQ(rig.Position(), opening);  // nobody moved
    player.SetPosition({3, 0, -2});
    s.Seconds(3);
    EXPECT_FALSE(follow.Holding());
    // Playing, the camera is back at its authored distance.
    EXPECT_NEAR(glm::distance(cam.LocalPosition(), glm::vec3(0, 17.3f, -10)), 0.0f, 0.05f);
}

TEST_F(FramedFixture, FollowingStopsWhereTheScreenWouldLeaveTheFloor) {
    Make();
    s.Start();
    s.Frames(1);  // the opening view, which the first walk ends
    for (const glm::vec3 to :
         {glm::vec3(5.8f, 0, -9.8f), glm::vec3(-5.8f, 0, 9.8f), glm::vec3(0, 0, 0)}) {
        player.SetPosition(to);
        s.Seconds(3);
        for (const glm::vec3 c : Corners()) {
            EXPECT_GE(c.x, -6.5f - 1e-3f) << to.x << " " << to.z;
            EXPECT_LE(c.x, 6.5f + 1e-3f) << to.x << " " << to.z;
            EXPECT_GE(c.z, -10.5f - 1e-3f) << to.x << " " << to.z;
            EXPECT_LE(c.z, 10.5f + 1e-3f) << to.x << " " << to.z;
        }
    }
    // In the middle of the floor nothing holds the rig back: it sits on the target.
    EXPECT_NEAR(glm::distance(rig.Position(), player.Position()), 0.0f, 0.05f);
}

// The floor's bounds are kept between frames: moved, resized, switched off and on again, the
// view keeps to the floor as it is now.
TEST_F(FramedFixture, TheViewKeepsToTheFloorAsItIsNowAfterItChanges) {
    Make();
    s.Start();
    s.Frames(1);
    MeshRenderer& mesh = *floor.Get<MeshRenderer>();
    // Walks to the floor's corners and back; the screen's corners stay over the floor (plus
    // the margin) at each.
    auto keptTo = [&](glm::vec3 centre, glm::vec2 half) {
        for (const glm::vec2 to : {glm::vec2(1, 1), glm::vec2(-1, -1)}) {
            const glm::vec3 corner =
                centre + glm::vec3(to.x * (half.x - 0.2f), 0, to.y * (half.y - 0.2f));
            player.SetPosition(corner);
            s.Seconds(3);
            for (const glm::vec3 c : Corners()) {
                EXPECT_GE(c.x, centre.x - half.x - 0.5f - 1e-3f) << corner.x << " " << corner.z;
                EXPECT_LE(c.x, centre.x + half.x + 0.5f + 1e-3f) << corner.x << " " << corner.z;
                EXPECT_GE(c.z, centre.z - half.y - 0.5f - 1e-3f) << corner.x << " " << corner.z;
                EXPECT_LE(c.z, centre.z + half.y + 0.5f + 1e-3f) << corner.x << " " << corner.z;
            }
        }
    };
    keptTo({0, 0, 0}, {6, 10});
    floor.SetPosition({3, 0, 2});
    keptTo({3, 0, 2}, {6, 10});
    mesh.size = {11, 1, 18};
    keptTo({3, 0, 2}, {5.5f, 9});
    // With no floor shown the view follows anywhere: past the old edge it sits on the target.
    mesh.SetEnabled(false);
    player.SetPosition({12, 0, 12});
    s.Seconds(3);
    EXPECT_NEAR(glm::distance(rig.Position(), player.Position()), 0.0f, 0.05f);
    mesh.SetEnabled(true);
    keptTo({3, 0, 2}, {5.5f, 9});
}

// A floor shallower than the view: the screen's near edge stays on it (plus the margin), and
// the surplus lies past the far edge, where the far wall would stand.
TEST_F(FramedFixture, AViewDeeperThanTheFloorKeepsItsNearEdgeOnIt) {
    Make();
    floor.Get<MeshRenderer>()->size = {40, 1, 6};
    player.SetPosition({0, 0, 0});
    shelf.SetPosition({-2, 0, 1});
    s.Start();
    for (const glm::vec3 to : {glm::vec3(1, 0, -2.5f), glm::vec3(-1, 0, 2.5f)}) {
        player.SetPosition(to);
        s.Seconds(3);
        float nearZ = 1e9f, farZ = -1e9f;
        for (const glm::vec3 c : Corners()) {
            nearZ = std::min(nearZ, c.z);
            farZ = std::max(farZ, c.z);
        }
        EXPECT_NEAR(nearZ, -3.5f, 0.01f) << to.z;
        EXPECT_GT(farZ, 3.5f) << to.z;
    }
}

}  // namespace
}  // namespace cs::test
