#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"
#include "platform/physics/CharacterMover.hpp"

namespace cs::test {
namespace {

using Log = std::vector<std::string>;

// A 2 m trigger cube at the origin and a walker 5 m away, each with a counter.
struct TriggerScene : PhysicsFixture {
    GameObject& zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    GameObject& walker = Walker("Walker", {5, -0.9f, 0});
    CountingComponent& zoneCounter = Counter(zone, "zone");
    CountingComponent& walkerCounter = Counter(walker, "walker");

    TriggerScene() {
        s.Start();
        Steps(2);
    }
    void WalkIn() {
        walker.SetPosition({0, -0.9f, 0});
        Steps(1);
    }
    void WalkOut() {
        walker.SetPosition({5, -0.9f, 0});
        Steps(1);
    }
};

const Log kEnter{"zone:OnTriggerEnter:Walker", "walker:OnTriggerEnter:Zone"};
const Log kLeave{"zone:OnTriggerLeave:Walker", "walker:OnTriggerLeave:Zone"};
const Log kEnterLeave{"zone:OnTriggerEnter:Walker", "walker:OnTriggerEnter:Zone",
                      "zone:OnTriggerLeave:Walker", "walker:OnTriggerLeave:Zone"};

// Any collider of an object that moves itself pairs with triggers, not only its capsule: a
// pickup sphere (itself a trigger) or a solid box, added before or after the mover.
TEST(PhysicsTriggers, EveryColliderOfAWalkerPairsWithATrigger) {
    for (const bool sphereIsTrigger : {true, false}) {
        for (const bool colliderFirst : {true, false}) {
            PhysicsFixture f;
            GameObject& zone = f.Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
            f.Counter(zone, "zone");
            GameObject& walker = f.s.Object("Walker").At({5, -0.9f, 0});
            auto addSphere = [&] {
                // 2.5 m ahead of the capsule: only the sphere reaches the zone.
                f.s.Add<SphereCollider>(walker, [&](SphereCollider& c) {
                    c.center = {-2.5f, 0.9f, 0};
                    c.radius = 0.6f;
                    c.isTrigger = sphereIsTrigger;
                });
            };
            if (colliderFirst) addSphere();
            f.s.Add<CharacterMover>(walker);
            if (!colliderFirst) addSphere();
            f.Counter(walker, "walker");
            f.s.Start();
            f.Steps(2);
            walker.SetPosition({3, -0.9f, 0});
            f.Steps(2);
            EXPECT_EQ(f.Triggers(), kEnter)
                << "trigger sphere " << sphereIsTrigger << ", added first " << colliderFirst;
            walker.SetPosition({5, -0.9f, 0});
            f.Steps(1);
            EXPECT_EQ(f.Triggers(), kEnterLeave)
                << "trigger sphere " << sphereIsTrigger << ", added first " << colliderFirst;
        }
    }
}

// Far more pairs at once than the physics world keeps pooled (a few hundred; it allocates the
// rest one by one): every one of them still enters and leaves.
TEST(PhysicsTriggers, HundredsOfPairsAtOnceAllEnterAndLeave) {
    constexpr int kZones = 600;
    PhysicsFixture f;
    for (int i = 0; i < kZones; ++i) f.Box("Zone" + std::to_string(i), {0, 0, 0}, {2, 2, 2}, true);
    GameObject& walker = f.Walker("Walker", {5, -0.9f, 0});
    f.Counter(walker, "walker");
    f.s.Start();
    f.Steps(2);
    const auto count = [&](const std::string& call) {
        const Log calls = f.Triggers();
        return std::count_if(calls.begin(), calls.end(), [&](const std::string& e) {
            return e.starts_with("walker:" + call + ":Zone");
        });
    };
    walker.SetPosition({0, -0.9f, 0});
    f.Steps(1);
    EXPECT_EQ(count("OnTriggerEnter"), kZones);
    walker.SetPosition({5, -0.9f, 0});
    f.Steps(1);
    EXPECT_EQ(count("OnTriggerLeave"), kZones);
    EXPECT_EQ(count("OnTriggerEnter"), kZones);
}

// A next-fixed-step wait made in a trigger callback resumes in the following fixed step.
TEST(PhysicsTriggers, AWaitMadeInATriggerCallbackResumesInTheFollowingFixedStep) {
    TriggerScene t;
    PhysicsHook& hook = t.s.Add<PhysicsHook>(t.zone);
    double madeAt = -1.0, resumedAt = -1.0;
    hook.onEnter = [&](Collider&) {
        madeAt = t.s.world().GetTime().fixedTime;
        hook.StartRoutine([](World* w, double* out) -> Routine {
            co_await NextFixedStep{};
            *out = w->GetTime().fixedTime;
        }(&t.s.world(), &resumedAt));
    };
    t.WalkIn();
    t.Steps(2);
    ASSERT_GE(madeAt, 0.0);
    EXPECT_NEAR(resumedAt, madeAt + PhysicsFixture::kStep, 1e-9);
}

TEST(PhysicsTriggers, EnterAndLeaveReachBothObjectsOnce) {
    TriggerScene t;
    EXPECT_TRUE(t.Triggers().empty());
    t.WalkIn();
    EXPECT_EQ(t.Triggers(), kEnter);
    t.Steps(10);  // staying inside reports nothing more
    EXPECT_EQ(t.Triggers(), kEnter);
    t.WalkOut();
    EXPECT_EQ(t.Triggers(), kEnterLeave);
}

// Both sides hear a stay in every step from the enter to the leave, and none after; a stay
// callback that takes its own collider out of the world ends the pair with a leave.
TEST(PhysicsTriggers, StayingInsideReportsAStayEveryStepUntilTheLeave) {
    TriggerScene t;
    int zoneStays = 0, walkerStays = 0;
    PhysicsHook& zoneHook = t.s.Add<PhysicsHook>(t.zone);
    zoneHook.onStay = [&](Collider& other) {
        EXPECT_EQ(&other.Object(), &t.walker);
        ++zoneStays;
    };
    t.s.Add<PhysicsHook>(t.walker).onStay = [&](Collider&) { ++walkerStays; };
    t.Steps(3);
    EXPECT_EQ(zoneStays + walkerStays, 0);
    t.WalkIn();
    EXPECT_EQ(zoneStays, 1);
    t.Steps(9);
    EXPECT_EQ(zoneStays, 10);
    EXPECT_EQ(walkerStays, 10);
    t.WalkOut();
    t.Steps(5);
    EXPECT_EQ(zoneStays, 10);
    EXPECT_EQ(t.Triggers(), kEnterLeave);

    t.ClearLog();
    zoneHook.onStay = [&](Collider&) {
        ++zoneStays;
        t.zone.Get<BoxCollider>()->SetEnabled(false);
    };
    t.WalkIn();
    t.Steps(3);
    EXPECT_EQ(zoneStays, 11);
    EXPECT_EQ(t.Triggers(), kEnterLeave);
}

TEST(PhysicsTriggers, ACentimetreGapIsNoOverlapButAFewCentimetresInIs) {
    TriggerScene t;
    // The capsule (radius 0.35) beside the cube's +x face at x = 1.
    t.walker.SetPosition({1.36f, -0.9f, 0});
    t.Steps(2);
    EXPECT_TRUE(t.Triggers().empty());
    t.walker.SetPosition({1.3f, -0.9f, 0});
    t.Steps(1);
    EXPECT_EQ(t.Triggers(), kEnter);
}

// A walker's broadphase bounds are worked out again only once it has gone past a margin: a
// walker creeping a few millimetres a step from well clear of the cube into it and back out
// still enters in the step it first touches and leaves in the step it first stands clear,
// whichever of the two creeps.
TEST(PhysicsTriggers, CreepingAFewMillimetresAStepEntersAndLeavesWhereTheShapesTouch) {
    // Starts a little apart, so that the bounds are worked out again at different gaps.
    for (const float start : {2.2f, 2.26f, 2.33f})
        for (const bool walkerCreeps : {true, false}) {
            SCOPED_TRACE(walkerCreeps);
            SCOPED_TRACE(start);  // the walker's distance from the cube's centre
            TriggerScene t;
            constexpr float kCreep = 0.005f;
            constexpr float kTouch = 1.35f;  // the face at x = 1, the capsule's radius 0.35
            auto place = [&](float x) {
                if (walkerCreeps)
                    t.walker.SetPosition({x, -0.9f, 0});
                else
                    t.zone.SetPosition({5.0f - x, 0, 0});
            };
            place(start);
            t.Steps(2);
            t.ClearLog();
            float enteredAt = -1.0f, leftAt = -1.0f;
            for (int k = 1; k <= 200; ++k) {
                const float x = start - kCreep * static_cast<float>(k);
                place(x);
                t.Steps(1);
                if (enteredAt < 0.0f && !t.Triggers().empty()) enteredAt = x;
            }
            ASSERT_EQ(t.Triggers(), kEnter);
            // Within a step of touching (at touching itself the shapes' rounding decides).
            EXPECT_LT(enteredAt, kTouch + 1e-4f);
            EXPECT_GT(enteredAt, kTouch - kCreep - 1e-4f);
            for (int k = 199; k >= 0; --k) {
                const float x = start - kCreep * static_cast<float>(k);
                place(x);
                t.Steps(1);
                if (leftAt < 0.0f && t.Triggers().size() > 2) leftAt = x;
            }
            EXPECT_EQ(t.Triggers(), kEnterLeave);
            EXPECT_GT(leftAt, kTouch - 1e-4f);
            EXPECT_GT(leftAt, enteredAt);
            EXPECT_LT(leftAt, kTouch + kCreep + 1e-4f);
        }
}

TEST(PhysicsTriggers, EndingAPairReportsLeaveToBothSides) {
    struct Case {
        const char* what;
        std::function<void(TriggerScene&)> end;
        std::function<void(TriggerScene&)> restore;
    };
    const Case cases[] = {
        {"trigger disabled", [](TriggerScene& t) { t.zone.Get<BoxCollider>()->SetEnabled(false); },
         [](TriggerScene& t) { t.zone.Get<BoxCollider>()->SetEnabled(true); }},
        {"mover disabled",
         [](TriggerScene& t) { t.walker.Get<CharacterMover>()->SetEnabled(false); },
         [](TriggerScene& t) { t.walker.Get<CharacterMover>()->SetEnabled(true); }},
        {"trigger object deactivated", [](TriggerScene& t) { t.zone.SetActive(false); },
         [](TriggerScene& t) { t.zone.SetActive(true); }},
        {"mover object deactivated", [](TriggerScene& t) { t.walker.SetActive(false); },
         [](TriggerScene& t) { t.walker.SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TriggerScene t;
        t.WalkIn();
        t.ClearLog();
        c.end(t);
        t.Steps(3);
        EXPECT_EQ(t.Triggers(), kLeave);
        // Back on while still overlapping: a fresh enter.
        t.ClearLog();
        c.restore(t);
        t.Steps(1);
        EXPECT_EQ(t.Triggers(), kEnter);
    }
}

TEST(PhysicsTriggers, DisablingAndReEnablingAtOnceReportsLeaveThenEnter) {
    TriggerScene t;
    t.WalkIn();
    t.ClearLog();
    BoxCollider& box = *t.zone.Get<BoxCollider>();
    box.SetEnabled(false);
    box.SetEnabled(true);
    t.Steps(1);
    EXPECT_EQ(t.Triggers(), (Log{"zone:OnTriggerLeave:Walker", "walker:OnTriggerLeave:Zone",
                                 "zone:OnTriggerEnter:Walker", "walker:OnTriggerEnter:Zone"}));
}

TEST(PhysicsTriggers, TriggerSwitchedOffByItsOwnEnterStillReportsTheLeave) {
    TriggerScene t;
    t.s.Add<PhysicsHook>(t.zone, [&](PhysicsHook& h) {
        h.onEnter = [&](Collider&) { t.zone.Get<BoxCollider>()->SetEnabled(false); };
    });
    t.WalkIn();
    EXPECT_EQ(t.Triggers(), kEnterLeave);
    t.Steps(3);
    EXPECT_EQ(t.Triggers(), kEnterLeave);
}

TEST(PhysicsTriggers, DestroyedObjectHearsNothingButTheSurvivorGetsItsLeave) {
    {
        SCOPED_TRACE("trigger destroyed between frames");
        TriggerScene t;
        t.WalkIn();
        t.ClearLog();
        t.s.world().Destroy(t.zone);
        t.Steps(2);
        EXPECT_EQ(t.Triggers(), (Log{"walker:OnTriggerLeave:Zone"}));
    }
    {
        SCOPED_TRACE("walker destroyed between frames");
        TriggerScene t;
        t.WalkIn();
        t.ClearLog();
        t.s.world().Destroy(t.walker);
        t.Steps(2);
        EXPECT_EQ(t.Triggers(), (Log{"zone:OnTriggerLeave:Walker"}));
    }
    {
        // A pickup: the walker destroys what it walks into, from inside the enter.
        SCOPED_TRACE("trigger destroyed by the walker's enter");
        TriggerScene t;
        t.s.Add<PhysicsHook>(t.walker, [&](PhysicsHook& h) {
            h.onEnter = [&](Collider& other) { t.s.world().Destroy(other.Object()); };
        });
        t.WalkIn();
        t.Steps(2);
        EXPECT_EQ(t.Triggers(), (Log{"zone:OnTriggerEnter:Walker", "walker:OnTriggerEnter:Zone",
                                     "walker:OnTriggerLeave:Zone"}));
        EXPECT_EQ(t.s.world().FindByPath("Zone"), nullptr);
    }
}

TEST(PhysicsTriggers, DestroyedDuringTheFrameStillLetsTheSurvivorSeeIt) {
    // Destroyed in a frame step: the leave goes out before the object is freed.
    TriggerScene t;
    t.WalkIn();
    t.ClearLog();
    std::string seenTag;
    t.s.Add<PhysicsHook>(t.zone,
                         [&](PhysicsHook& h) { h.onFrame = [&] { t.s.world().Destroy(t.zone); }; });
    t.s.Add<PhysicsHook>(t.walker, [&](PhysicsHook& h) {
        h.onLeave = [&](Collider& other) { seenTag = other.Tag() + "/" + other.Object().Name(); };
    });
    t.s.world().Step(0.005f);  // too short for a physics step
    EXPECT_EQ(seenTag, "Untagged/Zone");
    EXPECT_EQ(t.Triggers(), (Log{"walker:OnTriggerLeave:Zone"}));
}

TEST(PhysicsTriggers, DisabledMoverWalkingThroughReportsNothing) {
    TriggerScene t;
    t.walker.Get<CharacterMover>()->SetEnabled(false);
    for (float x = 5.0f; x >= -5.0f; x -= 0.25f) {
        t.walker.SetPosition({x, -0.9f, 0});
        t.Steps(1);
    }
    EXPECT_TRUE(t.Triggers().empty());
}

TEST(PhysicsTriggers, MoverEnabledInsideATriggerReportsAnEnter) {
    PhysicsFixture f;
    GameObject& zone = f.Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    GameObject& walker = f.Walker("Walker", {0, -0.9f, 0});
    walker.Get<CharacterMover>()->SetEnabled(false);
    f.Counter(zone, "zone");
    f.s.Start();
    f.Steps(3);
    EXPECT_TRUE(f.Triggers().empty());
    walker.Get<CharacterMover>()->SetEnabled(true);
    f.Steps(1);
    EXPECT_EQ(f.Triggers(), (Log{"zone:OnTriggerEnter:Walker"}));
}

// A resting trigger deep in a tree goes where its ancestors take it: a move, turn or scale
// anywhere up the chain, a new size or a new parent carries it onto a standing walker (an
// enter) and back off again (a leave), with nothing reading the trigger's own pose in between.
TEST(PhysicsTriggers, ATriggerCarriedByItsAncestorsEntersAndLeaves) {
    struct Case {
        const char* what;
        std::function<void(GameObject&top, GameObject&mid, GameObject&zone, GameObject&spot)> there,
            back;
    };
    // The zone sits 2 m along the mid object's x, which stands 4 m along the top's: 6 m from
    // the walker at (0, 0, 0) while nothing moves.
    const std::vector<Case> cases = {
        {"the top moves",
         [](auto& top, auto&, auto&, auto&) {
             top.SetLocalPosition({-6, 0, 0});
         },
         [](auto& top, auto&, auto&, auto&) {
             top.SetLocalPosition({0, 0, 0});
         }},
        {"the mid object turns its arm round",
         [](auto&, auto& mid, auto&, auto&) {
             mid.SetLocalPosition({2, 0, 0});  // alone, this leaves the zone 4 m off
             mid.SetLocalEuler({0, 180, 0});
         },
         [](auto&, auto& mid, auto&, auto&) {
             mid.SetLocalEuler({0, 0, 0});
             mid.SetLocalPosition({4, 0, 0});
         }},
        {"the top shrinks the arm",
         [](auto& top, auto&, auto&, auto&) {
             top.SetLocalScale({0.05f, 1, 1});
         },
         [](auto& top, auto&, auto&, auto&) {
             top.SetLocalScale({1, 1, 1});
         }},
        {"the zone grows over the walker",
         [](auto&, auto&, auto& zone, auto&) { zone.template Get<BoxCollider>()->size.x = 13; },
         [](auto&, auto&, auto& zone, auto&) { zone.template Get<BoxCollider>()->size.x = 0.8f; }},
        {"the zone gets a parent over the walker",
         [](auto&, auto&, auto& zone, auto& spot) { zone.SetParent(&spot, false); },
         [](auto&, auto& mid, auto& zone, auto&) { zone.SetParent(&mid, false); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PhysicsFixture f;
        GameObject& top = f.s.Object("Top");
        GameObject& mid = f.s.Object("Mid", &top).At({4, 0, 0});
        // Small enough for the trigger grid, where the walker's tests of it are kept.
        GameObject& zone = f.Box("Zone", {2, 0, 0}, {0.8f, 0.8f, 0.8f}, true, &mid);
        GameObject& spot = f.s.Object("Spot").At({-2, 0, 0});
        f.Counter(zone, "zone");
        GameObject& walker = f.Walker("Walker", {0, -0.9f, 0});
        f.Counter(walker, "walker");
        f.s.Start();
        f.Steps(2);
        EXPECT_TRUE(f.Triggers().empty());
        k.there(top, mid, zone, spot);
        f.Steps(2);
        EXPECT_EQ(f.Triggers(), kEnter);
        k.back(top, mid, zone, spot);
        f.Steps(2);
        EXPECT_EQ(f.Triggers(), kEnterLeave);
    }
}

// Beside a standing walker's corner a small trigger's bounds meet the walker's long before the
// shapes do: each step's answer follows the trigger edging in and out, never the last one.
TEST(PhysicsTriggers, ATriggerEdgingPastAStandingWalkersCornerEntersOnlyWhenItTouches) {
    PhysicsFixture f;
    GameObject& zone = f.Box("Zone", {0.7f, 0, 0.7f}, {0.8f, 0.8f, 0.8f}, true);
    f.Counter(zone, "zone");
    GameObject& walker = f.Walker("Walker", {0, -0.9f, 0});
    f.Counter(walker, "walker");
    f.s.Start();
    f.Steps(3);
    EXPECT_TRUE(f.Triggers().empty());
    zone.SetPosition({0.55f, 0, 0.55f});
    f.Steps(2);
    EXPECT_EQ(f.Triggers(), kEnter);
    zone.SetPosition({0.7f, 0, 0.7f});
    f.Steps(2);
    EXPECT_EQ(f.Triggers(), kEnterLeave);
}

TEST(PhysicsTriggers, RestingCollidersNeverReport) {
    PhysicsFixture f;
    GameObject& zone = f.Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    GameObject& other = f.Box("OtherZone", {0.5f, 0, 0}, {2, 2, 2}, true);
    GameObject& wall = f.Box("Wall", {-0.5f, 0, 0}, {2, 2, 2}, false);
    f.Counter(zone, "zone");
    f.Counter(other, "other");
    f.Counter(wall, "wall");
    f.s.Start();
    f.Steps(3);
    // Moved by game code (a tween), a resting trigger still does not move by itself.
    for (float x = -3.0f; x <= 3.0f; x += 0.5f) {
        zone.SetPosition({x, 0, 0});
        f.Steps(1);
    }
    EXPECT_TRUE(f.Triggers().empty());
}

TEST(PhysicsTriggers, OtherCollidersTagAndParentAreReachable) {
    PhysicsFixture f;
    GameObject& couch = f.s.Object("CouchA").At({3, 0, 0});
    GameObject& volume = f.Box("Volume", {0, 0, 0}, {2, 2, 2}, true, &couch);
    volume.SetTag("Couch");
    GameObject& walker = f.Walker("Walker", {10, 0, 0});
    std::string seen;
    f.s.Add<PhysicsHook>(walker, [&](PhysicsHook& h) {
        h.onEnter = [&](Collider& other) {
            seen =
                other.Tag() + " on " + (other.ParentObject() ? other.ParentObject()->Name() : "-");
        };
    });
    f.s.Start();
    f.Steps(1);
    walker.SetPosition({3, -0.5f, 0});  // the volume sits at the couch's world position
    f.Steps(1);
    EXPECT_EQ(seen, "Couch on CouchA");
}

TEST(PhysicsTriggers, CopyOfALiveTriggerIsATriggerOfItsOwn) {
    TriggerScene t;
    GameObject& copy = t.s.world().Instantiate(t.zone, {0, 0, 10}, glm::quat(1, 0, 0, 0));
    copy.SetName("Copy");
    t.walker.SetPosition({0, -0.9f, 10});
    t.Steps(1);
    EXPECT_EQ(t.Triggers(), (Log{"zone:OnTriggerEnter:Walker", "walker:OnTriggerEnter:Copy"}));
    // Switching the copy off leaves the original working.
    copy.Get<BoxCollider>()->SetEnabled(false);
    t.ClearLog();
    t.WalkIn();
    EXPECT_EQ(t.Triggers(), (Log{"zone:OnTriggerLeave:Walker", "walker:OnTriggerLeave:Copy",
                                 "zone:OnTriggerEnter:Walker", "walker:OnTriggerEnter:Zone"}));
}

TEST(PhysicsTriggers, ColliderFindsAnyShapeThroughItsBase) {
    PhysicsFixture f;
    GameObject& o = f.Box("Box", {0, 0, 0}, {1, 1, 1}, false);
    GameObject& w = f.Walker("Walker", {0, 0, 0});
    EXPECT_EQ(o.Get<Collider>(), o.Get<BoxCollider>());
    EXPECT_EQ(w.Get<Collider>(), w.Get<CharacterMover>());
    const ComponentType* mover = TypeRegistry::FindComponent("CharacterMover");
    ASSERT_NE(mover, nullptr);
    EXPECT_TRUE(mover->IsA(Collider::StaticType()));
    EXPECT_NE(mover->FindField("stepOffset"), nullptr);
    EXPECT_NE(TypeRegistry::FindComponent("BoxCollider")->FindField("isTrigger"), nullptr);
}

}  // namespace
}  // namespace cs::test
