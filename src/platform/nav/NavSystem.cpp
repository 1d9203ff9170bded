#include "platform/nav/NavSystem.hpp"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/nav/NavAgent.hpp"
#include "platform/nav/NavCrowdParams.hpp"
#include "platform/nav/NavCrowdStep.hpp"
#include "platform/nav/NavTiledMesh.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {

namespace {

constexpr float kSearchRadius = 2.0f;  // how far an agent or a destination may lie off the mesh
constexpr float kMinArrival = 0.05f;   // arrival radius when the stopping distance is smaller
constexpr float kMovedEpsilon =
    1e-3f;  // an object further than this from where we put it was moved
constexpr float kTurnMinSpeed = 0.05f;  // slower than this the heading is left alone
constexpr float kStallTime = 0.5f;      // no progress for this long near the end counts as arrival
constexpr float kProgressStep = 0.02f;  // metres closer that count as progress
// A driven body this close to the spot a walker walks to or has arrived at, beyond the two
// radii, gives way: it leaves the crowd meanwhile, so a therapist standing on a patient's spot
// neither holds the patient off it nor pushes it away once there.
constexpr float kGiveWayMargin = 0.15f;
constexpr int kInitialCapacity = 64;
// A crowd of more agents than this is stepped by NavCrowdStep, whose levels of detail save where
// nothing shows; a smaller one (the authored clinic never holds more than about a dozen) gets
// dtCrowd's full step.
constexpr int kFullSteeringAgents = 16;
constexpr float kMinCrowdRadius = 0.6f;
// Crowd steps in a row with nothing but driven bodies standing in the crowd before the step is
// left out. Till then a path request left behind by a walker that went may still be searched
// in the crowd's queue (8 requests of at most 4,096 nodes, 100 nodes a step) and kept 3 more
// steps for the walker that never fetches it; once the queue is empty a step changes nothing.
constexpr int kQuietSteps = 512;

const glm::vec3 kSearchExtents{kSearchRadius};

glm::vec3 ToVec(const float* v) {
    return {v[0], v[1], v[2]};
}

dtCrowdAgentParams ParamsOf(const NavAgent& a) {
    dtCrowdAgentParams p = CrowdAgentParams(a.radius, a.height, a.speed, a.acceleration);
    // A driven body goes where its own mover puts it: the crowd does not steer it.
    if (a.driven) p.updateFlags = 0;
    return p;
}

bool SameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
           a.maxSpeed == b.maxSpeed && a.updateFlags == b.updateFlags;
}

// Turns `o` about world up towards `velocity`, by at most `maxDegrees`.
void TurnTowards(GameObject& o, glm::vec3 velocity, float maxDegrees) {
    const glm::vec3 f = o.Forward();
    if (f.x * f.x + f.z * f.z < 1e-8f) return;
    float delta = std::atan2(velocity.x, velocity.z) - std::atan2(f.x, f.z);
    constexpr float kPi = 3.14159265f;
    while (delta > kPi) delta -= 2.0f * kPi;
    while (delta < -kPi) delta += 2.0f * kPi;
    const float limit = glm::radians(std::max(maxDegrees, 0.0f));
    delta = std::clamp(delta, -limit, limit);
    if (delta != 0.0f) o.SetRotation(glm::angleAxis(delta, glm::vec3(0, 1, 0)) * o.Rotation());
}

}  // namespace

struct NavSystem::Impl {
    NavTiledMesh mesh;
    dtCrowd* crowd = dtAllocCrowd();
    int capacity = 0;
    float crowdRadius = 0.0f;
    int inCrowd = 0;
    std::vector<NavAgent*> agents;  // registered, in registration order
    std::vector<NavAgent*> slots;   // crowd index -> agent

    // Closest an agent has come to its path's end, and for how long it has come no closer.
    struct Progress {
        float best = 1e30f;
        float stalled = 0.0f;
    };
    std::vector<Progress> progress;  // by crowd index
    NavCrowdStep largeStep;          // steps a crowd past kFullSteeringAgents
    bool largeBefore = false;        // the last step was largeStep's

