#include "platform/nav/NavCrowdStep.hpp"

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cs {

namespace {

constexpr int kQueryNodes = 512;       // the same as dtCrowd's own query
constexpr int kMaxPathResult = 256;    // polygons in a path, as dtCrowd
constexpr int kPathQueueNodes = 4096;  // search nodes of the path queue, as dtCrowd
// A standing agent looks this many radii around itself for neighbours: enough for those
// touching it, whom the collision step pushes it off.
constexpr float kStandingRangeRadii = 4.0f;
// A walker's path is checked, and its corners found and shortcuts looked for, one frame in this
// many; while its next corner is far off, corners and shortcuts wait twice as long (on a long
// straight way they cannot change what it does sooner).
constexpr unsigned kCornersEvery = 4;
constexpr unsigned kFarCornersEvery = 8;
// Steering reads the next two corners only: the string pull stops there, not at the fourth.
constexpr int kCornersKept = 2;
// Walls are read within this share of the neighbour range: a wall further off meets a walker
// only after the next read, which comes when it has gone a quarter of that.
constexpr float kWallRangeShare = 0.5f;
// A walker plans round its neighbours only when one comes this close (beyond the two radii)
// within the avoidance's time horizon, on the paths both are on now.
constexpr float kThreatMargin = 0.3f;
// As in dtCrowd::update.
constexpr int kCheckLookAhead = 10;
constexpr float kTargetReplanDelay = 1.0f;  // seconds
constexpr float kTopologyOptTime = 0.5f;    // seconds
constexpr float kCollisionResolveFactor = 0.7f;
constexpr int kCollisionIterations = 4;

const float* Corner(const dtCrowdAgent& ag, int k) {
    return &ag.cornerVerts[static_cast<std::size_t>(k) * 3];
}

// Inserts a neighbour at `distSqr` into the list sorted nearest first, keeping the nearest `max`.
int AddNeighbour(int idx, float distSqr, dtCrowdNeighbour* neis, int count, int max) {
    int at = count;
    while (at > 0 && distSqr < neis[at - 1].dist) --at;
    if (at >= max) return count;
    const int moved = std::min(count - at, max - at - 1);
    if (moved > 0) std::memmove(&neis[at + 1], &neis[at], sizeof(dtCrowdNeighbour) * moved);
    neis[at] = {idx, distSqr};
    return std::min(count + 1, max);
}

// Towards the next corner, bent towards the one after so that turns are taken early.
void SmoothSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (ag.ncorners == 0) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    const float* p0 = &ag.cornerVerts[0];
    const float* p1 = Corner(ag, std::min(1, ag.ncorners - 1));
    float dir0[3], dir1[3];
    dtVsub(dir0, p0, ag.npos);
    dtVsub(dir1, p1, ag.npos);
    dir0[1] = dir1[1] = 0;
    const float len0 = dtVlen(dir0);
    const float len1 = dtVlen(dir1);
    if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
    dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
    dir[1] = 0;
    dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
    dtVnormalize(dir);
}

// The distance to the path's end when it is among the corners, at most `range`.
float DistanceToGoal(const dtCrowdAgent& ag, float range) {
    if (ag.ncorners == 0) return range;
    if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
        return std::min(dtVdist2D(ag.npos, Corner(ag, ag.ncorners - 1)), range);
    return range;
}

// Velocity towards the chosen one, within the acceleration; then the position.
void Integrate(dtCrowdAgent& ag, float dt) {
    const float maxDelta = ag.params.maxAcceleration * dt;
    float dv[3];
    dtVsub(dv, ag.nvel, ag.vel);
    const float ds = dtVlen(dv);
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(ag.vel, ag.vel, dv);
    if (dtVlen(ag.vel) > 0.0001f)
        dtVmad(ag.npos, ag.npos, ag.vel, dt);
    else
        dtVset(ag.vel, 0, 0, 0);
}

bool Walks(const dtCrowdAgent& ag) {
    return ag.state == DT_CROWDAGENT_STATE_WALKING && ag.targetState != DT_CROWDAGENT_TARGET_NONE &&
           ag.targetState != DT_CROWDAGENT_TARGET_VELOCITY;
}

}  // namespace

