#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "NavTestScene.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/tween/TweenSystem.hpp"

namespace cs::test {
namespace {

TEST(NavAgent, WalksAroundWallAndArrivesWithoutCrossingIt) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {20, 20});
    n.Wall("Wall", {0, 0, 0}, {10, 3, 0.2f});  // x -5..5 across the straight line
    NavAgent& agent =
        n.Walker("Walker", {0, 0, -4}, [](NavAgent& a) { a.stoppingDistance = 0.2f; });
    n.s.Start();
    const glm::vec3 goal{0, 0, 4};
    ASSERT_TRUE(agent.SetDestination(goal));
    EXPECT_TRUE(agent.HasPath());

    GameObject& o = agent.Object();
    glm::vec3 last = o.Position();
    float widest = 0.0f;
    bool crossed = false, wentThroughWall = false, leftFloor = false;
    const bool arrived = n.RunUntil([&] { return !agent.HasPath(); }, 20.0,
                                    [&] {
                                        const glm::vec3 p = o.Position();
                                        // Crossing z = 0 must happen beyond the wall's ends, with
                                        // the agent's radius to spare.
                                        if ((last.z < 0.0f) != (p.z < 0.0f)) {
                                            crossed = true;
                                            const float t = last.z / (last.z - p.z);
                                            wentThroughWall |=
                                                std::abs(last.x + (p.x - last.x) * t) < 5.0f + 0.3f;
                                        }
                                        leftFloor |= std::abs(p.y) > 0.06f;
                                        widest = std::max(widest, std::abs(p.x));
                                        last = p;
                                    });
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(crossed);
    EXPECT_FALSE(wentThroughWall);
    EXPECT_FALSE(leftFloor);
    EXPECT_GT(widest, 5.0f);
    EXPECT_LE(FlatDistance(o.Position(), goal), 0.2f + 0.02f);

    // Arrived means stopped.
    const glm::vec3 at = o.Position();
    n.s.Seconds(1.0);
    EXPECT_LT(FlatDistance(o.Position(), at), 0.02f);
    EXPECT_FALSE(agent.HasPath());
}

TEST(NavAgent, WarpLandsOnTheMeshOrRefusesFarFromIt) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {20, 20});
    n.Wall("Pillar", {5, 0, 5}, {1, 2, 1});
    NavAgent& agent = n.Walker("Walker", {0, 0, 0});
    n.s.Start();
    GameObject& o = agent.Object();
    ASSERT_TRUE(agent.SetDestination({-6, 0, -6}));
    n.s.Frames(5);

    // Above the floor: dropped onto it, path gone.
    ASSERT_TRUE(agent.Warp({3, 1.0f, 2}));
    EXPECT_TRUE(agent.IsOnMesh());
    EXPECT_FALSE(agent.HasPath());
    EXPECT_NEAR(o.Position().y, 0.0f, 0.06f);
    EXPECT_LT(FlatDistance(o.Position(), {3, 0, 2}), 0.01f);
    n.s.Seconds(0.5);
    EXPECT_LT(FlatDistance(o.Position(), {3, 0, 2}), 0.02f);

    // Inside the pillar: the nearest point outside it, an agent's radius clear.
    ASSERT_TRUE(agent.Warp({5, 0, 5.2f}));
    EXPECT_TRUE(agent.IsOnMesh());
    const glm::vec3 p = o.Position();
    EXPECT_GE(std::max(std::abs(p.x - 5), std::abs(p.z - 5)), 0.5f + 0.3f);
    EXPECT_LT(FlatDistance(p, {5, 0, 5.2f}), 1.5f);

    // Nowhere near the mesh: refused, nothing moves.
    EXPECT_FALSE(agent.Warp({100, 0, 100}));
    EXPECT_EQ(o.Position(), p);
    EXPECT_TRUE(agent.IsOnMesh());
}