    // Where each driven body in the crowd stood before the step, put back after it.
    struct Pinned {
        int index;
        dtPolyRef poly;
        float pos[3];
    };
    std::vector<Pinned> pinned;
    int quietSteps = 0;  // crowd steps in a row with only standing driven bodies in the crowd

    // What a surface's box is derived from: its own fields and the local pose of its object and
    // every ancestor. Comparing these is far cheaper than deriving the box again each frame.
    struct Pose {
        const GameObject* object;
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
        bool operator==(const Pose&) const = default;
    };
    static Pose PoseOf(const GameObject& o) {
        return {&o, o.LocalPosition(), o.LocalRotation(), o.LocalScale()};
    }

    struct Surface {
        NavSurface* surface = nullptr;
        NavBox seen;  // its box last frame; a moving surface is re-carved once it holds still
        bool carved = true;  // the mesh holds `seen`, or will once it holds still
        glm::vec3 size{0.0f}, center{0.0f};
        bool obstacle = false;
        std::vector<Pose> chain;      // the object first, then its ancestors
        std::uint64_t poseStamp = 0;  // the object's pose stamp when the chain was last compared

        bool SourcesUnchanged() {
            const NavSurface& n = *surface;
            if (n.size != size || n.center != center || n.obstacle != obstacle) return false;
            // An unchanged stamp rules out a change in the chain without walking it.
            const std::uint64_t stamp = n.Object().PoseStamp();
            if (stamp == poseStamp) return true;
            std::size_t i = 0;
            for (const GameObject* o = &n.Object(); o; o = o->Parent(), ++i)
                if (i == chain.size() || !(chain[i] == PoseOf(*o))) return false;
            if (i != chain.size()) return false;
            poseStamp = stamp;
            return true;
        }
        void RememberSources() {
            size = surface->size;
            center = surface->center;
            obstacle = surface->obstacle;
            poseStamp = surface->Object().PoseStamp();
            chain.clear();  // keeps its capacity: no allocation while the depth holds
            for (const GameObject* o = &surface->Object(); o; o = o->Parent())
                chain.push_back(PoseOf(*o));
        }
    };
    std::vector<Surface> surfaces;

    // Room for a clinic's walkers from the first one on: agents come and go with every
    // patient, and the list reaching a size it never had would allocate in play.
    Impl() {
        InitCrowd(kInitialCapacity, kMinCrowdRadius);
        agents.reserve(kInitialCapacity);
        pinned.reserve(kInitialCapacity);
    }
    ~Impl() { dtFreeCrowd(crowd); }

    void InitCrowd(int newCapacity, float radius) {
        capacity = newCapacity;
        crowdRadius = radius;
        crowd->init(capacity, crowdRadius, mesh.Mesh());
        ConfigureCrowd(*crowd);
        slots.assign(static_cast<std::size_t>(capacity), nullptr);
        progress.assign(static_cast<std::size_t>(capacity), Progress{});
        inCrowd = 0;
    }

    const dtCrowdAgent& Agent(const NavAgent& a) const { return *crowd->getAgent(a.crowdIndex_); }
    dtCrowdAgent& EditAgent(const NavAgent& a) { return *crowd->getEditableAgent(a.crowdIndex_); }