NavCrowdStep::NavCrowdStep()
    : query_(dtAllocNavMeshQuery()),
      pathResult_(kMaxPathResult),
      avoidance_(dtAllocObstacleAvoidanceQuery()) {
    avoidance_->init(DT_CROWDAGENT_MAX_NEIGHBOURS, 8);
}

NavCrowdStep::~NavCrowdStep() {
    dtFreeObstacleAvoidanceQuery(avoidance_);
    dtFreeNavMeshQuery(query_);
}

void NavCrowdStep::Update(dtCrowd& crowd, dtNavMesh& mesh, float dt) {
    ++frame_;
    if (queryMesh_ != &mesh) {
        query_->init(&mesh, kQueryNodes);
        paths_.init(kMaxPathResult, kPathQueueNodes,
                    &mesh);  // requests in flight fail: asked again
        queryMesh_ = &mesh;
    }
    const int count = crowd.getAgentCount();
    Fit(count);
    own_.clear();
    for (int i = 0; i < count; ++i)
        if (crowd.getAgent(i)->active) own_.push_back(i);
    if (own_.empty()) return;

    CheckPaths(crowd, dt);
    RequestPaths(crowd);
    OptimizeTopology(crowd, dt);
    FillGrid(crowd);
    for (int i : own_) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(i);
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        // A walker's neighbours are searched for every other frame, staggered; in between the
        // same ones are kept (their positions, read afresh, are what the steering uses).
        if (Walks(ag) && ag.nneis > 0 && (frame_ + static_cast<unsigned>(i)) % 2 != 0)
            KeepNeighbours(crowd, ag);
        else
            FindNeighbours(crowd, i, ag);
        Steer(crowd, ag, i, dt);
    }
    for (int i : own_) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(i);
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        unsigned char& sampled = sampled_[static_cast<std::size_t>(i)];
        if (!Walks(ag) || !(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) ||
            !Threatened(crowd, ag)) {
            dtVcopy(ag.nvel, ag.dvel);
            sampled = 0;
            continue;
        }
        // Planned for every other frame, staggered, the last plan kept in between: the plan
        // changes little in a frame, and the collision step still runs every frame.
        const bool turn = (frame_ + static_cast<unsigned>(i)) % 2 == 0;
        if (turn || !sampled) {
            Avoid(crowd, ag);
            sampled = 1;
        }
    }
    for (int i : own_) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(i);
        if (ag.state == DT_CROWDAGENT_STATE_WALKING) Integrate(ag, dt);
    }
    ResolveCollisions(crowd);
    MoveAlongMesh(crowd);
}

void NavCrowdStep::Fit(int count) {
    const auto n = static_cast<std::size_t>(count);
    if (stale_.size() < n) stale_.resize(n, 1);
    if (sampled_.size() < n) sampled_.resize(n, 0);
}

void NavCrowdStep::Handover(dtCrowd& crowd) {
    Fit(crowd.getAgentCount());
    for (int i = 0; i < crowd.getAgentCount(); ++i) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(i);
        if (!ag.active) continue;
        stale_[static_cast<std::size_t>(i)] = 1;
        if (ag.targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE &&
            ag.targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
            continue;
        // Its request lies in the other step's queue: ask again, keeping the path it has.
        ag.targetPathqRef = DT_PATHQ_INVALID;
        ag.targetReplan = true;
        ag.targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    }
}

