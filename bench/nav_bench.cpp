// Navigation: the crowd step with 500 walkers, and the walkable-mesh change when a wall hides,
// each beside the bare Recast/Detour calls doing the same work.
#include <benchmark/benchmark.h>

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/nav/NavAgent.hpp"
#include "platform/nav/NavCrowdParams.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/nav/NavTiledMesh.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace {

using namespace cs;

constexpr float kDt = 1.0f / 60.0f;

// One axis-aligned box of the plan, in metres; size is the full extent, not the half. The name
// doubles as an identity: the wall that hides is found by comparing it with "W".
struct Piece {
    const char* name;
    glm::vec3 center, size;
    bool obstacle;
};

// A 40 x 40 m clinic: four rooms, walls with doorways, couches, shelves, desks and pillars.
std::vector<Piece> Clinic() {
    // The floor's centre at y = -0.1 and height of 0.2 put its top at y = 0, where the 3 m walls
    // start. The four inner walls end 2 m short of the middle: W covers z 0 to 18 and WallMidN z
    // 22 to 40, which leaves a 4 m opening where the rooms meet.
    std::vector<Piece> p = {
        {"Floor", {20, -0.1f, 20}, {40, 0.2f, 40}, false},
        {"WallS", {20, 1.5f, 0}, {40, 3, 0.2f}, true},
        {"WallN", {20, 1.5f, 40}, {40, 3, 0.2f}, true},
        {"WallW", {0, 1.5f, 20}, {0.2f, 3, 40}, true},
        {"WallE", {40, 1.5f, 20}, {0.2f, 3, 40}, true},
        {"W", {20, 1.5f, 9}, {0.2f, 3, 18}, true},  // the wall a room zone hides
        {"WallMidN", {20, 1.5f, 31}, {0.2f, 3, 18}, true},
        {"WallCrossW", {9, 1.5f, 20}, {18, 3, 0.2f}, true},
        {"WallCrossE", {31, 1.5f, 20}, {18, 3, 0.2f}, true},
    };
    // rx and rz are the low corner of each 20 m room, so every room gets the same furniture. In
    // the room at (20, 0) the couches stand at x = 25, 30 and 35. With 7 pieces a room the list
    // ends at 9 + 28 = 37.
    for (float rx : {0.0f, 20.0f})
        for (float rz : {0.0f, 20.0f}) {
            for (int i = 0; i < 3; ++i)
                p.push_back({"Couch",
                             {rx + 5 + 5.0f * static_cast<float>(i), 0.45f, rz + 17},
                             {2, 0.9f, 0.8f},
                             true});
            p.push_back({"Shelf", {rx + 1.5f, 1, rz + 8}, {0.5f, 2, 2}, true});
            p.push_back({"Shelf", {rx + 1.5f, 1, rz + 12}, {0.5f, 2, 2}, true});
            p.push_back({"Desk", {rx + 14, 0.5f, rz + 6}, {1.6f, 1, 0.8f}, true});
            p.push_back({"Pillar", {rx + 10, 1.5f, rz + 10}, {0.6f, 3, 0.6f}, true});
        }
    return p;
}

// Halves the full size into the half extents a NavBox holds: the floor's {40, 0.2, 40} becomes
// {20, 0.1, 20}.
NavBox BoxOf(const Piece& p) {
    NavBox b;
    b.center = p.center;
    b.half = p.size * 0.5f;
    b.obstacle = p.obstacle;
    return b;
}

// The clinic as scene objects under a NavSystem.
struct ClinicScene {
    // Declared before nav, which is constructed from it; destruction runs the other way, so nav
    // goes while the world still exists.
    World world;
    NavSystem nav{world};
    GameObject* wall = nullptr;

    ClinicScene() {
        // Registered before the first surface is added, so a lookup of the service in this world
        // finds this instance from then on.
        world.Provide<NavSystem>(nav);
        for (const Piece& p : Clinic()) {
            GameObject& o = world.CreateObject(p.name);
            o.SetLocalPosition(p.center);
            NavSurface& s = o.Add<NavSurface>();
            s.obstacle = p.obstacle;
            s.size = p.size;
            // The whole name must match, so WallS or WallMidN is not taken. The world owns the
            // object; wall only points at it.
            if (std::string(p.name) == "W") wall = &o;
        }
    }
};

// Stays 1 m inside the outer walls but may land in a couch or an inner wall. The result depends
// only on the generator's state, so equal seeds give equal sequences.
glm::vec3 RandomPoint(std::mt19937& rng) {
    std::uniform_real_distribution<float> d(1.0f, 39.0f);
    const float x = d(rng);
    return {x, 0.0f, d(rng)};
}

