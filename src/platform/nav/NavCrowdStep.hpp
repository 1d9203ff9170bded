#pragma once

#include <DetourCrowd.h>

#include <cmath>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;

namespace cs {

/// The crowd step for a large crowd, over the agents a dtCrowd holds. dtCrowd::update gives every
/// agent every frame the same work: a string pull of its whole corridor, a wall query, a
/// neighbour search and velocity sampling. Here the work follows what shows:
/// - an agent standing (no path: arrived, queued, waiting, or moved by something else) only
///   keeps clear of those touching it, and is not moved along the mesh unless pushed;
/// - a walker plans round others only when one is on a collision course, every other frame,
///   and reads its walls only then; it searches for its neighbours every other frame;
/// - a walker's corners are found again every few frames, staggered by agent, together with its
///   shortcut search, and every frame once it nears the next corner;
/// - everyone stays in the neighbour grid every frame, so nobody walks through anyone.
/// Path requests are served as dtCrowd serves them (a quick search, then a queue of its own for
/// longer ways). The game uses neither off-mesh links nor separation, so neither is stepped.
class NavCrowdStep {
public:
    NavCrowdStep();
    ~NavCrowdStep();
    NavCrowdStep(const NavCrowdStep&) = delete;
    NavCrowdStep& operator=(const NavCrowdStep&) = delete;

    /// Steps every agent of `crowd` (built on `mesh`) by `dt`, path requests included.
    void Update(dtCrowd& crowd, dtNavMesh& mesh, float dt);

    /// Call when the crowd passes between this step and dtCrowd::update (either way): requests
    /// waiting in the other's path queue are asked again, and corners found afresh.
    void Handover(dtCrowd& crowd);

private:
    void CheckPaths(dtCrowd& crowd, float dt);
    void RequestPaths(dtCrowd& crowd);
    void OptimizeTopology(dtCrowd& crowd, float dt);
    void FillGrid(dtCrowd& crowd);
    // Per-agent state for every place of the crowd, however it got to its size.
    void Fit(int count);
    void FindNeighbours(dtCrowd& crowd, int index, dtCrowdAgent& ag);
    void Steer(dtCrowd& crowd, dtCrowdAgent& ag, int index, float dt);
    void KeepNeighbours(dtCrowd& crowd, dtCrowdAgent& ag);
    void SearchNeighbours(dtCrowd& crowd, int index, dtCrowdAgent& ag, float range);
    bool Threatened(dtCrowd& crowd, const dtCrowdAgent& ag) const;
    void Avoid(dtCrowd& crowd, dtCrowdAgent& ag);
    void ResolveCollisions(dtCrowd& crowd);
    void MoveAlongMesh(dtCrowd& crowd);

    struct Cell {
        int cx, cz;
        float x, y, z;
        int agent;
    };
    int CellOf(float v) const { return static_cast<int>(std::floor(v * cellInverse_)); }
    unsigned Bucket(int cx, int cz) const {
        return (static_cast<unsigned>(cx) * 73856093u ^ static_cast<unsigned>(cz) * 19349663u) &
               bucketMask_;
    }

    dtNavMeshQuery* query_ = nullptr;
    const dtNavMesh* queryMesh_ = nullptr;
    dtPathQueue paths_;
    std::vector<dtPolyRef> pathResult_;
    dtObstacleAvoidanceQuery* avoidance_ = nullptr;
    unsigned frame_ = 0;

    std::vector<int> own_;                // crowd indices of the agents in the crowd
    std::vector<unsigned char> stale_;    // by crowd index: its corridor changed, corners are old
    std::vector<unsigned char> sampled_;  // by crowd index: it planned round others last frame

    // The neighbour grid.
    float cellSize_ = 1.0f, cellInverse_ = 1.0f;
    unsigned bucketMask_ = 0;
    std::vector<Cell> cells_, sorted_;
    std::vector<int> bucketStart_, fill_;
};

}  // namespace cs
