// One physics step with 1,000 trigger volumes and 200 moving character capsules, next to the
// bare Bullet calls doing the same work: the same objects and filters in a btCollisionWorld,
// discrete collision detection, and the scan of touching pairs diffed against the last step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/scene/World.hpp"

namespace {

using namespace cs;

// Tied to the grid in Volumes: 40 columns by 25 rows.
constexpr int kTriggers = 1000;
constexpr int kMovers = 200;
constexpr float kStep = 0.02f;
constexpr float kSpacing = 2.5f;  // a 40 x 25 grid of volumes
// This radius and the height below shape only the bare scene's capsule; the physics world's movers
// keep whatever CharacterMover starts with.
constexpr float kMoverRadius = 0.35f;
constexpr float kMoverHeight = 1.8f;

struct Volume {
    glm::vec3 at;
    bool capsule;  // a shelf; the others are couch or zone boxes
};

// Index i gives column i % 40 and row i / 40, and every fourth volume is a capsule, 250 in all.
// Volume 43 stands in column 3, row 1, at (7.5, 0.5, 2.5), and is a capsule since 43 % 4 is 3.
std::vector<Volume> Volumes() {
    std::vector<Volume> out;
    for (int i = 0; i < kTriggers; ++i)
        out.push_back(
            {{static_cast<float>(i % 40) * kSpacing, 0.5f, static_cast<float>(i / 40) * kSpacing},
             i % 4 == 3});
    return out;
}

// Each mover walks a 3 m circle at about 3 m/s, so it keeps crossing volumes.
glm::vec3 MoverAt(int k, long step) {
    const float phase = static_cast<float>(k) * 0.7f;
    // Circle centres form a grid 20 wide, 5 m apart in x and 6 m in z: mover 21 circles (6.2, 0,
    // 7.2).
    const glm::vec3 base(static_cast<float>(k % 20) * 5.0f + 1.2f, 0.0f,
                         static_cast<float>(k / 20) * 6.0f + 1.2f);
    // One radian a second on a 3 m radius is 3 m/s, or 0.06 m a step. The place depends on k and
    // step alone, so both scenes walk the same paths.
    const float angle = phase + static_cast<float>(step) * kStep * 1.0f;
    return base + glm::vec3(std::cos(angle), 0.0f, std::sin(angle)) * 3.0f;
}

// --- Through the physics world ----------------------------------------------------------------

class EventCounter : public Component {
public:
    static const ComponentType& StaticType() {
        static const ComponentType type = DescribeComponent<EventCounter>("BenchEventCounter", {});
        return type;
    }
    const ComponentType& Type() const override { return StaticType(); }
    // Enter and leave go into one sum, to match the bare scene, which counts changed pairs without
    // telling the two apart.
    void OnTriggerEnter(Collider&) override { ++*events; }
    void OnTriggerLeave(Collider&) override { ++*events; }
    // Points at the scene's counter and is not owned. The handlers don't check it, so it must be
    // set before the first step.
    long* events = nullptr;
};

struct EngineScene {
    World world;
    // Built on world, so it is declared after it and destroyed before it.
    PhysicsWorld physics{world};
    std::vector<GameObject*> movers;
    long events = 0;

