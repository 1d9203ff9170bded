#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "NavTestScene.hpp"
#include "platform/services/Log.hpp"

namespace cs::test {
namespace {

// Two rooms as the clinic has them: room 0 at x -8..8, room 1 at x 8..24, wall W at x = 8.
struct TwoRooms : NavScene {
    GameObject& floor0 = Floor("Room0", {0, 0, 0.5f}, {16, 19});
    GameObject& floor1 = Floor("Room1", {16, 0, 0.5f}, {16, 19});
    GameObject& wall = Wall("W", {8, 0, 0.5f}, {0.2f, 3, 19});
};

TEST(NavMesh, ObstaclesAreCarvedAsOrientedBoxes) {
    struct Case {
        const char* what;
        glm::vec3 center, euler, scale, size, probe;
        bool carved;
    } cases[] = {
        {"inside a turned, stretched box",
         {0, 1, 0},
         {0, 45, 0},
         {2, 1, 1},
         {2, 2, 1},
         {0.8f, 0, -0.8f},
         true},
        {"inside its bounds, outside the box",
         {0, 1, 0},
         {0, 45, 0},
         {2, 1, 1},
         {2, 2, 1},
         {1.2f, 0, 1.2f},
         false},
        {"under a low step-high box",
         {0, 0.1f, 0},
         {0, 0, 0},
         {1, 1, 1},
         {2, 0.2f, 2},
         {0.3f, 0, 0},
         true},
        {"under a table top", {0, 0.75f, 0}, {0, 0, 0}, {1, 1, 1}, {2, 0.1f, 2}, {0, 0, 0}, true},
        {"on a wall thinner than a cell",
         {0, 1.5f, 0},
         {0, 30, 0},
         {1, 1, 1},
         {6, 3, 0.03f},
         {0, 0, 0},
         true},
        {"under a box above head height",
         {0, 2.5f, 0},
         {0, 0, 0},
         {1, 1, 1},
         {2, 0.2f, 2},
         {0, 0, 0},
         false},
    };
    for (const Case& c : cases) {
        NavScene n;
        n.Floor("Floor", {0, 0, 0}, {20, 20});
        GameObject& box = n.Box("Box", c.center, c.size, true);
        box.SetLocalEuler(c.euler);
        box.SetLocalScale(c.scale);
        n.s.Start();
        const std::optional<glm::vec3> p = n.Nav().NearestPoint(c.probe, 3.0f);
        ASSERT_TRUE(p) << c.what;
        if (c.carved)
            EXPECT_GT(FlatDistance(*p, c.probe), 0.3f) << c.what;
        else
            EXPECT_LT(FlatDistance(*p, c.probe), 0.01f) << c.what;
    }
}

TEST(NavMesh, HiddenWallOpensTheRoomBehindIt) {
    TwoRooms r;
    NavAgent& agent = r.Walker("Walker", {4, 0, 0});
    NavAgent& passer = r.Walker("Passer", {6.5f, 0, -7});  // walks along the wall meanwhile
    r.s.Start();
    GameObject& o = agent.Object();

    // Shut: the destination has mesh under it but no way there. The agent walks to the
    // closest point it can reach, and its path ends there.
    ASSERT_TRUE(agent.SetDestination({12, 0, 0}));
    ASSERT_TRUE(r.RunUntil([&] { return !agent.HasPath(); }, 10.0));
    EXPECT_LT(o.Position().x, 8.0f - 0.1f - 0.3f);
    EXPECT_GT(o.Position().x, 7.0f);
    r.s.Seconds(1.0);
    EXPECT_LT(o.Position().x, 7.6f);
    EXPECT_FALSE(agent.HasPath());

    ASSERT_TRUE(passer.SetDestination({6.5f, 0, 8}));
    r.s.Seconds(1.0);
    ASSERT_TRUE(passer.HasPath());

    // Hidden: the mesh follows within the same frame.
    EXPECT_FALSE(r.Nav().NearestPoint({8, 0, 0}, 0.3f));
    r.wall.SetActive(false);
    EXPECT_TRUE(r.Nav().NearestPoint({8, 0, 0}, 0.05f));

    ASSERT_TRUE(agent.SetDestination({12, 0, 0}));
    ASSERT_TRUE(r.RunUntil([&] { return !agent.HasPath(); }, 10.0));
    EXPECT_LT(FlatDistance(o.Position(), {12, 0, 0}), agent.stoppingDistance + 0.05f);
    ASSERT_TRUE(r.RunUntil([&] { return !passer.HasPath(); }, 10.0));
    EXPECT_LT(FlatDistance(passer.Object().Position(), {6.5f, 0, 8}), 0.15f);

    // And shut again: the agent in room 1 stays on its side.
    r.wall.SetActive(true);
    ASSERT_TRUE(agent.SetDestination({0, 0, 0}));
    ASSERT_TRUE(r.RunUntil([&] { return !agent.HasPath(); }, 10.0));
    EXPECT_GT(o.Position().x, 8.0f + 0.1f + 0.3f);
}

TEST(NavMesh, FloorShownAsARoomOpensBecomesWalkable) {
    TwoRooms r;
    r.wall.SetActive(false);
    r.floor1.SetActive(false);
    NavAgent& agent = r.Walker("Walker", {2, 0, 0});
    r.s.Start();
    EXPECT_FALSE(r.Nav().NearestPoint({16, 0, 0}, 1.0f));
    EXPECT_FALSE(agent.SetDestination({16, 0, 0}));
    EXPECT_FALSE(agent.HasPath());

    r.floor1.SetActive(true);
    const std::optional<glm::vec3> p = r.Nav().NearestPoint({16, 0, 0}, 1.0f);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->y, 0.0f, 0.06f);
    ASSERT_TRUE(agent.SetDestination({16, 0, 0}));
    ASSERT_TRUE(r.RunUntil([&] { return !agent.HasPath(); }, 10.0));
    EXPECT_LT(FlatDistance(agent.Object().Position(), {16, 0, 0}), 0.15f);