TEST(NavAgent, JoinsAtNearestMeshPointAndReportsOffMesh) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {10, 10});
    NavAgent& near = n.Walker("Near", {5.5f, 0.5f, 0});  // just off the edge, above the floor
    NavAgent& far = n.Walker("Far", {40, 0, 0});
    n.s.Start();
    EXPECT_TRUE(near.IsOnMesh());
    EXPECT_LT(near.Object().Position().x, 5.0f);
    EXPECT_NEAR(near.Object().Position().y, 0.0f, 0.06f);
    EXPECT_FALSE(far.IsOnMesh());
    EXPECT_FALSE(far.SetDestination({0, 0, 0}));
    EXPECT_EQ(far.Object().Position(), glm::vec3(40, 0, 0));
    EXPECT_FALSE(near.SetDestination({30, 0, 0}));  // no mesh near the target
    EXPECT_FALSE(near.HasPath());
}

TEST(NavAgent, TwoAgentsCrossingHeadOnKeepApartAndBothArrive) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {20, 20});
    NavAgent& a = n.Walker("A", {-5, 0, 0});
    NavAgent& b = n.Walker("B", {5, 0, 0});
    n.s.Start();
    ASSERT_TRUE(a.SetDestination({5, 0, 0}));
    ASSERT_TRUE(b.SetDestination({-5, 0, 0}));
    float closest = 100.0f;
    const bool done = n.RunUntil(
        [&] { return !a.HasPath() && !b.HasPath(); }, 15.0,
        [&] {
            closest = std::min(closest, FlatDistance(a.Object().Position(), b.Object().Position()));
        });
    ASSERT_TRUE(done);
    EXPECT_GE(closest, a.radius + b.radius - 0.05f);
    EXPECT_LT(FlatDistance(a.Object().Position(), {5, 0, 0}), 0.15f);
    EXPECT_LT(FlatDistance(b.Object().Position(), {-5, 0, 0}), 0.15f);
}

