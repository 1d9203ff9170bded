// The clinic at 1x, 4x, 16x and 64x the authored couches and patients (tests/support/
// StressClinic): the logic frame while the couches fill and in the steady play after, each
// beside stock DetourCrowd and stock Bullet doing the same work in this process. The same
// agents join, walk to the same destinations and leave on the same frames in a plain dtCrowd on
// a mesh built from the same surfaces; the same colliders stand, and the same character bodies
// move to the same places, in a plain btDiscreteDynamicsWorld.
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/nav/NavCrowdParams.hpp"
#include "platform/nav/NavTiledMesh.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "support/StressClinic.hpp"

namespace cs::bench {
namespace {

using test::StressClinic;
using Clock = std::chrono::steady_clock;

constexpr float kDt = StressClinic::kDt;
// 60 * 180 is 10,800 frames, the most the filling loop in BM_StressClinic may take before steady
// play is started anyway.
constexpr int kFillCap = 60 * 180;  // frames
constexpr int kSteadyFrames = 60 * 60;

// The index sits in the high 32 bits and the generation in the low 32, so index 3 with generation
// 2 gives 3 * 2^32 + 2 = 12884901890. The index is widened before the shift, since shifting a
// 32-bit value by 32 is undefined. An index used again under a new generation gets a new key, and
// the replays treat it as a newcomer.
std::uint64_t Key(ObjectId id) {
    return (std::uint64_t{id.index} << 32) | id.generation;
}

// One frame of what the crowd and the bodies did, for the stock libraries to do again.
struct AgentState {
    std::uint64_t key;
    glm::vec3 position, destination;
    // driven picks how far the agent may move between two frames before StockCrowd::Apply places
    // it afresh.
    bool hasPath, driven;
    float radius, height, speed, acceleration;
};
// position is the capsule's centre in world space, not the object's origin, so StockBullet can use
// it as the body's origin as it stands.
struct BodyState {
    std::uint64_t key;
    glm::vec3 position;
    float radius, height;
};
// Holds plain values and no pointers into the world, so the frames can be replayed after the
// objects they describe have changed or gone.
struct Frame {
    std::vector<AgentState> agents;
    std::vector<BodyState> bodies;
};

// Called after the frame's clock has been read, so its cost stays out of the game's times.
// Whatever is left out of a frame counts as having left when the frame is replayed.
Frame Record(World& world) {
    Frame f;
    for (GameObject* o : world.AllObjects()) {
        if (!o->IsLive() || o->IsTemplate() || !o->ActiveInHierarchy()) continue;
        // An agent off the mesh is skipped even while it is enabled, so the stock crowd drops it
        // and adds it again once it is back on.
        if (const NavAgent* a = o->Get<NavAgent>(); a && a->Enabled() && a->IsOnMesh())
            f.agents.push_back({Key(o->Id()), o->Position(), a->Destination(), a->HasPath(),
                                a->driven, a->radius, a->height, a->speed, a->acceleration});
        if (const CharacterMover* m = o->Get<CharacterMover>(); m && m->Enabled())
            f.bodies.push_back({Key(o->Id()), o->TransformPoint(m->center), m->radius, m->height});
    }
    return f;
}

struct Percentiles {
    double p50 = 0, p99 = 0;
};
// Takes its samples by value because it sorts them. The results are samples picked by index, with
// nothing interpolated: of 3,600 times, p50 is the one at index 1800 and p99 the one at 3564. No
// samples give zeros.
Percentiles Of(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// --- Stock DetourCrowd ----------------------------------------------------------------------

class StockCrowd {
public:
    // The mesh is built once from the surfaces live at this moment and not touched again. The
    // crowd is only allocated here; its size depends on the recorded frames, so Replay initialises
    // it.
    explicit StockCrowd(World& world) {
        for (GameObject* o : world.AllObjects()) {
            if (!o->IsLive() || o->IsTemplate() || !o->ActiveInHierarchy()) continue;
            if (const NavSurface* s = o->Get<NavSurface>(); s && s->Enabled())
                mesh_.SetBox(s, s->WorldBox());
        }
        mesh_.Update();
        crowd_ = dtAllocCrowd();
    }
    ~StockCrowd() { dtFreeCrowd(crowd_); }

    /// Microseconds of each frame: the same joins, leaves, moves and requests, then the update.
    std::vector<double> Replay(const std::vector<Frame>& frames) {
        // init below empties the crowd, so slot indexes kept from an earlier replay would point at
        // nothing.
        known_.clear();
        int most = 1;
        for (const Frame& f : frames) most = std::max(most, static_cast<int>(f.agents.size()));
        // Apply adds a frame's newcomers before it removes those who left, so for a moment both
        // hold slots. The 8 spare slots cover that overlap at the busiest frame.
        crowd_->init(most + 8, 0.6f, mesh_.Mesh());
        ConfigureCrowd(*crowd_);
        std::vector<double> micros;
        micros.reserve(frames.size());
        for (const Frame& f : frames) {
            // The bookkeeping in Apply is timed along with the crowd's own update.
            const auto start = Clock::now();
            Apply(f);
            crowd_->update(kDt, nullptr);
            micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        return micros;
    }

private:
    struct Known {
        int index;
        // Both are the game's recorded values from the agent's last frame, not where dtCrowd has
        // walked it.
        glm::vec3 destination, position;
        bool hasPath;
        bool seen;
    };

    // Marks every known agent unseen, goes through the frame's agents marking those it finds, then
    // removes the ones still unmarked.
    void Apply(const Frame& f) {
        for (auto& [key, k] : known_) k.seen = false;
        const glm::vec3 ext(2.0f);
        for (const AgentState& a : f.agents) {
            auto it = known_.find(a.key);
            // Put somewhere by something else (a driven body, a warp): placed again, as the
            // game places it; a walker's own steps are the replay's to take.
            if (it != known_.end()) {
                // Compares two recorded positions, so drift between the replayed walker and the
                // game's never causes a new placing.
                const float jump = glm::distance(a.position, it->second.position);
                // A step of 0.05 keeps a walker in its slot, as it is under 0.5, but places a
                // driven agent again, as it is over 0.001.
                if (a.driven ? jump > 1e-3f : jump > 0.5f) {
                    crowd_->removeAgent(it->second.index);
                    known_.erase(it);
                    it = known_.end();
                }
            }
            if (it == known_.end()) {
                const std::optional<NavPoint> at = mesh_.Nearest(a.position, ext);
                // With no mesh within reach, or no free slot below, the agent stays unknown and is
                // tried again on the next frame that has it.
                if (!at) continue;
                const dtCrowdAgentParams p =
                    CrowdAgentParams(a.radius, a.height, a.speed, a.acceleration);
                const int idx = crowd_->addAgent(&at->position.x, &p);
                if (idx < 0) continue;
                // hasPath starts false, so an agent that already has a path, one just placed again
                // included, gets its move request in this same pass.
                it = known_.emplace(a.key, Known{idx, glm::vec3(1e9f), a.position, false, true})
                         .first;
            }
            Known& k = it->second;
            k.seen = true;
            k.position = a.position;  // where the game had it, for the next frame's jump
            // Asks only when a path begins or its destination changes. A request on each frame
            // would set the crowd's path search going afresh every time.
            if (a.hasPath && (!k.hasPath || a.destination != k.destination)) {
                if (const std::optional<NavPoint> to = mesh_.Nearest(a.destination, ext))
                    crowd_->requestMoveTarget(k.index, to->poly, &to->position.x);
            } else if (!a.hasPath && k.hasPath) {
                crowd_->resetMoveTarget(k.index);
            }
            // Stored even if no mesh point was found for the destination, so a hopeless request is
            // not repeated until the destination changes.
            k.hasPath = a.hasPath;
            k.destination = a.destination;
        }
        for (auto it = known_.begin(); it != known_.end();) {
            if (it->second.seen) {
                ++it;
                continue;
            }
            crowd_->removeAgent(it->second.index);
            it = known_.erase(it);
        }
    }

    // The crowd keeps a pointer to this mesh. The destructor's body frees the crowd before members
    // are destroyed, so the mesh outlives it.
    NavTiledMesh mesh_;
    dtCrowd* crowd_ = nullptr;
    std::map<std::uint64_t, Known> known_;
};

// --- Stock Bullet ---------------------------------------------------------------------------

class StockBullet {
public:
    explicit StockBullet(World& world) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        for (GameObject* o : world.AllObjects()) {
            if (!o->IsLive() || o->IsTemplate() || !o->ActiveInHierarchy()) continue;
            const glm::vec3 s = o->LossyScale();
            // Builds one static object from a collider and its ready-made shape. For a disabled
            // collider it returns early, and the unused shape is freed with its unique_ptr.
            auto add = [&](const Collider& c, std::unique_ptr<btCollisionShape> shape) {
                if (!c.Enabled()) return;
                auto body = std::make_unique<btCollisionObject>();
                body->setCollisionShape(shape.get());
                const glm::vec3 at = o->TransformPoint(c.center);
                const glm::quat r = o->Rotation();
                body->setWorldTransform(
                    btTransform(btQuaternion(r.x, r.y, r.z, r.w), btVector3(at.x, at.y, at.z)));
                int flags = btCollisionObject::CF_STATIC_OBJECT;
                if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
                body->setCollisionFlags(flags);
                // Bullet keeps only raw pointers to the object and its shape. shapes_ and statics_
                // own them, and growing those vectors moves the owners, not what they point to.
                world_.addCollisionObject(body.get());
                shapes_.push_back(std::move(shape));
                statics_.push_back(std::move(body));
            };
            if (const BoxCollider* b = o->Get<BoxCollider>()) {
                // btBoxShape wants half extents, and abs keeps them positive under a mirrored
                // scale: size 2 at scale -1.5 gives 1.5.
                const glm::vec3 h = glm::abs(b->size * s) * 0.5f;
                add(*b, std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z)));
            }
            if (const SphereCollider* b = o->Get<SphereCollider>())
                add(*b, std::make_unique<btSphereShape>(b->radius * s.x));
            // btCapsuleShape takes the distance between the centres of its caps, not the full
            // height: height 1.8 with radius 0.3 gives 1.2. One shorter than its two caps is held
            // at 0, which makes a sphere.
            if (const CapsuleCollider* b = o->Get<CapsuleCollider>())
                add(*b,
                    std::make_unique<btCapsuleShape>(
                        b->radius * s.x, std::max(b->height * s.y - 2 * b->radius * s.x, 0.0f)));
        }
    }
    // The bodies are destroyed before world_, being declared after it, and Bullet's world still
    // visits its remaining objects as it is destroyed. They must be taken out first.
    ~StockBullet() {
        for (auto& [key, m] : movers_) world_.removeCollisionObject(m.body.get());
        for (auto& b : statics_) world_.removeCollisionObject(b.get());
    }