    // Floor gone under a standing agent: it is off the mesh until the floor returns.
    r.floor1.SetActive(false);
    r.Frame();
    EXPECT_FALSE(agent.IsOnMesh());
    r.floor1.SetActive(true);
    r.Frame();
    EXPECT_TRUE(agent.IsOnMesh());
    EXPECT_TRUE(agent.SetDestination({0, 0, 0}));
}

TEST(NavMesh, SurfaceMovedAndHeldStillIsCarvedAgain) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {20, 20});
    GameObject& crate = n.Wall("Crate", {-5, 0, 0}, {1, 1, 1});
    n.s.Start();
    ASSERT_TRUE(n.Nav().NearestPoint({5, 0, 0}, 0.05f));
    crate.SetPosition({5, 0.5f, 0});
    n.s.Frames(3);
    EXPECT_FALSE(n.Nav().NearestPoint({5, 0, 0}, 0.5f));
    EXPECT_TRUE(n.Nav().NearestPoint({-5, 0, 0}, 0.05f));
}

// The box follows everything it is derived from, not only its own object's position.
TEST(NavMesh, SurfaceMovedByItsParentOrResizedIsCarvedAgain) {
    NavScene n;
    n.Floor("Floor", {0, 0, 0}, {20, 20});
    GameObject& room = n.s.Object("Room").At({-5, 0, 0}).Get();
    GameObject& crate = n.s.Object("Crate", &room).At({0, 0.5f, 0}).Get();
    NavSurface& box = n.s.Add<NavSurface>(crate, [](NavSurface& s) { s.obstacle = true; });
    n.s.Start();
    ASSERT_FALSE(n.Nav().NearestPoint({-5, 0, 0}, 0.3f));
    room.SetPosition({5, 0, 0});  // the crate rides along to x = 5
    n.s.Frames(3);
    EXPECT_FALSE(n.Nav().NearestPoint({5, 0, 0}, 0.3f));
    EXPECT_TRUE(n.Nav().NearestPoint({-5, 0, 0}, 0.05f));
    box.size = {6, 1, 1};  // now reaches x = 2 .. 8
    n.s.Frames(3);
    EXPECT_FALSE(n.Nav().NearestPoint({2.6f, 0, 0}, 0.3f));
}

// How far a point stands from the walkable floor, flat: 0 on it, the gap past its (eroded)
// edge beside it, infinity out of reach or a storey away; only walkable surfaces count as floor.
TEST(NavMesh, FloorDistanceMeasuresTheFlatGapToTheFloor) {
    NavScene n;
    n.Wall("Wall", {0, 1, 20}, {4, 2, 1});
    GameObject& floor = n.Floor("Floor", {0, 0, 0}, {10, 10});  // x and z from -5 to 5
    floor.SetActive(false);
    n.s.Start();
    EXPECT_FALSE(n.Nav().HasFloor()) << "an obstacle alone is no floor";
    EXPECT_EQ(n.Nav().FloorDistance({0, 0, 0}), std::numeric_limits<float>::infinity());

    floor.SetActive(true);
    EXPECT_TRUE(n.Nav().HasFloor());
    EXPECT_LT(n.Nav().FloorDistance({1, 0, 2}), 0.01f);
    EXPECT_LT(n.Nav().FloorDistance({1, 0.4f, 2}), 0.01f) << "height does not count";
    const float beside = n.Nav().FloorDistance({0, 0, -6});
    EXPECT_GT(beside, 1.0f);
    EXPECT_LT(beside, 1.5f);  // 1 m past the edge, plus the erosion
    EXPECT_EQ(n.Nav().FloorDistance({0, 0, -9}), std::numeric_limits<float>::infinity());
    EXPECT_EQ(n.Nav().FloorDistance({0, -5, 0}), std::numeric_limits<float>::infinity());
}

// The largest floor a surface may be (200 m a side) is walkable end to end; a larger one fills
// the mesh, which says so in one line and builds no tile it cannot keep.
TEST(NavMesh, TheLargestFloorIsWalkableWholeAndALargerOneFillsTheMeshWithOneWarning) {
    Log::SetQuiet(true);
    {
        Log::ClearRecent();
        NavScene n;
        n.Floor("Floor", {100, 0, 100}, {200, 200});
        n.s.Start();
        n.Frame();
        EXPECT_EQ(n.Nav().TileCount(), 63 * 63);  // 3.2 m tiles
        const auto path = n.Nav().FindPath({1, 0, 1}, {199, 0, 199});
        ASSERT_FALSE(path.empty());
        EXPECT_LT(FlatDistance(path.back(), {199, 0, 199}), 0.5f);
        EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0u);
    }
    {
        Log::ClearRecent();
        NavScene n;
        n.Floor("Floor", {200, 0, 200}, {400, 400});
        n.s.Start();
        n.Frame();
        EXPECT_EQ(n.Nav().TileCount(), 4096);
        ASSERT_EQ(Log::CountAtLeast(LogLevel::Warning), 1u);
        EXPECT_EQ(Log::Recent().back().message,
                  "nav: the walkable mesh is full (4096 tiles, a 200 m square); 11841 more "
                  "tiles were not built");
    }
}

}  // namespace
}  // namespace cs::test