// Past a few dozen agents the crowd saves on steering where it does not show; walkers on a
// collision course, and a walker stepping up behind a standing line, must look as before.
TEST(NavAgent, InACrowdPastFullSteeringWalkersKeepApartAndStandersStayPut) {
    struct Case {
        const char* name;
        std::vector<glm::vec3> from, to;  // the walkers
        std::vector<glm::vec3> line;      // agents standing in a queue in the walkers' way
    };
    const std::vector<Case> cases = {
        {"head on", {{-5, 0, 0}, {5, 0, 0}}, {{5, 0, 0}, {-5, 0, 0}}, {}},
        {"to the end of a queue",
         {{-8, 0, 0.0f}},
         {{-1.2f, 0, 0}},
         {{0, 0, 0}, {1.2f, 0, 0}, {2.4f, 0, 0}, {3.6f, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavScene n;
        n.Floor("Floor", {10, 0, 0}, {60, 20});
        // Bystanders far off make the crowd large.
        for (int i = 0; i < 40; ++i)
            n.Walker("Bystander", {24.0f + static_cast<float>(i % 8) * 1.5f, 0,
                                   -6.0f + static_cast<float>(i / 8) * 1.5f});
        std::vector<NavAgent*> walkers, standers;
        for (const glm::vec3& at : c.from) walkers.push_back(&n.Walker("Walker", at));
        for (const glm::vec3& at : c.line) standers.push_back(&n.Walker("Queued", at));
        n.s.Start();
        n.Frame();
        for (std::size_t i = 0; i < walkers.size(); ++i)
            ASSERT_TRUE(walkers[i]->SetDestination(c.to[i]));
        float closest = 100.0f, drift = 0.0f;
        const bool done = n.RunUntil(
            [&] {
                return std::none_of(walkers.begin(), walkers.end(),
                                    [](const NavAgent* w) { return w->HasPath(); });
            },
            15.0,
            [&] {
                for (std::size_t i = 0; i < walkers.size(); ++i) {
                    const glm::vec3 p = walkers[i]->Object().Position();
                    for (std::size_t j = i + 1; j < walkers.size(); ++j)
                        closest =
                            std::min(closest, FlatDistance(p, walkers[j]->Object().Position()));
                    for (const NavAgent* q : standers)
                        closest = std::min(closest, FlatDistance(p, q->Object().Position()));
                }
                for (std::size_t k = 0; k < standers.size(); ++k)
                    drift =
                        std::max(drift, FlatDistance(standers[k]->Object().Position(), c.line[k]));
            });
        ASSERT_TRUE(done);
        EXPECT_GE(closest, 2 * walkers[0]->radius - 0.05f);
        EXPECT_LT(drift, 0.1f);
        for (std::size_t i = 0; i < walkers.size(); ++i)
            EXPECT_LT(FlatDistance(walkers[i]->Object().Position(), c.to[i]), 0.15f);
    }
}

// A walker in a large crowd finds a long way through a winding hall (more than a quick search
// sees, so it waits in the path queue), takes every turn without cutting through a wall, and
// arrives; also when the crowd crosses the full-steering size while its path is still being found.
TEST(NavAgent, InALargeCrowdALongWindingWayIsFoundAndWalkedThroughTheGaps) {
    enum class Change { None, Shrinks, Grows };
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"the crowd stays large", Change::None},
        {"the crowd shrinks while the path is found", Change::Shrinks},
        {"the crowd grows while the path is found", Change::Grows},
    };
    // Four walls 11 m long across a 14 m hall, their 3 m gaps on alternate sides.
    struct Wall {
        float z, x0, x1;
    };
    const Wall walls[] = {{-4.5f, -7, 4}, {-1.5f, -4, 7}, {1.5f, -7, 4}, {4.5f, -4, 7}};
    const glm::vec3 from{-5.5f, 0, -6}, goal{-5.5f, 0, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavScene n;
        n.Floor("Hall", {0, 0, 0}, {14, 14});
        for (const Wall& w : walls)
            n.Wall("Wall", {(w.x0 + w.x1) / 2, 0, w.z}, {w.x1 - w.x0, 3, 0.2f});
        // Bystanders in a yard of their own make the crowd large.
        n.Floor("Yard", {30, 0, 0}, {12, 12});
        std::vector<GameObject*> bystanders;
        for (int i = 0; i < 30; ++i)
            bystanders.push_back(
                &n.Walker("Bystander", {25.0f + static_cast<float>(i % 6) * 1.5f, 0,
                                        -4.0f + static_cast<float>(i / 6) * 1.5f})
                     .Object());
        NavAgent& walker = n.Walker("Walker", from, [](NavAgent& a) { a.stoppingDistance = 0.2f; });
        if (c.change == Change::Grows)
            for (GameObject* b : bystanders) b->SetActive(false);
        n.s.Start();
        n.Frame();
        ASSERT_TRUE(walker.SetDestination(goal));
        n.Frame();
        if (c.change != Change::None)
            for (GameObject* b : bystanders) b->SetActive(c.change == Change::Grows);

        glm::vec3 last = walker.Object().Position();
        int gapsPassed = 0, throughWalls = 0;
        const bool arrived = n.RunUntil([&] { return !walker.HasPath(); }, 40.0,
                                        [&] {
                                            const glm::vec3 p = walker.Object().Position();
                                            for (const Wall& w : walls) {
                                                if ((last.z < w.z) == (p.z < w.z)) continue;
                                                const float t = (w.z - last.z) / (p.z - last.z);
                                                const float x = last.x + (p.x - last.x) * t;
                                                // Crossed beside the wall with most of the radius
                                                // to spare, or through it.
                                                if (x > w.x0 - 0.3f && x < w.x1 + 0.3f)
                                                    ++throughWalls;
                                                else
                                                    ++gapsPassed;
                                            }
                                            last = p;
                                        });
        ASSERT_TRUE(arrived);
        EXPECT_EQ(throughWalls, 0);
        EXPECT_GE(gapsPassed, 4);
        EXPECT_LE(FlatDistance(walker.Object().Position(), goal), 0.2f + 0.02f);
    }
}

/// A therapist's body: moved by its own mover, known to the crowd.
NavAgent& DrivenBody(NavScene& n, glm::vec3 at) {
    return n.Walker("Body", at, [](NavAgent& a) {
        a.driven = true;
        a.radius = 0.4f;
    });
}

// A body moved by its own mover (the therapist) stands in a walker's way, then walks across
// it: the walker goes round it, never through, and the crowd never moves the body.
TEST(NavAgent, WalkersSteerRoundADrivenBodyThatTheCrowdNeverMoves) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {20, 20});
    NavAgent& body = DrivenBody(n, {0, 0, 0});
    NavAgent& walker = n.Walker("Walker", {-5, 0, 0.05f});
    n.s.Start();
    ASSERT_TRUE(walker.SetDestination({5, 0, 0}));
    float closest = 100.0f;
    int frame = 0;
    const bool done = n.RunUntil(
        [&] { return !walker.HasPath(); }, 15.0,
        [&] {
            // Half-way, the body steps a little towards the walker, as a player would.
            if (++frame == 60) body.Object().SetPosition({-0.3f, 0, 0});
            closest = std::min(closest,
                               FlatDistance(walker.Object().Position(), body.Object().Position()));
            EXPECT_EQ(body.Object().Position(), frame < 60 ? glm::vec3(0) : glm::vec3(-0.3f, 0, 0));
        });
    ASSERT_TRUE(done);
    EXPECT_GE(closest, body.radius + walker.radius - 0.1f);
    EXPECT_LT(FlatDistance(walker.Object().Position(), {5, 0, 0}), 0.3f);
}