    // Recreates the crowd larger (or for a wider agent), carrying every agent over. A walker
    // whose path was found keeps it: asking every path again at once would stall the crowd
    // for many frames while the searches are served, just when it is at its largest.
    void Grow(int newCapacity, float radius) {
        struct Saved {
            NavAgent* agent;
            glm::vec3 pos, vel;
            bool found;  // its path was found: carried over as it was
            bool partial;
            dtPolyRef targetRef;
            float targetPos[3], corridorTarget[3];
            float replanTime;
            Progress progress;
            std::size_t path, count;  // its polygons in savedPaths
        };
        std::vector<Saved> saved;
        savedPaths.clear();
        for (NavAgent* a : agents) radius = std::max(radius, a->radius);
        for (NavAgent* a : agents) {
            if (a->crowdIndex_ < 0) continue;
            const dtCrowdAgent& ag = Agent(*a);
            Saved s{};
            s.agent = a;
            s.pos = ToVec(ag.npos);
            s.vel = ToVec(ag.vel);
            if (a->hasPath_ && ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
                s.found = true;
                s.partial = ag.partial;
                s.targetRef = ag.targetRef;
                dtVcopy(s.targetPos, ag.targetPos);
                dtVcopy(s.corridorTarget, ag.corridor.getTarget());
                s.replanTime = ag.targetReplanTime;
                s.progress = progress[static_cast<std::size_t>(a->crowdIndex_)];
                s.path = savedPaths.size();
                s.count = static_cast<std::size_t>(ag.corridor.getPathCount());
                savedPaths.insert(savedPaths.end(), ag.corridor.getPath(),
                                  ag.corridor.getPath() + s.count);
            }
            saved.push_back(s);
            a->crowdIndex_ = -1;
        }
        InitCrowd(newCapacity, radius);
        for (const Saved& s : saved) {
            if (!Join(*s.agent, s.pos, s.vel)) {
                Drop(*s.agent);
                continue;
            }
            if (!s.agent->hasPath_) continue;
            dtCrowdAgent& ag = EditAgent(*s.agent);
            // The path goes on from where it stands, unless it was placed on another polygon.
            if (!s.found || s.count == 0 || savedPaths[s.path] != ag.corridor.getFirstPoly()) {
                RequestTarget(*s.agent);
                continue;
            }
            ag.corridor.setCorridor(s.corridorTarget, &savedPaths[s.path],
                                    static_cast<int>(s.count));
            ag.partial = s.partial;
            ag.targetRef = s.targetRef;
            dtVcopy(ag.targetPos, s.targetPos);
            ag.targetState = DT_CROWDAGENT_TARGET_VALID;
            ag.targetReplan = false;
            ag.targetReplanTime = s.replanTime;
            ag.targetPathqRef = DT_PATHQ_INVALID;
            progress[static_cast<std::size_t>(s.agent->crowdIndex_)] = s.progress;
        }
        largeStep.Handover(*crowd);  // crowd indices changed: corners are found afresh
    }
    std::vector<dtPolyRef> savedPaths;  // Grow's scratch

    // Puts `a` into the crowd at `pos` (a point on the mesh).
    bool Join(NavAgent& a, glm::vec3 pos, glm::vec3 vel = glm::vec3(0.0f)) {
        if (inCrowd >= capacity || a.radius > crowdRadius)
            Grow(inCrowd >= capacity ? capacity * 2 : capacity, std::max(crowdRadius, a.radius));
        const dtCrowdAgentParams params = ParamsOf(a);
        const float p[3] = {pos.x, pos.y, pos.z};
        const int idx = crowd->addAgent(p, &params);
        if (idx < 0) return false;
        a.crowdIndex_ = idx;
        slots[static_cast<std::size_t>(idx)] = &a;
        progress[static_cast<std::size_t>(idx)] = Progress{};
        ++inCrowd;
        dtCrowdAgent& ag = EditAgent(a);
        ag.vel[0] = vel.x;
        ag.vel[1] = vel.y;
        ag.vel[2] = vel.z;
        return ag.state == DT_CROWDAGENT_STATE_WALKING;
    }

    void Leave(NavAgent& a) {
        if (a.crowdIndex_ < 0) return;
        crowd->removeAgent(a.crowdIndex_);
        slots[static_cast<std::size_t>(a.crowdIndex_)] = nullptr;
        a.crowdIndex_ = -1;
        --inCrowd;
    }

