#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace cs::test