// The therapist standing on the spot a patient walks to (a line slot, a couch's entry) gives
// way there: the patient reaches its spot, and walkers bound elsewhere still go round.
TEST(NavAgent, ADrivenBodyStandingOnAWalkersSpotLetsItArrive) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {20, 20});
    NavAgent& body = DrivenBody(n, {3, 0, 0});
    NavAgent& bound = n.Walker("Bound", {-5, 0, 0});
    NavAgent& passer = n.Walker("Passer", {-5, 0, 2.0f});
    n.s.Start();
    ASSERT_TRUE(bound.SetDestination({3.1f, 0, 0}));
    ASSERT_TRUE(passer.SetDestination({8, 0, 0.05f}));
    float passerClosest = 100.0f;
    const bool done = n.RunUntil(
        [&] { return !bound.HasPath() && !passer.HasPath(); }, 15.0,
        [&] {
            passerClosest = std::min(
                passerClosest, FlatDistance(passer.Object().Position(), body.Object().Position()));
        });
    ASSERT_TRUE(done);
    EXPECT_LT(FlatDistance(bound.Object().Position(), {3.1f, 0, 0}), 0.2f);
    EXPECT_LT(FlatDistance(passer.Object().Position(), {8, 0, 0.05f}), 0.3f);
    EXPECT_GE(passerClosest, body.radius + passer.radius - 0.1f);
    EXPECT_EQ(body.Object().Position(), glm::vec3(3, 0, 0));
}