    // Off the mesh: out of the crowd, no path, object left where it is.
    void Drop(NavAgent& a) {
        Leave(a);
        a.hasPath_ = false;
        a.velocity_ = glm::vec3(0.0f);
        a.placeTried_ = true;
        a.lastPosition_ = a.Object().Position();
    }

    void WriteObject(NavAgent& a, glm::vec3 p) {
        GameObject& o = a.Object();
        if (a.driven) {  // its own mover places it; the crowd only knows where it is
            a.lastPosition_ = o.Position();
            return;
        }
        o.SetPosition(p);
        a.lastPosition_ = o.Parent() ? o.Position() : p;
    }

    // Places `a` at the mesh point nearest to its object; false when there is none near.
    bool Place(NavAgent& a, glm::vec3 from, glm::vec3 vel = glm::vec3(0.0f)) {
        Leave(a);
        const std::optional<NavPoint> at = mesh.Nearest(from, kSearchExtents);
        if (!at || !Join(a, at->position, vel)) {
            Drop(a);
            return false;
        }
        a.placeTried_ = false;
        WriteObject(a, at->position);
        if (a.pendingDestination_) {
            a.pendingDestination_ = false;
            a.hasPath_ = true;
            RequestTarget(a);
        }
        return true;
    }

    void Stop(NavAgent& a) {
        a.hasPath_ = false;
        a.arrived_ = false;
        a.pendingDestination_ = false;
        a.velocity_ = glm::vec3(0.0f);
        if (a.crowdIndex_ < 0) return;
        crowd->resetMoveTarget(a.crowdIndex_);
        dtCrowdAgent& ag = EditAgent(a);
        for (int i = 0; i < 3; ++i) ag.vel[i] = ag.nvel[i] = ag.dvel[i] = 0.0f;
    }

    // Asks the crowd for a path to the agent's destination, snapped to the current mesh.
    bool RequestTarget(NavAgent& a) {
        const std::optional<NavPoint> at = mesh.Nearest(a.destination_, kSearchExtents);
        const float p[3] = {at ? at->position.x : 0, at ? at->position.y : 0,
                            at ? at->position.z : 0};
        if (!at || !crowd->requestMoveTarget(a.crowdIndex_, at->poly, p)) {
            Stop(a);
            return false;
        }
        a.destination_ = at->position;
        a.hasPath_ = true;
        a.arrived_ = false;
        progress[static_cast<std::size_t>(a.crowdIndex_)] = Progress{};
        return true;
    }

    // Rebuilt tiles invalidate the polygons agents stand on and walk through: re-find them,
    // and plan every path again, since an opened wall may give a shorter or a first way.
    void AfterRebuild() {
        for (NavAgent* a : agents) {
            if (a->crowdIndex_ < 0) {
                a->placeTried_ = false;
                continue;
            }
            const dtCrowdAgent& ag = Agent(*a);
            if (ag.state != DT_CROWDAGENT_STATE_WALKING ||
                !mesh.IsValid(ag.corridor.getFirstPoly())) {
                if (!Place(*a, ToVec(ag.npos), ToVec(ag.vel))) continue;
            }
            if (a->hasPath_) RequestTarget(*a);
        }
    }

    void Sync() {
        if (mesh.Dirty() && mesh.Update() > 0) AfterRebuild();
        for (NavAgent* a : agents)
            if (a->crowdIndex_ < 0 && !a->placeTried_) Place(*a, a->Object().Position());
    }

    void TrackMovedSurfaces() {
        for (Surface& s : surfaces) {
            if (!s.SourcesUnchanged()) {
                s.RememberSources();
                const NavBox box = s.surface->WorldBox();
                if (!(box == s.seen)) {
                    s.seen = box;
                    s.carved = false;
                    continue;
                }
            }
            if (s.carved) continue;
            const NavBox* carved = mesh.FindBox(s.surface);
            if (carved && !(*carved == s.seen)) mesh.SetBox(s.surface, s.seen);
            s.carved = true;
        }
    }