    /// Microseconds of each frame: the bodies put where the game had them, one step, and the
    /// touching pairs read as a trigger scan reads them.
    std::vector<double> Replay(const std::vector<Frame>& frames) {
        std::vector<double> micros;
        micros.reserve(frames.size());
        for (const Frame& f : frames) {
            const auto start = Clock::now();
            for (auto& [key, m] : movers_) m.seen = false;
            for (const BodyState& b : f.bodies) {
                auto it = movers_.find(b.key);
                if (it == movers_.end()) {
                    // A body's capsule is made from the size in the first frame that has it, and
                    // later frames only move it.
                    Mover m;
                    m.shape = std::make_unique<btCapsuleShape>(
                        b.radius, std::max(b.height - 2 * b.radius, 0.0f));
                    m.body = std::make_unique<btCollisionObject>();
                    m.body->setCollisionShape(m.shape.get());
                    m.body->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
                    m.body->setActivationState(DISABLE_DEACTIVATION);
                    world_.addCollisionObject(m.body.get());
                    // The move hands over ownership without moving the body itself, so the pointer
                    // the world was just given stays good.
                    it = movers_.emplace(b.key, std::move(m)).first;
                }
                it->second.seen = true;
                // The rotation is always identity, which keeps the capsule upright, since
                // btCapsuleShape runs along the y axis.
                it->second.body->setWorldTransform(
                    btTransform(btQuaternion::getIdentity(),
                                btVector3(b.position.x, b.position.y, b.position.z)));
            }
            for (auto it = movers_.begin(); it != movers_.end();) {
                if (it->second.seen) {
                    ++it;
                    continue;
                }
                // Out of the world first, because erasing the entry frees the body.
                world_.removeCollisionObject(it->second.body.get());
                it = movers_.erase(it);
            }
            // With 0 as the most substeps, Bullet takes kDt as one step of that length instead of
            // saving time up for fixed steps.
            world_.stepSimulation(kDt, 0);
            int touching = 0;
            for (int i = 0; i < dispatcher_.getNumManifolds(); ++i)
                touching += dispatcher_.getManifoldByIndexInternal(i)->getNumContacts() > 0 ? 1 : 0;
            touching_ += touching;
            micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        return micros;
    }

private:
    struct Mover {
        std::unique_ptr<btCapsuleShape> shape;
        std::unique_ptr<btCollisionObject> body;
        bool seen = false;
    };
    // The world is built from pointers to the members above it, so they have to be declared before
    // it and so outlive it.
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> statics_;
    std::map<std::uint64_t, Mover> movers_;
    long touching_ = 0;
};

// --- The clinic -----------------------------------------------------------------------------

void BM_StressClinic(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    for (auto _ : state) {
        StressClinic clinic(scale);
        World& world = clinic.GetWorld();
        // Both stock worlds copy the clinic's surfaces and colliders here, before its first step;
        // later changes to those do not reach them.
        StockCrowd crowd(world);
        StockBullet bullet(world);
        std::vector<double> fill, steady;
        std::vector<Frame> frames;  // filling, then steady play
        std::size_t mostAgents = 0, walkingAtOnce = 0;
        // Times clinic.Step alone, then records the frame and updates the peaks. Each call adds
        // one time and one frame, which keeps the two lists in step.
        auto step = [&](std::vector<double>& times, std::vector<Frame>& record) {
            const auto start = Clock::now();
            clinic.Step();
            times.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            record.push_back(Record(world));
            const Frame& f = record.back();
            mostAgents = std::max(mostAgents, f.agents.size());
            std::size_t walking = 0;
            for (const AgentState& a : f.agents) walking += a.hasPath ? 1 : 0;
            walkingAtOnce = std::max(walkingAtOnce, walking);
        };
        // Filling lasts until every couch has had a patient lie on it: the far ones are reached
        // last, long after they were all given out.
        std::set<const CouchDisplay*> lainOn;
        const std::vector<CouchDisplay*> couches = clinic.Couches();
        // A couch stays in lainOn after its patient has left, so the couches need not all be taken
        // at the same moment.
        while (static_cast<int>(fill.size()) < kFillCap && lainOn.size() < couches.size()) {
            step(fill, frames);
            for (const CouchDisplay* c : couches)
                if (c->LyingPatient()) lainOn.insert(c);
        }
        for (int i = 0; i < kSteadyFrames; ++i) step(steady, frames);
        // frames holds the filling and then the steady play, so this index parts each replay's
        // times in the same place: after 5,000 filling frames, the other 3,600 are steady.
        const std::size_t split = fill.size();
        // Each replay runs from the first frame without a break, since steady play starts from the
        // agents and bodies the filling left behind. Both run after the game is done, so none of
        // the three is timed between another's frames.
        const std::vector<double> crowdTimes = crowd.Replay(frames);
        const std::vector<double> bulletTimes = bullet.Replay(frames);
        const auto part = [&](const std::vector<double>& v, bool first) {
            return Of(first ? std::vector<double>(v.begin(), v.begin() + static_cast<long>(split))
                            : std::vector<double>(v.begin() + static_cast<long>(split), v.end()));
        };
        const Percentiles f = Of(fill), s = Of(steady);
        const Percentiles cf = part(crowdTimes, true), cs = part(crowdTimes, false);
        const Percentiles bf = part(bulletTimes, true), bs = part(bulletTimes, false);
        state.counters["couches"] = static_cast<double>(clinic.Couches().size());
        state.counters["fill_frames"] = static_cast<double>(fill.size());
        // A patient that never reaches its couch is stuck: the fill then runs to its cap.
        state.counters["every_couch_reached"] = lainOn.size() == couches.size() ? 1.0 : 0.0;
        const auto report = [&](const std::string& name, const Percentiles& p) {
            state.counters[name + "_p50_us"] = p.p50;
            state.counters[name + "_p99_us"] = p.p99;
        };
        report("fill", f);
        report("steady", s);
        report("crowd_fill", cf);
        report("crowd_steady", cs);
        report("bullet_fill", bf);
        report("bullet_steady", bs);
        state.counters["agents_most"] = static_cast<double>(mostAgents);
        state.counters["walking_most"] = static_cast<double>(walkingAtOnce);
        state.counters["paid"] = clinic.Paid();
    }
}
// One iteration is already a whole run of thousands of frames. The counters carry the times per
// frame, while the benchmark's own time covers building, recording and replaying as well.
BENCHMARK(BM_StressClinic)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace cs::bench

BENCHMARK_MAIN();