// However a body came to stand (set down far from where it was, walked in and stopped, or
// standing alone long enough for the crowd to rest), the crowd keeps it where it stands: a
// walker sent past goes round the body itself, never through it round a spot the body was
// carried on to by the speed it came at.
TEST(NavAgent, WalkersGoRoundADrivenBodyWhereverItCameToStand) {
    struct Case {
        const char* name;
        glm::vec3 from;  // where the body stood before it came to the middle
        float speed;     // metres a second it walks in at; 0 sets it down in one frame
        double alone;    // seconds it then stands before the walker comes
    };
    const Case cases[] = {
        {"set down from afar", {-6, 0, 0}, 0.0f, 0.5},
        {"walked in and stopped", {-3, 0, 0.05f}, 4.0f, 0.5},
        {"stood alone for long", {0, 0, 0}, 0.0f, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavScene n;
        n.Floor("Floor", {0, 0, 0}, {20, 20});
        NavAgent& body = DrivenBody(n, c.from);
        NavAgent& walker = n.Walker("Walker", {-5, 0, 0.05f});
        walker.Object().SetActive(false);
        n.s.Start();
        n.s.Seconds(0.5);
        const glm::vec3 stand{0, 0, 0};
        glm::vec3 at = c.from;
        while (at != stand) {
            const float step = c.speed * SceneBuilder::kFrame;
            const glm::vec3 d = stand - at;
            at = c.speed == 0.0f || glm::length(d) <= step ? stand : at + glm::normalize(d) * step;
            body.Object().SetPosition(at);
            n.Frame();
        }
        n.s.Seconds(c.alone);
        walker.Object().SetActive(true);
        n.Frame();
        ASSERT_TRUE(walker.SetDestination({5, 0, 0}));
        float closest = 100.0f;
        ASSERT_TRUE(n.RunUntil(
            [&] { return !walker.HasPath(); }, 15.0,
            [&] { closest = std::min(closest, FlatDistance(walker.Object().Position(), stand)); }));
        EXPECT_GE(closest, body.radius + walker.radius - 0.1f);
        EXPECT_LT(FlatDistance(walker.Object().Position(), {5, 0, 0}), 0.3f);
        EXPECT_EQ(body.Object().Position(), stand);
    }
}

TEST(NavAgent, PathEndsWhenTheCrowdKeepsItShortOfTheDestination) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {20, 20});
    n.Wall("Wall", {0, 0, 5}, {10, 3, 0.2f});
    NavAgent& hugger = n.Walker("Hugger", {0, 0, -3});
    NavAgent& a = n.Walker("A", {-4, 0, -6});
    NavAgent& b = n.Walker("B", {4, 0, -6});
    n.s.Start();
    // Right at the eroded edge beside the wall, and one spot wanted by two.
    ASSERT_TRUE(hugger.SetDestination({0, 0, 4.45f}));
    ASSERT_TRUE(a.SetDestination({0, 0, -6}));
    ASSERT_TRUE(b.SetDestination({0, 0, -6}));
    ASSERT_TRUE(
        n.RunUntil([&] { return !hugger.HasPath() && !a.HasPath() && !b.HasPath(); }, 10.0));
    EXPECT_LT(FlatDistance(hugger.Object().Position(), {0, 0, 4.45f}), 2 * hugger.radius + 0.1f);
    EXPECT_LT(FlatDistance(a.Object().Position(), {0, 0, -6}), 2 * a.radius + 0.1f);
    EXPECT_LT(FlatDistance(b.Object().Position(), {0, 0, -6}), 2 * b.radius + 0.1f);
}

// The crowd made room for 64; when all 64 arrive at once, its last place is taken as the crowd
// first turns large, and the large step keeps its per-agent state for every place.
TEST(NavAgent, ACrowdFullToItsLastPlaceTheMomentItTurnsLargeWalks) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {30, 30});
    std::vector<NavAgent*> crowd;
    for (int i = 0; i < 63; ++i)
        crowd.push_back(&n.Walker("W", {-13.0f + static_cast<float>(i % 9) * 1.5f, 0,
                                        -13.0f + static_cast<float>(i / 9) * 1.5f}));
    NavAgent& walker = n.Walker("Walker", {8, 0, -13});
    n.s.Start();
    n.Frame();
    ASSERT_TRUE(walker.SetDestination({8, 0, 13}));
    ASSERT_TRUE(n.RunUntil([&] { return !walker.HasPath(); }, 20.0));
    EXPECT_LT(FlatDistance(walker.Object().Position(), {8, 0, 13}), 0.15f);
    for (const NavAgent* a : crowd) EXPECT_TRUE(a->IsOnMesh());
}