// A new request gets a quick search, enough to set off towards the target; a path that does not
// reach it is finished in the queue, a few agents at a time, those waiting longest first.
void NavCrowdStep::RequestPaths(dtCrowd& crowd) {
    constexpr int kQuickIterations = 20;
    constexpr int kQuickPolys = 32;
    constexpr int kQueueAtOnce = 8;
    constexpr int kIterationsPerStep = 100;
    int queue[kQueueAtOnce];
    int queued = 0;
    for (int i : own_) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(i);
        if (!Walks(ag)) continue;
        if (ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING) {
            const dtQueryFilter* filter = crowd.getFilter(ag.params.queryFilterType);
            const dtPolyRef* path = ag.corridor.getPath();
            const int npath = ag.corridor.getPathCount();
            float reqPos[3];
            dtPolyRef reqPath[kQuickPolys];
            int reqCount = 0;
            query_->initSlicedFindPath(path[0], ag.targetRef, ag.npos, ag.targetPos, filter);
            query_->updateSlicedFindPath(kQuickIterations, nullptr);
            // A replan keeps to the path it has where it can; a new target sets off towards it.
            dtStatus status = ag.targetReplan
                                  ? query_->finalizeSlicedFindPathPartial(path, npath, reqPath,
                                                                          &reqCount, kQuickPolys)
                                  : query_->finalizeSlicedFindPath(reqPath, &reqCount, kQuickPolys);
            if (!dtStatusFailed(status) && reqCount > 0) {
                if (reqPath[reqCount - 1] != ag.targetRef) {
                    // Short of the target: aim at the nearest point of the last polygon.
                    status = query_->closestPointOnPoly(reqPath[reqCount - 1], ag.targetPos, reqPos,
                                                        nullptr);
                    if (dtStatusFailed(status)) reqCount = 0;
                } else {
                    dtVcopy(reqPos, ag.targetPos);
                }
            } else {
                reqCount = 0;
            }
            if (reqCount == 0) {
                dtVcopy(reqPos, ag.npos);
                reqPath[0] = path[0];
                reqCount = 1;
            }
            ag.corridor.setCorridor(reqPos, reqPath, reqCount);
            ag.boundary.reset();
            ag.partial = false;
            stale_[static_cast<std::size_t>(i)] = 1;
            if (reqPath[reqCount - 1] == ag.targetRef) {
                ag.targetState = DT_CROWDAGENT_TARGET_VALID;
                ag.targetReplanTime = 0.0f;
            } else {
                ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
            }
        }
        if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE) {
            // Kept sorted, longest waiting first.
            int at = queued;
            while (at > 0 && ag.targetReplanTime > crowd.getAgent(queue[at - 1])->targetReplanTime)
                --at;
            if (at >= kQueueAtOnce) continue;
            const int moved = std::min(queued - at, kQueueAtOnce - at - 1);
            if (moved > 0) std::memmove(&queue[at + 1], &queue[at], sizeof(int) * moved);
            queue[at] = i;
            queued = std::min(queued + 1, kQueueAtOnce);
        }
    }
    for (int k = 0; k < queued; ++k) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(queue[k]);
        ag.targetPathqRef =
            paths_.request(ag.corridor.getLastPoly(), ag.targetRef, ag.corridor.getTarget(),
                           ag.targetPos, crowd.getFilter(ag.params.queryFilterType));
        if (ag.targetPathqRef != DT_PATHQ_INVALID)
            ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    }
    paths_.update(kIterationsPerStep);

    for (int i : own_) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(i);
        if (ag.targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) continue;
        dtStatus status = paths_.getRequestStatus(ag.targetPathqRef);
        if (dtStatusFailed(status)) {
            // The search failed (or was lost): try again while the target is still there.
            ag.targetPathqRef = DT_PATHQ_INVALID;
            ag.targetState =
                ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
            ag.targetReplanTime = 0.0f;
            continue;
        }
        if (!dtStatusSucceed(status)) continue;
        // The agent walked on meanwhile: the new path starts where its corridor ends, so the
        // corridor (less its last polygon) goes in front, with any back-and-forth taken out.
        const dtPolyRef* path = ag.corridor.getPath();
        const int npath = ag.corridor.getPathCount();
        float targetPos[3];
        dtVcopy(targetPos, ag.targetPos);
        dtPolyRef* res = pathResult_.data();
        int nres = 0;
        status = paths_.getPathResult(ag.targetPathqRef, res, &nres, kMaxPathResult);
        bool valid = !dtStatusFailed(status) && nres > 0;
        ag.partial = dtStatusDetail(status, DT_PARTIAL_RESULT);
        if (valid && path[npath - 1] != res[0]) valid = false;
        if (valid) {
            if (npath > 1) {
                if ((npath - 1) + nres > kMaxPathResult) nres = kMaxPathResult - (npath - 1);
                std::memmove(res + npath - 1, res,
                             sizeof(dtPolyRef) * static_cast<std::size_t>(nres));
                std::memcpy(res, path, sizeof(dtPolyRef) * static_cast<std::size_t>(npath - 1));
                nres += npath - 1;
                for (int j = 1; j + 1 < nres; ++j) {
                    if (res[j - 1] != res[j + 1]) continue;
                    std::memmove(res + (j - 1), res + (j + 1),
                                 sizeof(dtPolyRef) * static_cast<std::size_t>(nres - (j + 1)));
                    nres -= 2;
                    j = std::max(j - 2, 0);  // look again from the polygon before
                }
            }
            if (res[nres - 1] != ag.targetRef) {
                float nearest[3];
                status = query_->closestPointOnPoly(res[nres - 1], targetPos, nearest, nullptr);
                if (dtStatusSucceed(status))
                    dtVcopy(targetPos, nearest);
                else
                    valid = false;
            }
        }
        if (valid) {
            ag.corridor.setCorridor(targetPos, res, nres);
            ag.boundary.reset();
            ag.targetState = DT_CROWDAGENT_TARGET_VALID;
            stale_[static_cast<std::size_t>(i)] = 1;
        } else {
            ag.targetState = DT_CROWDAGENT_TARGET_FAILED;
        }
        ag.targetReplanTime = 0.0f;
    }
}