// --- Crowd step ----------------------------------------------------------------------------

void BM_CrowdNavSystem(benchmark::State& state) {
    const int agentCount = static_cast<int>(state.range(0));
    ClinicScene scene;
    // The same seed as in the bare run, and the starting points are drawn first in both, so both
    // crowds begin from the same random points.
    std::mt19937 rng(7);
    std::vector<NavAgent*> agents;
    for (int i = 0; i < agentCount; ++i) {
        GameObject& o = scene.world.CreateObject("Walker");
        o.SetLocalPosition(RandomPoint(rng));
        agents.push_back(&o.Add<NavAgent>());
    }
    scene.world.Start();
    // Gives a new destination only to walkers without a path, so the crowd doesn't come to rest
    // during a long run. It also runs inside the timed loop, as its counterpart does in the bare
    // run.
    auto retarget = [&] {
        for (NavAgent* a : agents)
            if (!a->HasPath()) a->SetDestination(RandomPoint(rng));
    };
    retarget();
    // 120 frames are two seconds of game time: the first path requests and the speeding up from
    // rest stay out of the timing.
    for (int i = 0; i < 120; ++i) {
        scene.nav.OnFrame(kDt);
        retarget();
    }
    for (auto _ : state) {
        scene.nav.OnFrame(kDt);
        retarget();
    }
    // Walkers faster than 0.5 m/s at the end. Two crowd times compare fairly only if about as many
    // walkers are moving in both, so each side reports this count.
    double moving = 0;
    for (NavAgent* a : agents) moving += glm::length(a->Velocity()) > 0.5f ? 1 : 0;
    state.counters["moving"] = moving;
}

// Builds its mesh with the game's own NavTiledMesh and takes the crowd settings from the same
// helpers, so what differs in the timed part is the layer around dtCrowd::update.
void BM_CrowdBareDetour(benchmark::State& state) {
    const int agentCount = static_cast<int>(state.range(0));
    NavTiledMesh mesh;
    const std::vector<Piece> pieces = Clinic();
    // Each box is keyed by the address of its piece. The vector is const and never grows, so the
    // addresses stay distinct and valid.
    for (const Piece& p : pieces) mesh.SetBox(&p, BoxOf(p));
    // The tiles must exist before the crowd is initialised on the mesh and before Nearest can find
    // a point.
    mesh.Update();
    dtCrowd* crowd = dtAllocCrowd();
    // The slot count leaves 12 beyond the agents added below, so addAgent doesn't run out. The
    // largest radius allowed, 0.6, covers the 0.35 of these agents.
    crowd->init(agentCount + 12, 0.6f, mesh.Mesh());
    ConfigureCrowd(*crowd);
    const dtCrowdAgentParams params = CrowdAgentParams(0.35f, 1.8f, 3.5f, 8.0f);
    std::mt19937 rng(7);
    const glm::vec3 ext(2.0f);
    std::vector<int> ids;
    for (int i = 0; i < agentCount; ++i) {
        const std::optional<NavPoint> at = mesh.Nearest(RandomPoint(rng), ext);
        // A point with no walkable ground in reach is skipped, so ids can be shorter than
        // agentCount.
        if (!at) continue;
        ids.push_back(crowd->addAgent(&at->position.x, &params));
    }
    auto request = [&](int id) {
        // The target needs both the polygon and the position on it, and Nearest returns the two
        // together. If nothing is found the agent keeps its old target.
        const std::optional<NavPoint> to = mesh.Nearest(RandomPoint(rng), ext);
        if (to) crowd->requestMoveTarget(id, to->poly, &to->position.x);
    };
    // Detour leaves a reached target in place, so arrival is tested by distance: within 0.1 m on
    // the ground plane, compared squared. Offsets of 0.06 and 0.06 give 0.0072, under 0.01, and
    // the agent gets a new target.
    auto retarget = [&] {
        for (int id : ids) {
            const dtCrowdAgent* ag = crowd->getAgent(id);
            const float dx = ag->npos[0] - ag->targetPos[0], dz = ag->npos[2] - ag->targetPos[2];
            if (ag->targetState == DT_CROWDAGENT_TARGET_NONE || dx * dx + dz * dz < 0.1f * 0.1f)
                request(id);
        }
    };
    retarget();
    for (int i = 0; i < 120; ++i) {
        crowd->update(kDt, nullptr);
        retarget();
    }
    for (auto _ : state) {
        crowd->update(kDt, nullptr);
        retarget();
    }
    double moving = 0;
    for (int id : ids) {
        const float* v = crowd->getAgent(id)->vel;
        // Squared ground speed against 0.25, the same 0.5 m/s limit as in the NavSystem run
        // without a square root.
        moving += v[0] * v[0] + v[2] * v[2] > 0.25f ? 1 : 0;
    }
    state.counters["moving"] = moving;
    // Pairs with dtAllocCrowd, and comes before the mesh the crowd was initialised on goes out of
    // scope.
    dtFreeCrowd(crowd);
}