// Walkers on their way when the crowd outgrows its room keep their own ways through the
// growth: each arrives where it was sent, round the wall between, none sent elsewhere.
TEST(NavAgent, WalkersKeepTheirOwnWaysWhenTheCrowdOutgrowsItsRoom) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {30, 30});
    n.Wall("Wall", {0, 0, 0}, {20, 1, 0.4f});  // in the way: each path bends round an end
    std::vector<NavAgent*> walkers;
    std::vector<glm::vec3> goals;
    for (int i = 0; i < 8; ++i) {
        const float x = -7.0f + 2.0f * static_cast<float>(i);
        walkers.push_back(&n.Walker("W", {x, 0, -6}));
        goals.push_back({-x, 0, 6});  // across, mirrored: no two share a way
    }
    std::vector<NavAgent*> standing;
    auto addStanding = [&](int count) {  // along the south edge, clear of the walkers' ways
        for (int i = 0; i < count; ++i) {
            const auto k = static_cast<float>(standing.size());
            standing.push_back(&n.Walker(
                "S", {-14.0f + std::fmod(k, 28.0f), 0, -14.0f + std::floor(k / 28.0f) * 1.2f}));
        }
    };
    addStanding(50);
    n.s.Start();
    for (std::size_t i = 0; i < walkers.size(); ++i)
        ASSERT_TRUE(walkers[i]->SetDestination(goals[i]));
    n.s.Seconds(1.0);
    addStanding(20);  // 78 agents: more than the crowd first made room for
    n.s.Start();
    for (const NavAgent* w : walkers) EXPECT_TRUE(w->HasPath());
    ASSERT_TRUE(n.RunUntil(
        [&] {
            return std::none_of(walkers.begin(), walkers.end(),
                                [](const NavAgent* w) { return w->HasPath(); });
        },
        30.0));
    for (std::size_t i = 0; i < walkers.size(); ++i)
        EXPECT_LT(FlatDistance(walkers[i]->Object().Position(), goals[i]), 0.3f) << "walker " << i;
    for (const NavAgent* a : standing) EXPECT_TRUE(a->IsOnMesh());
}

TEST(NavAgent, ManyAgentsAndCopiesJoinTheCrowd) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {30, 30});
    NavAgent& walker = n.Walker("Walker", {8, 0, -13});
    std::vector<NavAgent*> crowd;
    auto addRows = [&](int rows) {  // a block of standing agents west of the walker's lane
        for (int i = 0; i < rows * 10; ++i)
            crowd.push_back(
                &n.Walker("W", {-13.0f + static_cast<float>(i % 10) * 1.5f, 0,
                                -13.0f + static_cast<float>(crowd.size() / 10) * 1.5f}));
    };
    addRows(4);
    n.s.Start();
    ASSERT_TRUE(walker.SetDestination({8, 0, 13}));
    n.s.Seconds(0.5);
    addRows(6);  // more than the crowd first made room for, joining while the walker walks
    n.s.Start();
    n.s.Seconds(0.5);
    for (NavAgent* a : crowd) EXPECT_TRUE(a->IsOnMesh());
    EXPECT_TRUE(walker.HasPath());
    const float z = walker.Object().Position().z;
    n.s.Seconds(0.5);
    EXPECT_GT(walker.Object().Position().z, z + 1.0f);

    GameObject& copy = n.s.world().Instantiate(walker.Object());
    NavAgent* c = copy.Get<NavAgent>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsOnMesh());
    EXPECT_FALSE(c->HasPath());
    EXPECT_TRUE(walker.HasPath());
    ASSERT_TRUE(n.RunUntil([&] { return !walker.HasPath(); }, 20.0));
    EXPECT_LT(FlatDistance(walker.Object().Position(), {8, 0, 13}), 0.15f);
}

TEST(NavAgent, DisablingStopsItAndEnablingPlacesItWhereItWasMoved) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {20, 20});
    NavAgent& agent = n.Walker("Walker", {-6, 0, 0});
    n.s.Start();
    GameObject& o = agent.Object();
    ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
    n.s.Seconds(1.0);
    ASSERT_GT(o.Position().x, -5.5f);

    agent.SetEnabled(false);
    EXPECT_FALSE(agent.HasPath());
    EXPECT_FALSE(agent.IsOnMesh());
    EXPECT_FALSE(agent.SetDestination({6, 0, 0}));
    const glm::vec3 stopped = o.Position();
    n.s.Seconds(1.0);
    EXPECT_EQ(o.Position(), stopped);

    // A tween carries it elsewhere while the agent is off.
    n.s.world().Tweens().Move(o, {0, 0, 7}, 0.5f);
    n.s.Seconds(0.6);
    agent.SetEnabled(true);
    EXPECT_TRUE(agent.IsOnMesh());
    EXPECT_LT(FlatDistance(o.Position(), {0, 0, 7}), 0.01f);
    ASSERT_TRUE(agent.SetDestination({0, 0, -7}));
    ASSERT_TRUE(n.RunUntil([&] { return !agent.HasPath(); }, 10.0));
    EXPECT_LT(FlatDistance(o.Position(), {0, 0, -7}), 0.15f);
}

