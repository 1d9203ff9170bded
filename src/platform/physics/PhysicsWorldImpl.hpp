#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/ColliderRecord.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/TriggerGrid.hpp"
#include "platform/physics/TriggerPairs.hpp"

namespace cs {

class CharacterMover;
class RigidBody;

/// Contacts and pair algorithms Bullet keeps ready in pools. Its default, 4,096 of each, fills
/// 4.4 MB at start-up (every element is written once); the clinic has at most a few dozen
/// pairs at once, and beyond the pool Bullet allocates each one on its own.
constexpr int kPooledContacts = 256;

inline btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kPooledContacts;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kPooledContacts;
    return info;
}

/// Broadphase filter: groups and masks, and never two colliders of one object.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

/// A rigid body: one Bullet body whose compound shape is made of its object's solid colliders.
struct BodyRecord {
    RigidBody* rigidBody = nullptr;
    ObjectId objectId;
    GameObject* object = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btConvexShape>> parts;
    std::unique_ptr<btRigidBody> body;
    glm::vec3 torque{0.0f};  // summed until the next step
    bool dirty = true;       // colliders or mass changed: rebuild before the step
    bool inWorld = false;
    float builtMass = 0.0f;
    bool builtKinematic = false;
    glm::vec3 lastPosition{0.0f};  // the pose last written to the object, to notice teleports
    glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// Bullet's dispatcher, with the pairs of a trigger and a walker whose overlap is plain
/// (PlainOverlap) answered without its narrowphase: the overlapping ones are collected here.
struct PairDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    std::vector<Touch>* plainTouching = nullptr;
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);
};

/// Bullet's world, with the broadphase bounds of an awake collider refreshed in the step only
/// when it was placed since they were last worked out: walkers never sleep (so their stays in
/// triggers are tested), and most of a crowd stands still in a queue or on a couch.
struct StepWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override;
    /// Refreshes a record's bounds now.
    void Bound(ColliderRecord& r);
};

struct PhysicsWorld::Impl {
    Impl(World& world, glm::vec3 gravity);
    ~Impl();

    // --- Colliders ----------------------------------------------------------------------------
    void Add(Collider& c);
    void Remove(Collider& c);
    /// Puts the record where it belongs (the trigger grid or Bullet's broadphase) with the
    /// filters of its present flags; Detach takes it out of either.
    void Insert(ColliderRecord& r);
    void Detach(ColliderRecord& r);
    bool HasMover(const GameObject& object) const;
    /// Calls `f` with the record of each of the object's colliders in the world.
    template <class F>
    static void ForEachRecord(const GameObject& object, F&& f);
    /// Colliders beside a mover move with it: their groups follow the mover coming and going.
    void RegroupBesideMover(const GameObject& object);
    /// `refreshBounds`: also refresh broadphase bounds of awake objects (the step does that
    /// itself; queries between steps need it).
    void Sync(ColliderRecord& r, bool refreshBounds);
    void SyncAll(bool refreshBounds);

    // --- Step and triggers --------------------------------------------------------------------
    void Step(float dt);
    void CollectTouching();
    /// Pairs of grid triggers and colliders that move by themselves, as Bullet's filter and
    /// narrowphase would make them.
    void CollectGridTouching();
    void Deliver();
    void DeliverStays();
    void Notify(ObjectId receiverId, Collider& other, ObjectId otherId,
                void (Component::*callback)(Collider&));

    // --- Queries and the mover ----------------------------------------------------------------
    void Overlap(glm::vec3 center, float radius, std::vector<Collider*>& out);
    std::vector<ColliderRecord*> overlapHits;  // Overlap's scratch
    /// The narrowphase answers of the last queries from a few places, by collider, with the
    /// placements they were worked out for: a query made again from the same spot (a desk
    /// looking round itself every few frames) tests only the colliders placed since.
    struct ProbeAnswer {
        std::uint32_t serial;
        std::uint64_t placements;
        bool hit;
    };
    struct Probe {
        glm::vec3 center{0.0f};
        float radius = -1.0f;  // no query yet
        std::uint64_t lastUse = 0;
        std::vector<ProbeAnswer> answers, next;  // answers by serial; next is being filled
        /// The answer kept for `r`, when it was worked out for where `r` is now.
        const ProbeAnswer* Find(const ColliderRecord& r) const;
    };
    static constexpr std::size_t kProbes = 4;
    static constexpr std::size_t kKeptAnswers = 256;
    std::array<Probe, kProbes> probes;
    std::uint64_t probeUses = 0;
    std::uint64_t queries = 0;  // overlap queries made, numbering them for `beyondQuery`
    Probe& ProbeAt(glm::vec3 center, float radius);
    void Move(CharacterMover& mover, glm::vec3 velocity);

    // --- Rigid bodies (PhysicsWorldBodies.cpp) ------------------------------------------------
    void AddBody(RigidBody& rb);
    void RemoveBody(RigidBody& rb);
    BodyRecord* FindBody(const GameObject& o) const;
    void SetOnBody(const GameObject& o, bool onBody);
    void PrepareBodies(float dt);
    void RebuildBody(BodyRecord& b);
    void WriteBackBodies();

    World& world;
    glm::vec3 gravity;
    btDefaultCollisionConfiguration config{PoolSizes()};
    PairDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    StepWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    TriggerGrid grid;
    std::vector<ColliderRecord*> gridHits;  // scratch of grid queries
    /// A grid pair's narrowphase answer in the last step, with the two colliders' placements
    /// it was worked out for: the test depends on their shapes and poses alone, so while
    /// neither was placed again (a walker standing in a zone) the answer stands.
    struct GridAnswer {
        std::uint64_t key;
        std::uint64_t triggerPlacements, moverPlacements;
        bool overlap;
    };
    std::vector<GridAnswer> gridAnswers, gridAnswersNext;  // by key

    std::vector<std::unique_ptr<ColliderRecord>> live;
    std::vector<std::unique_ptr<ColliderRecord>> dead;  // freed once their pairs have ended
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    TriggerPairs pairs;
    std::vector<TriggerEvent> events;
    std::vector<TriggerEvent> batch;
    std::vector<TriggerEvent> stays;
    std::vector<Touch> touching;
    std::vector<Touch> plainTouching;  // found by the dispatcher in this step's detection
    std::uint32_t nextSerial = 1;
    bool delivering = false;
};

}  // namespace cs
