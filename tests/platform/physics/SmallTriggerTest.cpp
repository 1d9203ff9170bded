// Small resting triggers (pickups) are kept apart from Bullet's broadphase; they must behave
// exactly as large ones do. Each case runs with a pickup-sized sphere and a room-sized box.
#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsFixture.hpp"
#include "platform/physics/CharacterMover.hpp"

namespace cs::test {
namespace {

using Log = std::vector<std::string>;

const Log kEnter{"zone:OnTriggerEnter:Walker", "walker:OnTriggerEnter:Zone"};
const Log kLeave{"zone:OnTriggerLeave:Walker", "walker:OnTriggerLeave:Zone"};
const Log kEnterLeave{"zone:OnTriggerEnter:Walker", "walker:OnTriggerEnter:Zone",
                      "zone:OnTriggerLeave:Walker", "walker:OnTriggerLeave:Zone"};

struct Size {
    const char* what;
    bool sphere;  // a sphere of radius 0.3 (a coin), else a 2 m cube
};
const Size kSizes[] = {{"pickup sphere", true}, {"room-sized cube", false}};

// A trigger at the origin and a walker 5 m away, each with a counter.
struct Scene : PhysicsFixture {
    GameObject& zone;
    GameObject& walker;

    /// `crate`: a box with a rigid body 6 m above the trigger, falling from the start.
    explicit Scene(const Size& size, bool crate = false)
        : zone(size.sphere ? s.Object("Zone").Get() : Box("Zone", {0, 0, 0}, {2, 2, 2}, true)),
          walker(Walker("Walker", {5, -0.9f, 0})) {
        if (size.sphere)
            s.Add<SphereCollider>(zone, [](SphereCollider& c) {
                c.isTrigger = true;
                c.radius = 0.3f;
            });
        Counter(zone, "zone");
        Counter(walker, "walker");
        if (crate) {
            GameObject& box = Box("Crate", {0, 6, 0}, {0.4f, 0.4f, 0.4f}, false);
            s.Add<RigidBody>(box, [](RigidBody& b) { b.useGravity = true; });
            Counter(box, "crate");
        }
        s.Start();
        Steps(2);
    }
    Collider& Trigger() { return *zone.Get<Collider>(); }
    void WalkTo(glm::vec3 at) {
        walker.SetPosition(at);
        Steps(1);
    }
};

TEST(PhysicsSmallTriggers, EnterStayAndLeaveAsAnyTrigger) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.what);
        Scene t(size);
        int stays = 0;
        t.s.Add<PhysicsHook>(t.zone).onStay = [&](Collider&) { ++stays; };
        t.WalkTo({0.6f, -0.9f, 0});  // the capsule's side 5 cm into the sphere, 0.7 m into the cube
        EXPECT_EQ(t.Triggers(), kEnter);
        t.Steps(4);
        EXPECT_EQ(stays, 5);
        EXPECT_EQ(t.Triggers(), kEnter);
        t.WalkTo({5, -0.9f, 0});
        EXPECT_EQ(t.Triggers(), kEnterLeave);
        // Walking through in small steps: one enter and one leave.
        t.ClearLog();
        for (float x = 5.0f; x >= -5.0f; x -= 0.2f) t.WalkTo({x, -0.9f, 0});
        EXPECT_EQ(t.Triggers(), kEnterLeave);
    }
}

TEST(PhysicsSmallTriggers, ATriggerMovedOntoAStandingWalkerReportsAndAGapDoesNot) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.what);
        Scene t(size);
        const float reach = size.sphere ? 0.3f + 0.35f : 1.0f + 0.35f;  // touching, sides apart
        t.zone.SetPosition({5.0f - reach - 0.01f, 0, 0});
        t.Steps(2);
        EXPECT_TRUE(t.Triggers().empty());
        // Carried by game code (a tween) into the walker, then far off.
        t.zone.SetPosition({5.0f - reach + 0.05f, 0, 0});
        t.Steps(1);
        EXPECT_EQ(t.Triggers(), kEnter);
        t.zone.SetPosition({-40, 0, 40});
        t.Steps(1);
        EXPECT_EQ(t.Triggers(), kEnterLeave);
    }
}