// --- Mesh change when the wall hides -------------------------------------------------------

void BM_WallHidesNavSystem(benchmark::State& state) {
    ClinicScene scene;
    scene.world.Start();
    // The full first build happens here, so the loop times only the change the wall causes.
    scene.nav.RebuildNow();
    for (auto _ : state) {
        scene.wall->SetActive(false);
        scene.nav.RebuildNow();
        state.PauseTiming();
        // The wall comes back while the clock is stopped. The rebuild has to be done here too, or
        // its cost would fall into the next iteration's timed half.
        scene.wall->SetActive(true);
        scene.nav.RebuildNow();
        state.ResumeTiming();
    }
}

// The whole clinic built lazily on the first frame that needs it.
void BM_FirstBuildNavSystem(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A new scene each time, since only its first build is wanted. It is held by pointer so
        // that its destruction can be placed in the paused part below.
        auto scene = std::make_unique<ClinicScene>();
        scene->world.Start();
        state.ResumeTiming();
        scene->nav.RebuildNow();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

// The Recast pipeline alone with the same settings, fed the boxes' triangles (floors' tops,
// obstacles' faces) the standard way; no gathering, no tile replacement, no agents.
struct BareTile {
    int tx, tz;
    // Nine floats a triangle with no index list, and one area byte a triangle below, so
    // tris.size() stays 9 * areas.size().
    std::vector<float> tris;
    std::vector<unsigned char> areas;
};

// c is the middle of the quad, u and v its half edges. The two triangles share the diagonal from c
// - u - v to c + u + v, and each gets its own area byte.
void PushQuad(BareTile& t, glm::vec3 c, glm::vec3 u, glm::vec3 v, unsigned char area) {
    const glm::vec3 q[6] = {c - u - v, c + u - v, c + u + v, c - u - v, c + u + v, c - u + v};
    for (const glm::vec3& p : q) t.tris.insert(t.tris.end(), {p.x, p.y, p.z});
    t.areas.insert(t.areas.end(), {area, area});
}

// Collects the triangles for each tile the wall touches, once and ahead of the timing, so the bare
// figure holds no gathering cost.
std::vector<BareTile> BareTilesUnderWall(const NavTileBuilder& builder,
                                         const std::vector<Piece>& pieces, const NavBox& wall) {
    std::vector<BareTile> tiles;
    for (int tz = -1; tz < 8; ++tz)
        for (int tx = -1; tx < 8; ++tx) {
            if (!builder.Touches(wall, tx, tz)) continue;
            BareTile t{tx, tz, {}, {}};
            for (const Piece& p : pieces) {
                const NavBox b = BoxOf(p);
                // The wall itself is left out because the tiles are to be built as they are once
                // it has hidden.
                if (std::string(p.name) == "W" || !builder.Touches(b, tx, tz)) continue;
                const glm::vec3 h = b.half;
                if (!p.obstacle) {
                    PushQuad(t, b.center + glm::vec3(0, h.y, 0), {h.x, 0, 0}, {0, 0, h.z},
                             RC_WALKABLE_AREA);
                    continue;
                }
                // Two faces for each axis i, with the modulo picking the other two axes as edges.
                // For a couch of half size (1, 0.45, 0.4), i = 0 and side = 1 give n = (1, 0, 0),
                // u = (0, 0.45, 0) and v = (0, 0, 0.4). The null area makes them block without
                // becoming ground to walk on.
                for (int i = 0; i < 3; ++i)
                    for (float side : {-1.0f, 1.0f}) {
                        glm::vec3 n(0.0f), u(0.0f), v(0.0f);
                        n[i] = side * h[i];
                        u[(i + 1) % 3] = h[(i + 1) % 3];
                        v[(i + 2) % 3] = h[(i + 2) % 3];
                        PushQuad(t, b.center + n, u, v, RC_NULL_AREA);
                    }
            }
            tiles.push_back(std::move(t));
        }
    return tiles;
}

void BareBuild(rcContext& ctx, const NavBuildSettings& s, const BareTile& t) {
    const float cs = s.cellSize, ch = s.cellHeight, pad = s.BorderSize(), tile = s.TileSize();
    // The grid is wider than the tile by the border on both sides, so erosion and regions near the
    // edge see the neighbouring geometry.
    const int border = s.BorderCells(), cells = s.tileCells + 2 * border;
    // Height rounds up and climb rounds down, both to the strict side. The 1e-3 absorbs float
    // error: a ratio of 9.00001 stays 9 cells instead of becoming 10.
    const int wh = static_cast<int>(std::ceil(s.agentHeight / ch - 1e-3f));
    const int wc = static_cast<int>(std::floor(s.agentClimb / ch + 1e-3f));
    const float tx = static_cast<float>(t.tx), tz = static_cast<float>(t.tz);
    const float bmin[3] = {tx * tile - pad, -0.3f, tz * tile - pad};
    // The top leaves an agent's height free above the 3 m walls; the bottom at -0.3 lies below the
    // floor box.
    const float bmax[3] = {(tx + 1) * tile + pad, 3.0f + s.agentHeight, (tz + 1) * tile + pad};
    rcHeightfield* hf = rcAllocHeightfield();
    rcCreateHeightfield(&ctx, *hf, cells, cells, bmin, bmax, cs, ch);
    rcRasterizeTriangles(&ctx, t.tris.data(), t.areas.data(), static_cast<int>(t.areas.size()), *hf,
                         wc);
    rcFilterWalkableLowHeightSpans(&ctx, wh, *hf);
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcBuildCompactHeightfield(&ctx, wh, wc, *hf, *chf);
    rcFreeHeightField(hf);
    // Shrinks the walkable area away from obstacles. It must precede the regions, which are formed
    // from what is left.
    rcErodeWalkableArea(&ctx, s.ErodeCells(), *chf);
    rcBuildLayerRegions(&ctx, *chf, border, 64);
    rcContourSet* cset = rcAllocContourSet();
    // Recast takes the longest edge in cells, so 12 m is divided by the cell size.
    rcBuildContours(&ctx, *chf, 1.3f, static_cast<int>(12.0f / cs), *cset,
                    RC_CONTOUR_TESS_WALL_EDGES);
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcBuildPolyMesh(&ctx, *cset, DT_VERTS_PER_POLYGON, *pmesh);
    // rcBuildPolyMesh leaves the flags for the caller to fill, and Detour's queries pass over
    // polygons whose flags match nothing in the filter.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;
    dtNavMeshCreateParams p;
    // Fields not set below stay null or zero, which means no detail mesh and no off-mesh links.
    std::memset(&p, 0, sizeof(p));
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    p.tileX = t.tx;
    p.tileY = t.tz;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    // Skipped for a tile with no polygons; data then stays null, which dtFree accepts.
    if (pmesh->npolys > 0) dtCreateNavMeshData(&p, &data, &size);
    dtFree(data);
    rcFreePolyMesh(pmesh);
    rcFreeContourSet(cset);
    rcFreeCompactHeightfield(chf);
}

void BM_WallHidesBareRecast(benchmark::State& state) {
    const std::vector<Piece> pieces = Clinic();
    NavTileBuilder builder;
    NavBox wall;
    for (const Piece& p : pieces)
        if (std::string(p.name) == "W") wall = BoxOf(p);
    const std::vector<BareTile> tiles = BareTilesUnderWall(builder, pieces, wall);
    // False switches off Recast's logging and timers.
    rcContext ctx(false);
    for (auto _ : state)
        for (const BareTile& t : tiles) BareBuild(ctx, builder.Settings(), t);
    state.counters["tiles"] = static_cast<double>(tiles.size());
}

// 500 walkers, and the 1,000 of a clinic many times the authored one.
BENCHMARK(BM_CrowdNavSystem)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdBareDetour)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WallHidesNavSystem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WallHidesBareRecast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstBuildNavSystem)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration so main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;  // milliseconds
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing unless both benchmarks ran, as when a filter on the command line leaves one
    // out. The names passed in must match the registered ones, argument included.
    auto ratio = [&](const char* what, const char* ours, const char* bare) {
        const auto o = reporter.times.find(ours), b = reporter.times.find(bare);
        if (o == reporter.times.end() || b == reporter.times.end()) return;
        std::printf("%s: %.3f ms against %.3f ms bare, ratio %.2f\n", what, o->second, b->second,
                    o->second / b->second);
    };
    ratio("crowd step, 500 agents", "BM_CrowdNavSystem/500", "BM_CrowdBareDetour/500");
    ratio("crowd step, 1000 agents", "BM_CrowdNavSystem/1000", "BM_CrowdBareDetour/1000");
    ratio("mesh change, wall hides", "BM_WallHidesNavSystem", "BM_WallHidesBareRecast");
    benchmark::Shutdown();
    return 0;
}