TEST(NavAgent, FollowsAnObjectMovedWhileItWalks) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {20, 20});
    NavAgent& agent = n.Walker("Walker", {-6, 0, 0});
    n.s.Start();
    ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
    n.s.Seconds(0.5);
    agent.Object().SetPosition({0, 0, -8});
    n.Frame();
    EXPECT_LT(FlatDistance(agent.Object().Position(), {0, 0, -8}), 0.2f);
    EXPECT_TRUE(agent.HasPath());
    ASSERT_TRUE(n.RunUntil([&] { return !agent.HasPath(); }, 10.0));
    EXPECT_LT(FlatDistance(agent.Object().Position(), {6, 0, 0}), 0.15f);
}

TEST(NavAgent, TurnsTowardsItsWayNoFasterThanItsAngularSpeed) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {30, 30});
    NavAgent& agent = n.Walker("Walker", {0, 0, 8}, [](NavAgent& a) { a.angularSpeed = 90.0f; });
    n.s.Start();
    GameObject& o = agent.Object();
    ASSERT_TRUE(agent.SetDestination({0, 0, -12}));  // straight behind it
    float maxStep = 0.0f;
    glm::vec3 before = o.Forward();
    for (int i = 0; i < 150; ++i) {
        n.Frame();
        const glm::vec3 f = o.Forward();
        maxStep = std::max(maxStep,
                           glm::degrees(std::acos(std::clamp(glm::dot(f, before), -1.0f, 1.0f))));
        before = f;
    }
    EXPECT_LE(maxStep, 90.0f / 60.0f + 0.01f);
    EXPECT_GT(maxStep, 1.0f);
    EXPECT_LT(o.Forward().z, -0.95f);  // 2.5 s at 90 degrees a second is enough to face it
    EXPECT_NEAR(o.Forward().y, 0.0f, 1e-4f);
}

TEST(NavAgent, FieldTablesNameAuthoredAndRunTimeState) {
    const ComponentType* agent = TypeRegistry::FindComponent("NavAgent");
    ASSERT_NE(agent, nullptr);
    for (const char* f : {"speed", "acceleration", "angularSpeed", "stoppingDistance", "radius",
                          "height", "hasPath", "destination", "velocity"})
        EXPECT_NE(agent->FindField(f), nullptr) << f;
    const ComponentType* surface = TypeRegistry::FindComponent("NavSurface");
    ASSERT_NE(surface, nullptr);
    for (const char* f : {"obstacle", "size", "center"})
        EXPECT_NE(surface->FindField(f), nullptr) << f;
}

}  // namespace
}  // namespace cs::test

namespace cs::test {
namespace {

// A component that sends its object's agent somewhere while it activates: the agent (added
// after it) is not registered yet, and the floor activates later still.
struct EarlySender : Component {
    static const ComponentType& StaticType() {
        static const ComponentType t = DescribeComponent<EarlySender>("EarlySender", {});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }
    NavAgent* agent = nullptr;
    glm::vec3 target{0.0f};
    bool accepted = false;
    void OnActivate() override { accepted = agent->SetDestination(target); }
};

TEST(NavAgentEarly, DestinationSetBeforeTheAgentIsPlacedIsWalkedOnceItIs) {
    NavScene n;
    GameObject& walker = n.s.Object("Walker").At({-4, 0, 0});
    EarlySender& sender = n.s.Add<EarlySender>(walker);
    NavAgent& agent = n.s.Add<NavAgent>(walker);
    sender.agent = &agent;
    sender.target = {4, 0, 0};
    n.Floor("Floor", {0, 0, 0}, {12, 6});
    n.s.Start();
    EXPECT_TRUE(sender.accepted);
    EXPECT_TRUE(agent.HasPath());
    EXPECT_TRUE(n.RunUntil([&] { return !agent.HasPath(); }));
    EXPECT_LT(FlatDistance(walker.Position(), {4, 0, 0}), 0.5f);
}

}  // namespace
}  // namespace cs::test