    EngineScene() {
        world.AddSystem(physics);
        world.Provide<PhysicsWorld>(physics);
        std::vector<GameObject*> rooms;
        for (int r = 0; r < 25; ++r) rooms.push_back(&world.CreateObject("Room"));
        const std::vector<Volume> volumes = Volumes();
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            // Volumes are dealt out to the 25 rooms in turn, 40 to each, so they are children in a
            // hierarchy as in a real scene.
            GameObject& v = world.CreateObject("Volume", rooms[i % rooms.size()]);
            v.SetPosition(volumes[i].at);
            if (volumes[i].capsule) {
                auto& c = v.Add<CapsuleCollider>();
                c.radius = 0.6f;
                c.height = 1.0f;
                c.isTrigger = true;
            } else {
                auto& b = v.Add<BoxCollider>();
                // Full size here; the bare scene's box takes the half extents 0.8, 0.5, 0.8.
                b.size = {1.6f, 1.0f, 1.6f};
                b.isTrigger = true;
            }
        }
        for (int k = 0; k < kMovers; ++k) {
            GameObject& m = world.CreateObject("Patient");
            m.SetPosition(MoverAt(k, 0));
            m.Add<CharacterMover>();
            m.Add<EventCounter>().events = &events;
        }
        world.Start();
        for (GameObject* o : world.AllObjects())
            if (o->Get<CharacterMover>()) movers.push_back(o);
    }
    void Step(long step, bool move) {
        if (move)
            for (int k = 0; k < kMovers; ++k) movers[k]->SetPosition(MoverAt(k, step));
        // Calls the physics step directly, so the rest of a world frame is not in the timing.
        physics.OnFixedStep(kStep);
    }
};

// --- Bare Bullet --------------------------------------------------------------------------------

constexpr int kTriggerGroup = 1 << 7;
// Each object is added with its own group and the other one as its mask, so the broadphase makes
// only trigger-mover pairs.
constexpr int kMoverGroup = 1 << 8;

// Member order matters: the dispatcher uses config, and the world uses all three parts above it,
// so they are built first and outlive it.
struct BareScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape box{btVector3(0.8f, 0.5f, 0.8f)};
    // Bullet's capsule height leaves out the two caps, so 0 makes a sphere of radius 0.6. For the
    // movers below, 1.8 - 2 * 0.35 leaves a 1.1 m middle.
    btCapsuleShape shelf{0.6f, 0.0f};
    btCapsuleShape capsule{kMoverRadius, kMoverHeight - 2 * kMoverRadius};
    std::vector<std::unique_ptr<btCollisionObject>> triggers;
    std::vector<std::unique_ptr<btCollisionObject>> movers;
    std::vector<std::uint64_t> touching;
    std::vector<std::uint64_t> previous;
    std::vector<std::uint64_t> changed;
    long events = 0;

    BareScene() {
        // Only active objects then get their bounds refreshed each step. The sleeping triggers are
        // passed over, while the movers, barred from deactivation, are always updated.
        world.setForceUpdateAllAabbs(false);
        int id = 0;
        for (const Volume& v : Volumes()) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(v.capsule ? static_cast<btCollisionShape*>(&shelf) : &box);
            o->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(v.at.x, v.at.y, v.at.z)));
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
            o->forceActivationState(ISLAND_SLEEPING);
            // The count runs on into the movers: triggers are 0 to 999 and movers 1000 to 1199, so
            // an index names one object in the pair keys.
            o->setUserIndex(id++);
            world.addCollisionObject(o.get(), kTriggerGroup, kMoverGroup);
            triggers.push_back(std::move(o));
        }
        for (int k = 0; k < kMovers; ++k) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(&capsule);
            o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
            o->forceActivationState(DISABLE_DEACTIVATION);
            o->setUserIndex(id++);
            movers.push_back(std::move(o));
            // Place reaches the object through movers[k], so it follows the push_back. It precedes
            // addCollisionObject, which takes the first bounds from the transform.
            Place(k, 0);
            world.addCollisionObject(movers.back().get(), kMoverGroup, kTriggerGroup);
        }
    }
    // The object vectors are declared after world and so are destroyed before it. Removing the
    // objects first keeps the world from holding pointers to freed ones.
    ~BareScene() {
        for (auto& o : movers) world.removeCollisionObject(o.get());
        for (auto& o : triggers) world.removeCollisionObject(o.get());
    }
    void Place(int k, long step) {
        // MoverAt gives a point on the ground and a Bullet capsule is centred, so it is raised by
        // half its height to span y 0 to 1.8.
        const glm::vec3 p = MoverAt(k, step) + glm::vec3(0.0f, kMoverHeight / 2, 0.0f);
        movers[k]->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    }
    void Step(long step) {
        for (int k = 0; k < kMovers; ++k) Place(k, step);
        world.performDiscreteCollisionDetection();
        touching.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            bool overlap = false;
            for (int p = 0; p < m->getNumContacts() && !overlap; ++p)
                overlap = m->getContactPoint(p).getDistance() <= 0.0f;
            m->clearManifold();  // stale points would delay the leave
            if (!overlap) continue;
            const std::uint64_t a = m->getBody0()->getUserIndex();
            const std::uint64_t b = m->getBody1()->getUserIndex();
            // Smaller index in the high half, so the key is the same whichever body comes first:
            // 1005 and 7 give 7 << 32 | 1005.
            touching.push_back(std::min(a, b) << 32 | std::max(a, b));
        }
        // Both unique and the set difference below need sorted keys.
        std::sort(touching.begin(), touching.end());
        touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
        changed.clear();
        // Keys in just one of the two lists are the enters and leaves. Going from {A, B} to {B, C}
        // leaves {A, C}, which is two events.
        std::set_symmetric_difference(previous.begin(), previous.end(), touching.begin(),
                                      touching.end(), std::back_inserter(changed));
        events += static_cast<long>(changed.size());
        // Keeps this step's sorted pairs for the next diff and reuses the other buffer, which is
        // cleared at the start of the next step.
        previous.swap(touching);
    }
};