TEST(PhysicsSmallTriggers, SwitchingOffOrDestroyingEndsThePairAndResizingKeepsIt) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.what);
        Scene t(size);
        t.WalkTo({0, -0.9f, 0});
        t.ClearLog();
        t.Trigger().SetEnabled(false);
        t.Steps(2);
        EXPECT_EQ(t.Triggers(), kLeave);
        t.ClearLog();
        t.Trigger().SetEnabled(true);
        t.Steps(1);
        EXPECT_EQ(t.Triggers(), kEnter);

        // Scaled up past the pickup size and back while the walker stays inside: one pair.
        t.ClearLog();
        t.zone.SetLocalScale(glm::vec3(8.0f));
        t.Steps(2);
        t.zone.SetLocalScale(glm::vec3(1.0f));
        t.Steps(2);
        EXPECT_TRUE(t.Triggers().empty());

        t.s.world().Destroy(t.zone);
        t.Steps(2);
        EXPECT_EQ(t.Triggers(), (Log{"walker:OnTriggerLeave:Zone"}));
    }
}

TEST(PhysicsSmallTriggers, OverlapSphereAndRigidBodiesFindThem) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.what);
        Scene t(size, true);
        const auto names = [&](glm::vec3 at, float radius) {
            std::vector<std::string> out;
            for (const Collider* c : t.Physics().OverlapSphere(at, radius))
                out.push_back(c->Object().Name());
            return out;
        };
        EXPECT_EQ(names({0, 0, 0}, 0.01f), (std::vector<std::string>{"Zone"}));
        EXPECT_EQ(names({0, size.sphere ? 0.45f : 1.15f, 0}, 0.1f), std::vector<std::string>{});
        EXPECT_EQ(names({0, size.sphere ? 0.35f : 1.05f, 0}, 0.1f),
                  (std::vector<std::string>{"Zone"}));

        // The falling crate sets the trigger off as it passes through.
        t.Steps(60);
        EXPECT_LT(t.s.world().FindByPath("Crate")->Position().y, -1.0f);
        const Log triggers = t.Triggers();
        EXPECT_EQ(std::count(triggers.begin(), triggers.end(), "zone:OnTriggerEnter:Crate"), 1);
        EXPECT_EQ(std::count(triggers.begin(), triggers.end(), "crate:OnTriggerEnter:Zone"), 1);
    }
}

// Pickups stacked in a tall tower: a walker at its foot meets exactly the ones it reaches,
// and each of them once.
TEST(PhysicsSmallTriggers, ATowerOfPickupsPairsOnlyWhereTheWalkerReaches) {
    PhysicsFixture f;
    constexpr int kCoins = 3000;
    constexpr float kStack = 0.12f;
    int entered = 0, left = 0;
    for (int i = 0; i < kCoins; ++i) {
        GameObject& coin =
            f.s.Object("Coin" + std::to_string(i)).At({0, kStack * static_cast<float>(i), 0});
        f.s.Add<SphereCollider>(coin, [](SphereCollider& c) {
            c.isTrigger = true;
            c.radius = 0.3f;
        });
        f.s.Add<PhysicsHook>(coin, [&](PhysicsHook& h) {
            h.onEnter = [&](Collider&) { ++entered; };
            h.onLeave = [&](Collider&) { ++left; };
        });
    }
    GameObject& walker = f.Walker("Walker", {5, 0, 0});
    f.s.Start();
    f.Steps(2);
    EXPECT_EQ(entered, 0);
    walker.SetPosition({0.5f, 0, 0});  // capsule 0 .. 1.8 m, its side 0.15 m into the tower
    f.Steps(3);
    // Coins whose centre lies within the capsule's height plus what its rounded top reaches.
    int reached = 0;
    for (int i = 0; i < kCoins; ++i) {
        const glm::vec3 centre(0, kStack * static_cast<float>(i), 0);
        const glm::vec3 axis(0.5f, std::clamp(centre.y, 0.35f, 1.45f), 0);
        reached += glm::distance(centre, axis) <= 0.65f ? 1 : 0;
    }
    EXPECT_EQ(entered, reached);
    EXPECT_GT(reached, 10);
    walker.SetPosition({5, 0, 0});
    f.Steps(1);
    EXPECT_EQ(left, reached);
}

}  // namespace
}  // namespace cs::test
