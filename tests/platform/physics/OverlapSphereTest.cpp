#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsFixture.hpp"

namespace cs::test {
namespace {

std::vector<std::string> Names(const std::vector<Collider*>& hits) {
    std::vector<std::string> out;
    for (const Collider* c : hits) out.push_back(c->Object().Name());
    return out;
}

TEST(PhysicsOverlap, SphereFindsEveryEnabledColliderTriggersAndMoversIncluded) {
    PhysicsFixture f;
    f.Box("Desk", {0, 0.5f, 0}, {1, 1, 1}, false);
    f.Box("ShopVolume", {0, 0.5f, 1.2f}, {2, 1, 1}, true);
    f.Walker("Patient", {-1.0f, 0, 0});
    GameObject& shelf = f.s.Object("Shelf").At({0, 0, -1.3f});
    f.s.Add<CapsuleCollider>(shelf, [](CapsuleCollider& c) {
        c.isTrigger = true;
        c.radius = 0.5f;
    });
    GameObject& off = f.s.Object("Switched").At({0.5f, 0.5f, 0});
    f.s.Add<SphereCollider>(off, [](SphereCollider& c) { c.SetEnabled(false); });
    f.Box("FarAway", {5, 0.5f, 0}, {1, 1, 1}, true);
    f.s.Start();
    f.Steps(1);
    EXPECT_EQ(Names(f.Physics().OverlapSphere({0, 0.5f, 0}, 1.0f)),
              (std::vector<std::string>{"Desk", "ShopVolume", "Patient", "Shelf"}));
    EXPECT_TRUE(f.Physics().OverlapSphere({0, 10, 0}, 1.0f).empty());
}

TEST(PhysicsOverlap, SeesObjectsWhereTheyAreNowNotAtTheLastStep) {
    PhysicsFixture f;
    GameObject& patient = f.Walker("Patient", {10, 0, 0});
    GameObject& room = f.s.Object("Room").At({0, 0, 20});
    GameObject& zone = f.Box("Zone", {0, 0.5f, 0}, {1, 1, 1}, true, &room);
    f.s.Start();
    f.Steps(1);
    // Moved during the frame (an agent, a tween), queried before any physics step.
    patient.SetPosition({0, 0, 0});
    room.SetPosition({0, 0, 0.5f});
    const auto hits = f.Physics().OverlapSphere({0, 0.5f, 0}, 0.2f);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Patient", "Zone"}));
    zone.Get<Collider>()->SetEnabled(false);
    EXPECT_EQ(Names(f.Physics().OverlapSphere({0, 0.5f, 0}, 0.2f)),
              (std::vector<std::string>{"Patient"}));
}

// A desk asks from the same spot every few frames: whatever changed in between (a collider
// moved in or out, grown into reach, switched off and on) shows in the next answer, with
// queries from a few other spots, or from many, coming between them.
TEST(PhysicsOverlap, AQueryFromTheSameSpotSeesEveryChangeSinceTheLast) {
    for (const int others : {0, 2, 9}) {
        SCOPED_TRACE(others);
        PhysicsFixture f;
        GameObject& desk = f.Box("Desk", {0, 0.5f, 0}, {1, 1, 1}, false);
        // Both just out of reach past corners of the sphere's bounds, so that the bounds meet
        // before and after they come into reach. The coin is small enough for the trigger
        // grid, which is asked apart from Bullet's broadphase.
        GameObject& crate = f.Box("Crate", {1.2f, 0.5f, 1.2f}, {0.4f, 0.4f, 0.4f}, false);
        GameObject& coin = f.Box("Coin", {-1.1f, 0.5f, 1.1f}, {0.2f, 0.2f, 0.2f}, true);
        GameObject& patient = f.Walker("Patient", {-1.0f, 0, 0});
        f.s.Start();
        f.Steps(1);
        auto ask = [&] {
            for (int i = 0; i < others; ++i)
                (void)f.Physics().OverlapSphere({10.0f + static_cast<float>(i), 0.5f, 0}, 1.0f);
            return Names(f.Physics().OverlapSphere({0, 0.5f, 0}, 1.2f));
        };
        using List = std::vector<std::string>;
        EXPECT_EQ(ask(), (List{"Desk", "Patient"}));
        EXPECT_EQ(ask(), (List{"Desk", "Patient"}));
        crate.SetPosition({0.9f, 0.5f, 0.9f});
        coin.Get<BoxCollider>()->size = {0.8f, 0.8f, 0.8f};
        patient.SetPosition({-5, 0, 0});
        EXPECT_EQ(ask(), (List{"Desk", "Crate", "Coin"}));
        f.Steps(1);
        EXPECT_EQ(ask(), (List{"Desk", "Crate", "Coin"}));
        desk.Get<Collider>()->SetEnabled(false);
        coin.SetPosition({0, 0.5f, 3});
        EXPECT_EQ(ask(), (List{"Crate"}));
        // Enabled again it is a collider new to the world, found after those older than it.
        desk.Get<Collider>()->SetEnabled(true);
        patient.SetPosition({-1.0f, 0, 0});
        EXPECT_EQ(ask(), (List{"Crate", "Patient", "Desk"}));
    }
}

TEST(PhysicsOverlap, FollowsScaleAndCentre) {
    PhysicsFixture f;
    GameObject& big = f.s.Object("Big").At({0, 0, 0}).Scale({4, 4, 4});
    f.s.Add<SphereCollider>(big, [](SphereCollider& c) {
        c.radius = 0.5f;                // 2 m once scaled
        c.center = {0.5f, 0.0f, 0.0f};  // 2 m to the side once scaled
    });
    f.s.Start();
    f.Steps(1);
    EXPECT_EQ(f.Physics().OverlapSphere({3.9f, 0, 0}, 0.1f).size(), 1u);
    EXPECT_TRUE(f.Physics().OverlapSphere({-0.3f, 0, 0}, 0.1f).empty());
}

// Turned and stretched unevenly, a collider of an object of its own lies where its object's
// matrix puts its centre, shaped by its own axes' scales.
TEST(PhysicsOverlap, FollowsTurnAndUnevenScale) {
    const float quarter = glm::half_pi<float>();
    struct Case {
        const char* what;
        glm::quat turn;
        glm::vec3 scale;
        glm::vec3 centreAt;  // where the scaled, turned centre lands
        glm::vec3 notAt;
    };
    const Case cases[] = {
        {"a quarter turn about y",
         glm::angleAxis(quarter, glm::vec3(0, 1, 0)),
         {1, 1, 3},
         {3, 0, 0},
         {0, 0, 3}},
        {"a quarter turn about x",
         glm::angleAxis(quarter, glm::vec3(1, 0, 0)),
         {2, 1, 3},
         {0, -3, 0},
         {0, 0, 3}},
        {"half a turn about y, stretched along x",
         glm::angleAxis(2 * quarter, glm::vec3(0, 1, 0)),
         {4, 1, 1},
         {0, 0, -1},
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsFixture f;
        GameObject& o = f.s.Object("Piece").At({0, 0, 0});
        o.SetRotation(c.turn);
        o.SetLocalScale(c.scale);
        f.s.Add<SphereCollider>(o, [](SphereCollider& sc) {
            sc.radius = 0.1f;
            sc.center = {0.0f, 0.0f, 1.0f};
        });
        f.s.Start();
        f.Steps(1);
        EXPECT_EQ(f.Physics().OverlapSphere(c.centreAt, 0.05f).size(), 1u);
        EXPECT_TRUE(f.Physics().OverlapSphere(c.notAt, 0.05f).empty());
    }
}

// A query between steps leaves walkers that cannot reach it for the step to bring up to date:
// wherever a walker went since the last answer from the same spot (far off, just out of reach,
// back in, turned so its centre swings round, grown), it is found where it is now.
TEST(PhysicsOverlap, AWalkerIsFoundWhereItIsNowWhereverItWentSinceTheLastAnswer) {
    const glm::quat still(1, 0, 0, 0);
    const glm::quat halfTurn = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    struct Case {
        const char* what;
        glm::vec3 centre;  // the mover's, authored
        glm::vec3 to;
        glm::quat turn;
        glm::vec3 scale;
        bool found;
    };
    const Case cases[] = {
        {"walked far off", {0, 0.9f, 0}, {10, 0, 0}, still, {1, 1, 1}, false},
        {"a few centimetres out of reach", {0, 0.9f, 0}, {1.4f, 0, 0}, still, {1, 1, 1}, false},
        {"back in reach", {0, 0.9f, 0}, {1.3f, 0, 0}, still, {1, 1, 1}, true},
        // The capsule sits 3 m off its object's origin: turned, it swings from far off into
        // reach though its origin stays 4 m away.
        {"far, its centre swung round into reach",
         {3, 0.9f, 0},
         {4, 0, 0},
         halfTurn,
         {1, 1, 1},
         true},
        {"far, its centre swung away", {-3, 0.9f, 0}, {4, 0, 0}, halfTurn, {1, 1, 1}, false},
        // Three times the size, its origin as far as an unscaled walker's could be and miss.
        {"grown into reach", {0, 0.9f, 0}, {2.0f, -1.8f, 0}, still, {3, 3, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsFixture f;
        GameObject& walker = f.s.Object("Patient").At({0.5f - c.centre.x, 0, 0});
        f.s.Add<CharacterMover>(walker, [&](CharacterMover& m) { m.center = c.centre; });
        f.s.Start();
        f.Steps(1);
        const glm::vec3 desk(0, 0.9f, 0);
        ASSERT_EQ(Names(f.Physics().OverlapSphere(desk, 1.0f)),
                  std::vector<std::string>{"Patient"});
        walker.SetPosition(c.to);
        walker.SetRotation(c.turn);
        walker.SetLocalScale(c.scale);
        EXPECT_EQ(f.Physics().OverlapSphere(desk, 1.0f).size(), c.found ? 1u : 0u);
        f.Steps(1);
        EXPECT_EQ(f.Physics().OverlapSphere(desk, 1.0f).size(), c.found ? 1u : 0u);
    }
}

}  // namespace
}  // namespace cs::test