// As dtCrowd does for its agents: an agent off the mesh is put back on it (or taken off), and a
// path that broke, lost its target or ends short of the target near by is planned again.
// Polygons go only when tiles are rebuilt, after which the nav system places every agent and
// plans every path again anyway: each agent is looked over on its corner turn.
void NavCrowdStep::CheckPaths(dtCrowd& crowd, float dt) {
    for (int i : own_) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(i);
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        ag.targetReplanTime += dt;
        if ((frame_ + static_cast<unsigned>(i)) % kCornersEvery != 0) continue;
        const dtQueryFilter* filter = crowd.getFilter(ag.params.queryFilterType);
        bool replan = false;
        dtPolyRef at = ag.corridor.getFirstPoly();
        float pos[3];
        dtVcopy(pos, ag.npos);
        if (!query_->isValidPolyRef(at, filter)) {
            float nearest[3];
            dtVcopy(nearest, pos);
            at = 0;
            query_->findNearestPoly(pos, crowd.getQueryHalfExtents(), filter, &at, nearest);
            dtVcopy(pos, nearest);
            if (!at) {
                ag.corridor.reset(0, pos);
                ag.partial = false;
                ag.boundary.reset();
                ag.state = DT_CROWDAGENT_STATE_INVALID;
                continue;
            }
            ag.corridor.fixPathStart(at, pos);
            ag.boundary.reset();
            dtVcopy(ag.npos, pos);
            replan = true;
        }
        if (ag.targetState == DT_CROWDAGENT_TARGET_NONE ||
            ag.targetState == DT_CROWDAGENT_TARGET_VELOCITY)
            continue;
        if (ag.targetState != DT_CROWDAGENT_TARGET_FAILED &&
            !query_->isValidPolyRef(ag.targetRef, filter)) {
            float nearest[3];
            dtVcopy(nearest, ag.targetPos);
            ag.targetRef = 0;
            query_->findNearestPoly(ag.targetPos, crowd.getQueryHalfExtents(), filter,
                                    &ag.targetRef, nearest);
            dtVcopy(ag.targetPos, nearest);
            replan = true;
        }
        if (!ag.targetRef) {
            ag.corridor.reset(at, pos);
            ag.partial = false;
            ag.targetState = DT_CROWDAGENT_TARGET_NONE;
            continue;
        }
        if (!ag.corridor.isValid(kCheckLookAhead, query_, filter)) replan = true;
        if (ag.targetState == DT_CROWDAGENT_TARGET_VALID &&
            ag.targetReplanTime > kTargetReplanDelay &&
            ag.corridor.getPathCount() < kCheckLookAhead &&
            ag.corridor.getLastPoly() != ag.targetRef)
            replan = true;
        if (replan) {
            // A replan: dtCrowd keeps what it can of the current path meanwhile.
            const float target[3] = {ag.targetPos[0], ag.targetPos[1], ag.targetPos[2]};
            crowd.requestMoveTarget(i, ag.targetRef, target);
            ag.targetReplan = true;
        }
    }
}