// --- Benchmarks -------------------------------------------------------------------------------

long gEngineEvents = 0, gEngineSteps = 0, gBareEvents = 0, gBareSteps = 0;

void PhysicsWorldStep(benchmark::State& state) {
    EngineScene scene;
    long step = 1;
    for (; step < 50; ++step) scene.Step(step, true);  // warm the pair caches
    // Taken after the 49 warm-up steps, so the burst of enters for movers that start inside
    // volumes isn't counted.
    const long events0 = scene.events;
    const long step0 = step;
    for (auto _ : state) scene.Step(step++, true);
    // Assigned, not added: the library may call this function several times to settle the
    // iteration count, and the last call's figures stay for main.
    gEngineEvents = scene.events - events0;
    gEngineSteps = step - step0;
}
BENCHMARK(PhysicsWorldStep)->Unit(benchmark::kMicrosecond);

void BareBulletStep(benchmark::State& state) {
    BareScene scene;
    long step = 1;
    // The same warm-up as above, so both timed walks begin at step 50.
    for (; step < 50; ++step) scene.Step(step);
    const long events0 = scene.events;
    const long step0 = step;
    for (auto _ : state) scene.Step(step++);
    gBareEvents = scene.events - events0;
    gBareSteps = step - step0;
}
BENCHMARK(BareBulletStep)->Unit(benchmark::kMicrosecond);

// Nothing moves: every change check comes out clean, the narrow phase still runs.
void PhysicsWorldStepAtRest(benchmark::State& state) {
    EngineScene scene;
    // Puts the movers in place once; the timed steps pass false, so their step number goes unused.
    scene.Step(1, true);
    for (auto _ : state) scene.Step(1, false);
}
BENCHMARK(PhysicsWorldStepAtRest)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keyed by name, in the unit the benchmark was registered with. Both sides of the ratio
        // use microseconds, so the quotient has no unit.
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto engine = reporter.times.find("PhysicsWorldStep");
    const auto bare = reporter.times.find("BareBulletStep");
    // Both must have run, and a zero bare time would make the division meaningless.
    if (engine != reporter.times.end() && bare != reporter.times.end() && bare->second > 0) {
        std::printf("ratio PhysicsWorldStep / BareBulletStep: %.2f (goal < 1.3)\n",
                    engine->second / bare->second);
        // The check on the ratio: similar events per step show that both sides found the same
        // work. They are per step because the two runs may take different numbers of iterations.
        std::printf("events per step: physics world %.2f, bare %.2f\n",
                    gEngineSteps ? double(gEngineEvents) / double(gEngineSteps) : 0.0,
                    gBareSteps ? double(gBareEvents) / double(gBareSteps) : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