    bool StandsOnAWalkersSpot(const NavAgent& body, glm::vec3 at) const {
        for (const NavAgent* w : agents) {
            if (w->driven || !(w->hasPath_ || w->arrived_) || w->crowdIndex_ < 0) continue;
            const float reach = body.radius + w->radius + kGiveWayMargin;
            const glm::vec3 d = w->destination_ - at;
            if (d.x * d.x + d.z * d.z < reach * reach && std::abs(d.y) < body.height) return true;
        }
        return false;
    }

    // Before the crowd step: objects moved by something else, and parameters changed since.
    void Prepare(float dt) {
        for (NavAgent* a : agents) {
            const glm::vec3 now = a->Object().Position();
            const glm::vec3 d = now - a->lastPosition_;
            const bool moved = glm::dot(d, d) > kMovedEpsilon * kMovedEpsilon;
            if (a->driven) {
                if (StandsOnAWalkersSpot(*a, now)) {
                    Leave(*a);
                    a->lastPosition_ = now;
                    continue;
                }
                // Moved by someone else: put where its object is, with the speed it went at,
                // so the walkers' avoidance sees it coming.
                if (moved || a->crowdIndex_ < 0)
                    Place(*a, now, dt > 0.0f && moved ? d / dt : glm::vec3(0.0f));
                else if (a->crowdIndex_ >= 0) {
                    dtCrowdAgent& ag = EditAgent(*a);
                    for (int i = 0; i < 3; ++i) ag.vel[i] = ag.nvel[i] = ag.dvel[i] = 0.0f;
                    const dtCrowdAgentParams params = ParamsOf(*a);
                    if (!SameParams(params, ag.params))
                        crowd->updateAgentParameters(a->crowdIndex_, &params);
                }
                continue;
            }
            if (a->crowdIndex_ < 0) {
                if (moved) Place(*a, now);
                continue;
            }
            if (moved) {
                if (Place(*a, now) && a->hasPath_) RequestTarget(*a);
                continue;
            }
            const dtCrowdAgentParams params = ParamsOf(*a);
            if (!SameParams(params, Agent(*a).params)) {
                if (a->radius > crowdRadius) Grow(capacity, a->radius);
                if (a->crowdIndex_ >= 0) crowd->updateAgentParameters(a->crowdIndex_, &params);
            }
        }
    }

    // Steps the crowd. A driven body stands where its mover put it whatever the step did: the
    // walkers' avoidance and collisions see it there, but never move it, so it leaves no ghost
    // that walkers would go round.
    void Step(float dt) {
        const bool large = inCrowd > kFullSteeringAgents;
        if (large != largeBefore && inCrowd > 0) {
            largeStep.Handover(*crowd);
            largeBefore = large;
        }
        if (inCrowd == 0) return;
        pinned.clear();
        bool quiet = true;
        for (NavAgent* a : agents) {
            if (a->crowdIndex_ < 0) continue;
            const dtCrowdAgent& ag = Agent(*a);
            if (!a->driven) {
                quiet = false;
                continue;
            }
            quiet = quiet && ag.targetState == DT_CROWDAGENT_TARGET_NONE && ag.vel[0] == 0.0f &&
                    ag.vel[1] == 0.0f && ag.vel[2] == 0.0f;
            Pinned& p = pinned.emplace_back();
            p.index = a->crowdIndex_;
            p.poly = ag.corridor.getFirstPoly();
            for (int i = 0; i < 3; ++i) p.pos[i] = ag.npos[i];
        }
        quietSteps = quiet ? std::min(quietSteps + 1, kQuietSteps + 1) : 0;
        // Only standing bodies: the step would change nothing.
        if (quietSteps > kQuietSteps) return;
        if (large)
            largeStep.Update(*crowd, *mesh.Mesh(), dt);
        else
            crowd->update(dt, nullptr);
        for (const Pinned& p : pinned) {
            dtCrowdAgent& ag = *crowd->getEditableAgent(p.index);
            if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
            for (int i = 0; i < 3; ++i) ag.npos[i] = p.pos[i];
            ag.corridor.reset(p.poly, p.pos);
        }
    }