// One path a frame, the one waited longest, is shortened round the polygons near its start.
void NavCrowdStep::OptimizeTopology(dtCrowd& crowd, float dt) {
    int best = -1;
    float longest = kTopologyOptTime;
    for (int i : own_) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(i);
        if (!Walks(ag) || !(ag.params.updateFlags & DT_CROWD_OPTIMIZE_TOPO)) continue;
        ag.topologyOptTime += dt;
        if (ag.topologyOptTime >= longest) {
            longest = ag.topologyOptTime;
            best = i;
        }
    }
    if (best < 0) return;
    dtCrowdAgent& ag = *crowd.getEditableAgent(best);
    ag.corridor.optimizePathTopology(query_, crowd.getFilter(ag.params.queryFilterType));
    ag.topologyOptTime = 0;
    stale_[static_cast<std::size_t>(best)] = 1;
}

// Everyone on the mesh, bucketed by the cell their centre lies in (cells hashed into a table
// twice the agents' number), positions copied alongside for the distance tests.
void NavCrowdStep::FillGrid(dtCrowd& crowd) {
    cells_.clear();
    float maxRadius = 0.0f;
    for (int i : own_) {
        const dtCrowdAgent& ag = *crowd.getAgent(i);
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        maxRadius = std::max(maxRadius, ag.params.radius);
    }
    // Cells six radii wide: a walker's full search spans five a side, a standing agent's three.
    cellSize_ = std::max(maxRadius * 6.0f, 0.5f);
    cellInverse_ = 1.0f / cellSize_;
    std::size_t buckets = 64;
    while (buckets < own_.size() * 2) buckets *= 2;
    bucketMask_ = static_cast<unsigned>(buckets - 1);
    bucketStart_.assign(buckets + 1, 0);
    for (int i : own_) {
        const dtCrowdAgent& ag = *crowd.getAgent(i);
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        Cell c{CellOf(ag.npos[0]), CellOf(ag.npos[2]), ag.npos[0], ag.npos[1], ag.npos[2], i};
        ++bucketStart_[Bucket(c.cx, c.cz) + 1];
        cells_.push_back(c);
    }
    for (std::size_t b = 1; b <= buckets; ++b) bucketStart_[b] += bucketStart_[b - 1];
    sorted_.resize(cells_.size());
    fill_.assign(bucketStart_.begin(), bucketStart_.end() - 1);
    for (const Cell& c : cells_) sorted_[static_cast<std::size_t>(fill_[Bucket(c.cx, c.cz)]++)] = c;
}

void NavCrowdStep::FindNeighbours(dtCrowd& crowd, int index, dtCrowdAgent& ag) {
    const float range =
        Walks(ag) ? ag.params.collisionQueryRange : ag.params.radius * kStandingRangeRadii;
    // Where the last search filled the list (a throng), the near ground is searched first: if it
    // holds as many as are kept, they are the nearest within the whole range too. Elsewhere the
    // whole range at once.
    const int before = ag.nneis;
    ag.nneis = 0;
    if (before >= DT_CROWDAGENT_MAX_NEIGHBOURS && cellSize_ < range) {
        SearchNeighbours(crowd, index, ag, cellSize_);
        if (ag.nneis >= DT_CROWDAGENT_MAX_NEIGHBOURS) return;
        ag.nneis = 0;
    }
    SearchNeighbours(crowd, index, ag, range);
}

// Drops the neighbours that left the mesh or the crowd since the last search.
void NavCrowdStep::KeepNeighbours(dtCrowd& crowd, dtCrowdAgent& ag) {
    int kept = 0;
    for (int k = 0; k < ag.nneis; ++k) {
        const dtCrowdAgent& nb = *crowd.getAgent(ag.neis[k].idx);
        if (nb.active && nb.state == DT_CROWDAGENT_STATE_WALKING) ag.neis[kept++] = ag.neis[k];
    }
    ag.nneis = kept;
}

void NavCrowdStep::SearchNeighbours(dtCrowd& crowd, int index, dtCrowdAgent& ag, float range) {
    const int x0 = CellOf(ag.npos[0] - range), x1 = CellOf(ag.npos[0] + range);
    const int z0 = CellOf(ag.npos[2] - range), z1 = CellOf(ag.npos[2] + range);
    for (int cz = z0; cz <= z1; ++cz)
        for (int cx = x0; cx <= x1; ++cx) {
            const unsigned b = Bucket(cx, cz);
            for (int k = bucketStart_[b]; k < bucketStart_[b + 1]; ++k) {
                const Cell& c = sorted_[static_cast<std::size_t>(k)];
                if (c.cx != cx || c.cz != cz || c.agent == index) continue;
                const float dx = ag.npos[0] - c.x, dz = ag.npos[2] - c.z;
                const float distSqr = dx * dx + dz * dz;
                if (distSqr > range * range) continue;
                const dtCrowdAgent& nb = *crowd.getAgent(c.agent);
                if (std::abs(ag.npos[1] - c.y) >= (ag.params.height + nb.params.height) / 2.0f)
                    continue;
                ag.nneis =
                    AddNeighbour(c.agent, distSqr, ag.neis, ag.nneis, DT_CROWDAGENT_MAX_NEIGHBOURS);
            }
        }
}

