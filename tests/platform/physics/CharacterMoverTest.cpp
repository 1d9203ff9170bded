#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"

namespace cs::test {
namespace {

// A 40 m floor whose top is y = 0, and a walker whose driver calls SimpleMove every frame.
struct MoverScene : PhysicsFixture {
    GameObject& floor = Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, false);
    GameObject& walker = Walker("Walker", {0, 0, 0});
    CharacterMover& mover = *walker.Get<CharacterMover>();
    glm::vec3 velocity{0.0f};

    MoverScene() {
        s.Add<PhysicsHook>(
            walker, [&](PhysicsHook& h) { h.onFrame = [&] { mover.SimpleMove(velocity); }; });
    }
};

TEST(PhysicsMover, FallsToTheFloorAndStaysOnIt) {
    MoverScene m;
    m.walker.SetPosition({0, 3, 0});
    m.s.Start();
    m.s.Seconds(0.3);
    EXPECT_LT(m.walker.Position().y, 2.7f);  // accelerating, not teleported
    EXPECT_FALSE(m.mover.IsGrounded());
    m.s.Seconds(1.5);
    EXPECT_TRUE(m.mover.IsGrounded());
    EXPECT_NEAR(m.walker.Position().y, 0.0f, 0.02f);
    m.s.Seconds(2.0);
    EXPECT_NEAR(m.walker.Position().y, 0.0f, 0.02f);
    EXPECT_NEAR(glm::length(m.mover.Velocity()), 0.0f, 1e-3f);
}

TEST(PhysicsMover, SlidesAlongAWallItCannotPass) {
    MoverScene m;
    // Wall face at x = 0.9; walking diagonally into it keeps the z part of the motion.
    m.Box("Wall", {1, 1.5f, 0}, {0.2f, 3, 40}, false);
    m.velocity = {3, 5, 3};  // the y part is ignored
    m.s.Start();
    m.s.Seconds(1.0);
    const glm::vec3 p = m.walker.Position();
    EXPECT_GT(p.x, 0.9f - 0.35f - 0.05f);
    EXPECT_LE(p.x, 0.9f - 0.35f);
    EXPECT_NEAR(p.z, 3.0f, 0.15f);
    EXPECT_NEAR(p.y, 0.0f, 0.02f);
    EXPECT_TRUE(m.mover.IsGrounded());
}

TEST(PhysicsMover, StepsOntoLowLedgesButNotHighOnes) {
    struct Case {
        float ledge;
        bool climbs;
    };
    for (const Case c : {Case{0.2f, true}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.ledge);
        MoverScene m;
        m.Box("Ledge", {0, c.ledge / 2, 3}, {4, c.ledge, 2}, false);  // from z = 2 to z = 4
        m.velocity = {0, 0, 2};
        m.s.Start();
        m.s.Seconds(1.5);
        const glm::vec3 p = m.walker.Position();
        if (c.climbs) {
            EXPECT_NEAR(p.y, c.ledge, 0.02f);
            EXPECT_GT(p.z, 2.5f);
        } else {
            EXPECT_NEAR(p.y, 0.0f, 0.02f);
            EXPECT_LE(p.z, 2.0f - 0.35f);
        }
    }
}

TEST(PhysicsMover, WalksOffALedgeAndFalls) {
    MoverScene m;
    m.floor.SetLocalScale({0.1f, 1, 1});  // 4 m wide now: its edge at x = 2
    m.velocity = {2, 0, 0};
    m.s.Start();
    m.s.Seconds(2.0);
    EXPECT_LT(m.walker.Position().y, -1.0f);
    EXPECT_FALSE(m.mover.IsGrounded());
}

TEST(PhysicsMover, IsPushedOutOfAWallItStartsIn) {
    MoverScene m;
    m.Box("Wall", {0.5f, 1.5f, 0}, {0.2f, 3, 4}, false);  // face at x = 0.4, capsule reaches 0.35
    m.walker.SetPosition({0.1f, 0, 0});
    m.velocity = {0, 0, 1};
    m.s.Start();
    m.s.Seconds(0.2);
    EXPECT_LE(m.walker.Position().x, 0.4f - 0.35f + 1e-3f);
}

TEST(PhysicsMover, PassesThroughTriggersAndItsOwnColliders) {
    MoverScene m;
    m.Box("Zone", {0, 1, 2}, {4, 2, 1}, true);
    m.s.Add<BoxCollider>(m.walker, [](BoxCollider& b) { b.size = {1, 2, 1}; });
    m.velocity = {0, 0, 2};
    m.s.Start();
    m.s.Seconds(2.0);
    EXPECT_GT(m.walker.Position().z, 3.5f);
}

TEST(PhysicsMover, DisabledStaysStillThenMovesOnFromWhereItsObjectWasPut) {
    MoverScene m;
    m.mover.SetEnabled(false);
    m.velocity = {0, 0, 2};
    m.s.Start();
    m.s.Seconds(0.5);
    EXPECT_EQ(m.walker.Position(), glm::vec3(0.0f));
    // Placed by game code (an agent, a tween), it carries its capsule along.
    m.mover.SetEnabled(true);
    m.velocity = {0, 0, 0};
    m.Box("Wall", {10, 1.5f, 0}, {0.2f, 3, 4}, false);
    m.s.Start();  // the new wall comes to life
    m.walker.SetPosition({9, 0, 0});
    m.velocity = {3, 0, 0};
    m.s.Seconds(1.0);
    EXPECT_LE(m.walker.Position().x, 9.9f - 0.35f);
    EXPECT_GT(m.walker.Position().x, 9.9f - 0.35f - 0.05f);
}

}  // namespace
}  // namespace cs::test