    // After the crowd step: arrivals, then positions and headings back onto the objects.
    void WriteBack(float dt) {
        for (NavAgent* a : agents) {
            if (a->crowdIndex_ < 0) continue;
            const dtCrowdAgent& ag = Agent(*a);
            if (ag.state != DT_CROWDAGENT_STATE_WALKING) {
                Drop(*a);
                continue;
            }
            if (a->driven) continue;  // the crowd's idea of where it went is dropped
            if (a->hasPath_) CheckArrival(*a, ag, dt);
            const glm::vec3 vel = ToVec(ag.vel);
            WriteObject(*a, ToVec(ag.npos));
            a->velocity_ = vel;
            if (a->hasPath_ && vel.x * vel.x + vel.z * vel.z > kTurnMinSpeed * kTurnMinSpeed)
                TurnTowards(a->Object(), vel, a->angularSpeed * dt);
        }
    }

    // The corridor ends at the destination, or at the closest reachable point when the
    // destination cannot be reached; either way arriving there ends the path. The crowd keeps
    // agents a radius off walls and off each other, so an end beside a wall or another agent
    // may be out of reach: coming no closer for a while within two radii counts as arrival.
    void CheckArrival(NavAgent& a, const dtCrowdAgent& ag, float dt) {
        if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED ||
            ag.targetState == DT_CROWDAGENT_TARGET_NONE) {
            Stop(a);
            return;
        }
        if (ag.targetState != DT_CROWDAGENT_TARGET_VALID && !ag.targetReplan) return;
        const glm::vec3 d = ToVec(ag.corridor.getTarget()) - ToVec(ag.npos);
        if (std::abs(d.y) >= a.height) return;
        const float dist = std::sqrt(d.x * d.x + d.z * d.z);
        Progress& p = progress[static_cast<std::size_t>(a.crowdIndex_)];
        if (dist < p.best - kProgressStep) {
            p.best = dist;
            p.stalled = 0.0f;
        } else {
            p.stalled += dt;
        }
        if (dist <= std::max(a.stoppingDistance, kMinArrival) ||
            (p.stalled >= kStallTime && dist <= a.stoppingDistance + 2.0f * a.radius)) {
            Stop(a);
            a.arrived_ = true;
        }
    }
};

NavSystem::NavSystem(World& world) : impl_(std::make_unique<Impl>()), world_(world) {}

NavSystem::~NavSystem() = default;

std::optional<glm::vec3> NavSystem::NearestPoint(glm::vec3 p, float searchRadius) const {
    impl_->Sync();
    const std::optional<NavPoint> at = impl_->mesh.Nearest(p, glm::vec3(searchRadius));
    if (!at || glm::distance(at->position, p) > searchRadius) return std::nullopt;
    return at->position;
}

bool NavSystem::HasFloor() const {
    return std::any_of(impl_->surfaces.begin(), impl_->surfaces.end(),
                       [](const Impl::Surface& s) { return !s.surface->obstacle; });
}

float NavSystem::FloorDistance(glm::vec3 p, float searchRadius) const {
    constexpr float kStorey = 1.0f;  // metres above or below that still count as this floor
    impl_->Sync();
    const std::optional<NavPoint> at =
        impl_->mesh.Nearest(p, glm::vec3(searchRadius, kStorey, searchRadius));
    if (!at || std::abs(at->position.y - p.y) > kStorey)
        return std::numeric_limits<float>::infinity();
    const float d = glm::length(glm::vec2(at->position.x - p.x, at->position.z - p.z));
    return d <= searchRadius ? d : std::numeric_limits<float>::infinity();
}