// The desired velocity along the path: its corners are found again on the agent's turn, when
// its path changed, or once the next one is near enough to be passed before its next turn.
void NavCrowdStep::Steer(dtCrowd& crowd, dtCrowdAgent& ag, int index, float dt) {
    if (!Walks(ag)) return;  // a standing agent keeps its desired velocity (none)
    const std::size_t i = static_cast<std::size_t>(index);
    const dtQueryFilter* filter = crowd.getFilter(ag.params.queryFilterType);
    // Near enough to be passed within `frames`, with room to spare.
    const auto within = [&](unsigned frames) {
        const float reach =
            ag.params.maxSpeed * dt * static_cast<float>(frames) * 2.0f + ag.params.radius;
        return dtVdist2DSqr(ag.npos, ag.cornerVerts) < reach * reach;
    };
    const unsigned every =
        ag.ncorners > 0 && !within(kFarCornersEvery) ? kFarCornersEvery : kCornersEvery;
    const bool turn = (frame_ + static_cast<unsigned>(index)) % every == 0;
    const bool refresh = turn || stale_[i] != 0 || ag.ncorners == 0 || within(kCornersEvery);
    if (turn && (ag.params.updateFlags & DT_CROWD_OPTIMIZE_VIS) && ag.ncorners > 0) {
        const float* next = Corner(ag, std::min(1, ag.ncorners - 1));
        ag.corridor.optimizePathVisibility(next, ag.params.pathOptimizationRange, query_, filter);
    }
    if (refresh) {
        // One more than kept: the string pull's first point is where the agent stands, which
        // findCorners drops.
        ag.ncorners = ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys,
                                              kCornersKept + 1, query_, filter);
        stale_[i] = 0;
    }
    float dir[3];
    SmoothSteerDirection(ag, dir);
    const float slowDownRadius = ag.params.radius * 2.0f;
    const float speedScale = DistanceToGoal(ag, slowDownRadius) / slowDownRadius;
    ag.desiredSpeed = ag.params.maxSpeed;
    dtVscale(ag.dvel, dir, ag.desiredSpeed * speedScale);
}

// Whether `ag`, going the way it wants to, closes in on a neighbour on a course that comes within
// reach before the avoidance would look ahead (the neighbour keeping its velocity).
bool NavCrowdStep::Threatened(dtCrowd& crowd, const dtCrowdAgent& ag) const {
    // Past the path's end the agent stops: no course beyond it can meet anyone.
    const float* end = ag.corridor.getTarget();
    const float ex = end[0] - ag.npos[0], ez = end[2] - ag.npos[2];
    // Its desired velocity, not its actual one: a walker held up by another still means to go.
    const float* want = ag.dvel;
    const float speed2 = want[0] * want[0] + want[2] * want[2];
    float horizon = crowd.getObstacleAvoidanceParams(ag.params.obstacleAvoidanceType)->horizTime;
    if (speed2 > 1e-6f) horizon = std::min(horizon, std::sqrt((ex * ex + ez * ez) / speed2));
    for (int k = 0; k < ag.nneis; ++k) {
        const dtCrowdAgent& nb = *crowd.getAgent(ag.neis[k].idx);
        const float reach = ag.params.radius + nb.params.radius + kThreatMargin;
        const float px = nb.npos[0] - ag.npos[0], pz = nb.npos[2] - ag.npos[2];
        const float vx = want[0] - nb.vel[0], vz = want[2] - nb.vel[2];
        const float vv = vx * vx + vz * vz;
        // Keeping pace or drawing apart: their own steps keep them clear.
        const float closing = px * vx + pz * vz;
        if (vv < 1e-4f || closing <= 0.0f) continue;
        const float t = std::min(closing / vv, horizon);
        const float dx = px - vx * t, dz = pz - vz * t;
        if (dx * dx + dz * dz < reach * reach) return true;
    }
    return false;
}

// Samples a velocity clear of the neighbours and of the walls near by (within half the query
// range), which are read again once the agent has gone a quarter of that range from where they
// were read, or they changed.
void NavCrowdStep::Avoid(dtCrowd& crowd, dtCrowdAgent& ag) {
    const dtQueryFilter* filter = crowd.getFilter(ag.params.queryFilterType);
    const float range = ag.params.collisionQueryRange * kWallRangeShare;
    const float updateThreshold = range * 0.25f;
    if (dtVdist2DSqr(ag.npos, ag.boundary.getCenter()) > updateThreshold * updateThreshold ||
        !ag.boundary.isValid(query_, filter))
        ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, range, query_, filter);
    avoidance_->reset();
    for (int k = 0; k < ag.nneis; ++k) {
        const dtCrowdAgent& nb = *crowd.getAgent(ag.neis[k].idx);
        avoidance_->addCircle(nb.npos, nb.params.radius, nb.vel, nb.dvel);
    }
    for (int k = 0; k < ag.boundary.getSegmentCount(); ++k) {
        const float* s = ag.boundary.getSegment(k);
        if (dtTriArea2D(ag.npos, s, s + 3) < 0.0f) continue;  // facing away
        avoidance_->addSegment(s, s + 3);
    }
    avoidance_->sampleVelocityAdaptive(
        ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel, ag.nvel,
        crowd.getObstacleAvoidanceParams(ag.params.obstacleAvoidanceType), nullptr);
}

// Overlapping agents are pushed apart, each by its share, in a few rounds. Those dtCrowd stepped
// this frame hold still here; ours push off them all the same.
void NavCrowdStep::ResolveCollisions(dtCrowd& crowd) {
    for (int iter = 0; iter < kCollisionIterations; ++iter) {
        for (int i : own_) {
            dtCrowdAgent& ag = *crowd.getEditableAgent(i);
            if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
            dtVset(ag.disp, 0, 0, 0);
            float w = 0.0f;
            for (int k = 0; k < ag.nneis; ++k) {
                const int j = ag.neis[k].idx;
                const dtCrowdAgent& nb = *crowd.getAgent(j);
                float diff[3];
                dtVsub(diff, ag.npos, nb.npos);
                diff[1] = 0;
                const float reach = ag.params.radius + nb.params.radius;
                float dist = dtVlenSqr(diff);
                if (dist > reach * reach) continue;
                dist = std::sqrt(dist);
                float pen = reach - dist;
                if (dist < 0.0001f) {
                    // On top of each other: part them sideways, each its own way.
                    if (i > j)
                        dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
                    else
                        dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
                    pen = 0.01f;
                } else {
                    pen = (1.0f / dist) * (pen * 0.5f) * kCollisionResolveFactor;
                }
                dtVmad(ag.disp, ag.disp, diff, pen);
                w += 1.0f;
            }
            if (w > 0.0001f) dtVscale(ag.disp, ag.disp, 1.0f / w);
        }
        for (int i : own_) {
            dtCrowdAgent& ag = *crowd.getEditableAgent(i);
            if (ag.state == DT_CROWDAGENT_STATE_WALKING) dtVadd(ag.npos, ag.npos, ag.disp);
        }
    }
}

// Keeps each agent on the mesh along its corridor. One that nothing moved is left where it is:
// most standing agents, every frame.
void NavCrowdStep::MoveAlongMesh(dtCrowd& crowd) {
    for (int i : own_) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(i);
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        const float* at = ag.corridor.getPos();
        if (ag.npos[0] != at[0] || ag.npos[1] != at[1] || ag.npos[2] != at[2]) {
            ag.corridor.movePosition(ag.npos, query_, crowd.getFilter(ag.params.queryFilterType));
            dtVcopy(ag.npos, ag.corridor.getPos());
        }
        if (ag.targetState == DT_CROWDAGENT_TARGET_NONE) {
            // With no path the corridor is only the polygon it stands on.
            ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
            ag.partial = false;
        }
    }
}

}  // namespace cs