std::vector<glm::vec3> NavSystem::FindPath(glm::vec3 from, glm::vec3 to, float searchRadius) const {
    impl_->Sync();
    return impl_->mesh.StraightPath(from, to, glm::vec3(searchRadius));
}

int NavSystem::TileCount() const {
    return impl_->mesh.TileCount();
}

void NavSystem::RebuildNow() {
    impl_->Sync();
}

void NavSystem::OnFrame(float dt) {
    Impl& m = *impl_;
    // Surfaces that moved and then held still are carved again.
    m.TrackMovedSurfaces();
    // Rebuild the tiles that changed; place agents waiting for the mesh.
    m.Sync();
    // Objects moved by something else, and parameters changed since the last frame.
    m.Prepare(dt);
    // Step the crowd; driven bodies stay where they stand.
    m.Step(dt);
    // Arrivals, positions and headings.
    m.WriteBack(dt);
}

void NavSystem::Register(NavAgent& agent) {
    if (agent.registered_) return;
    agent.registered_ = true;
    agent.crowdIndex_ = -1;
    agent.hasPath_ = agent.pendingDestination_;
    agent.placeTried_ = false;
    agent.velocity_ = glm::vec3(0.0f);
    agent.lastPosition_ = agent.Object().Position();
    impl_->agents.push_back(&agent);
}

void NavSystem::Unregister(NavAgent& agent) {
    if (!agent.registered_) return;
    impl_->Leave(agent);
    agent.registered_ = false;
    agent.hasPath_ = false;
    agent.pendingDestination_ = false;
    agent.velocity_ = glm::vec3(0.0f);
    std::erase(impl_->agents, &agent);
}

void NavSystem::SurfaceChanged(NavSurface& surface) {
    auto& list = impl_->surfaces;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const Impl::Surface& s) { return s.surface == &surface; });
    if (surface.IsActiveAndEnabled()) {
        const NavBox box = surface.WorldBox();
        impl_->mesh.SetBox(&surface, box);
        const bool known = it != list.end();
        Impl::Surface& s = known ? *it : list.emplace_back();
        s.surface = &surface;
        s.seen = box;
        s.carved = true;
        s.RememberSources();
        return;
    }
    impl_->mesh.RemoveBox(&surface);
    if (it != list.end()) list.erase(it);
}

bool NavSystem::Warp(NavAgent& agent, glm::vec3 position) {
    if (!agent.registered_) return false;
    impl_->Sync();
    if (!impl_->mesh.Nearest(position, kSearchExtents)) return false;
    impl_->Stop(agent);
    return impl_->Place(agent, position);
}

bool NavSystem::SetDestination(NavAgent& agent, glm::vec3 target) {
    if (agent.registered_) impl_->Sync();
    if (!agent.registered_ || agent.crowdIndex_ < 0) {
        // Not placed yet: an agent activated later in this same call, or a mesh whose floors
        // are still to come. Keep the destination for when it is placed. An agent that could
        // not be placed on an existing mesh has nowhere to walk from.
        if (!agent.IsActiveAndEnabled()) return false;
        if (agent.registered_ && impl_->mesh.TileCount() > 0) return false;
        agent.destination_ = target;
        agent.pendingDestination_ = true;
        agent.hasPath_ = true;
        return true;
    }
    if (!impl_->mesh.Nearest(target, kSearchExtents)) return false;
    agent.pendingDestination_ = false;
    agent.destination_ = target;
    return impl_->RequestTarget(agent);
}

bool NavSystem::IsOnMesh(const NavAgent& agent) const {
    if (!agent.registered_) return false;
    impl_->Sync();
    return agent.crowdIndex_ >= 0 && impl_->Agent(agent).state == DT_CROWDAGENT_STATE_WALKING;
}

void NavSystem::ResetPath(NavAgent& agent) {
    if (agent.registered_) impl_->Stop(agent);
}

}  // namespace cs
