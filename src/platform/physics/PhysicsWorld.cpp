#include "platform/physics/PhysicsWorld.hpp"

#include <algorithm>

#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/CharacterSweep.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/physics/PlainOverlap.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {

namespace {

// Enter and leave callbacks may disable colliders, whose leaves are then reported in a further
// round; a callback storm that keeps doing so is cut off here and resumes next step.
constexpr int kMaxDeliveryRounds = 32;
// Terminal fall speed of a mover, m/s: keeps a long fall from tunnelling through thin floors.
constexpr float kMaxFallSpeed = 50.0f;
// How far a self-moving collider may go before its broadphase bounds are worked out again, m:
// a few frames' walk.
constexpr btScalar kMoverBoundsMargin = 0.3f;

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    if (oa->getUserIndex() == kRecordTag && ob->getUserIndex() == kRecordTag) {
        return static_cast<const ColliderRecord*>(oa->getUserPointer())->object !=
               static_cast<const ColliderRecord*>(ob->getUserPointer())->object;
    }
    return true;
}

void PairDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                  const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto& self = static_cast<PairDispatcher&>(dispatcher);
    if (self.plainTouching && a->getUserIndex() == kRecordTag && b->getUserIndex() == kRecordTag &&
        dispatcher.needsCollision(a, b)) {
        auto* ra = static_cast<ColliderRecord*>(a->getUserPointer());
        auto* rb = static_cast<ColliderRecord*>(b->getUserPointer());
        // The sides as CollectTouching takes them from a manifold.
        ColliderRecord* trigger = nullptr;
        ColliderRecord* other = nullptr;
        if (ra->isTrigger && rb->MovesItself()) {
            trigger = ra;
            other = rb;
        } else if (rb->isTrigger && ra->MovesItself()) {
            trigger = rb;
            other = ra;
        }
        if (trigger) {
            const PlainAnswer answer = PlainOverlap(*a, *b);
            if (answer == PlainAnswer::Overlapping)
                self.plainTouching->push_back({TriggerPairs::Key(*ra, *rb), trigger, other});
            if (answer != PlainAnswer::Unsure) return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

void StepWorld::updateAabbs() {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!o->isActive()) continue;
        if (o->getUserIndex() == kRecordTag) {
            auto& r = *static_cast<ColliderRecord*>(o->getUserPointer());
            // Not placed since its bounds were worked out: they stand.
            if (r.boundedAt != r.placements) Bound(r);
            continue;
        }
        updateSingleAabb(o);
    }
}

void StepWorld::Bound(ColliderRecord& r) {
    r.boundedAt = r.placements;
    btVector3 lo, hi;
    r.body.getCollisionShape()->getAabb(r.body.getWorldTransform(), lo, hi);
    // Bullet's own widening, for contacts about to form.
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    if (r.MovesItself()) {
        // Something that moves by itself gets bounds wider by a margin, kept while it stays
        // within them: a walker's bounds change every few steps instead of every step. Wider
        // bounds only offer more pairs and query candidates, each still tested exactly.
        if (r.widened && r.wideLo.x() <= lo.x() && r.wideLo.y() <= lo.y() &&
            r.wideLo.z() <= lo.z() && hi.x() <= r.wideHi.x() && hi.y() <= r.wideHi.y() &&
            hi.z() <= r.wideHi.z())
            return;
        const btVector3 margin(kMoverBoundsMargin, kMoverBoundsMargin, kMoverBoundsMargin);
        lo -= margin;
        hi += margin;
        r.widened = true;
        r.wideLo = lo;
        r.wideHi = hi;
    }
    getBroadphase()->setAabb(r.body.getBroadphaseHandle(), lo, hi, getDispatcher());
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
    impl_ = std::make_unique<Impl>(world_, gravity_);
}

PhysicsWorld::~PhysicsWorld() = default;

std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius) const {
    std::vector<Collider*> out;
    impl_->Overlap(center, radius, out);
    return out;
}

void PhysicsWorld::OverlapSphere(glm::vec3 center, float radius,
                                 std::vector<Collider*>& out) const {
    impl_->Overlap(center, radius, out);
}

void PhysicsWorld::OnFixedStep(float dt) {
    impl_->Step(dt);
}

void PhysicsWorld::OnObjectDestroyed(GameObject& object) {
    Impl& m = *impl_;
    if (m.dead.empty() && m.events.empty()) return;
    // The object is freed right after this: its pending leaves go out now, while the survivors
    // can still be handed its collider.
    m.Deliver();
    if (!m.dead.empty()) {
        m.pairs.DropDead(m.events);
        m.dead.clear();
    }
    const ObjectId id = object.Id();
    std::erase_if(m.events, [&](const TriggerEvent& e) {
        return e.triggerObject == id || e.otherObject == id;
    });
}

// --- Impl: colliders -------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(World& w, glm::vec3 g) : world(w), gravity(g) {
    // Room for what the clinic's busiest moments keep, so steady play never grows them.
    gridAnswers.reserve(kKeptAnswers);
    gridAnswersNext.reserve(kKeptAnswers);
    plainTouching.reserve(kKeptAnswers);
    for (Probe& p : probes) {
        p.answers.reserve(kKeptAnswers);
        p.next.reserve(kKeptAnswers);
    }
    dynamics.setGravity(ToBt(gravity));
    // Resting colliders sleep and get their bounds refreshed only when they move.
    dynamics.setForceUpdateAllAabbs(false);
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.plainTouching = &plainTouching;
    dispatcher.setNearCallback(&PairDispatcher::NearCallback);
}

PhysicsWorld::Impl::~Impl() {
    // Components may already be gone (the world is torn down first): touch only Bullet objects.
    for (auto& r : live)
        if (!r->inGrid) dynamics.removeCollisionObject(&r->body);
    for (auto& b : bodies)
        if (b->inWorld) dynamics.removeRigidBody(b->body.get());
}

void PhysicsWorld::Impl::Add(Collider& c) {
    if (c.body_) return;
    auto record = std::make_unique<ColliderRecord>(c, nextSerial++);
    if (BodyRecord* b = FindBody(c.Object())) {
        record->SetOnBody(true);
        b->dirty = true;
    }
    const bool isMover = record->kind == ShapeKind::Mover;
    if (!isMover) record->SetOnMover(HasMover(c.Object()));
    Insert(*record);
    c.body_ = record.get();
    record->slot = live.size();
    live.push_back(std::move(record));
    if (isMover) RegroupBesideMover(c.Object());
}

// Looking at the object's own colliders, not at every live one, keeps adding n colliders (a
// payment's coins) from costing n² here.
template <class F>
void PhysicsWorld::Impl::ForEachRecord(const GameObject& object, F&& f) {
    for (Collider* c : object.GetAll<Collider>())
        if (c->body_) f(*static_cast<ColliderRecord*>(c->body_));
}

bool PhysicsWorld::Impl::HasMover(const GameObject& object) const {
    bool found = false;
    ForEachRecord(object, [&](const ColliderRecord& r) { found |= r.kind == ShapeKind::Mover; });
    return found;
}

void PhysicsWorld::Impl::RegroupBesideMover(const GameObject& object) {
    const bool moves = HasMover(object);
    ForEachRecord(object, [&](ColliderRecord& r) {
        if (r.kind == ShapeKind::Mover || r.onMover == moves) return;
        Detach(r);
        r.SetOnMover(moves);
        Insert(r);
    });
}

void PhysicsWorld::Impl::Remove(Collider& c) {
    auto* r = static_cast<ColliderRecord*>(c.body_);
    if (!r) return;
    c.body_ = nullptr;
    Detach(*r);
    r->alive = false;
    if (BodyRecord* b = FindBody(*r->object)) b->dirty = true;
    // Kept until its pairs have reported their leaves.
    const std::size_t slot = r->slot;
    std::swap(live[slot], live.back());
    live[slot]->slot = slot;
    dead.push_back(std::move(live.back()));
    live.pop_back();
    if (r->kind == ShapeKind::Mover) RegroupBesideMover(*r->object);
}

void PhysicsWorld::Impl::Insert(ColliderRecord& r) {
    if (r.isTrigger && !r.MovesItself()) {
        btVector3 lo, hi;
        r.shape->getAabb(r.body.getWorldTransform(), lo, hi);
        if (TriggerGrid::Fits(ToGlm(lo), ToGlm(hi))) {
            grid.Add(r, ToGlm(lo), ToGlm(hi));
            // A query finds at most every record in the grid: its scratch never grows mid-step
            // when a crowd happens to gather over more triggers than it ever has.
            if (gridHits.capacity() < grid.Size()) gridHits.reserve(2 * grid.Size());
            return;
        }
    }
    dynamics.addCollisionObject(&r.body, r.Group(), r.Mask());
    r.widened = false;  // Bullet gave it its plain bounds
    r.boundedAt = 0;
}

void PhysicsWorld::Impl::Detach(ColliderRecord& r) {
    if (r.inGrid)
        grid.Remove(r);
    else
        dynamics.removeCollisionObject(&r.body);
}

void PhysicsWorld::Impl::Sync(ColliderRecord& r, bool refreshBounds) {
    const ColliderRecord::SyncResult s = r.Sync();
    if (!s.moved) return;
    // A grid trigger is binned again wherever it went; a resting trigger reshaped may now fit
    // the grid, or no longer fit it.
    if (s.regrouped || r.inGrid || (s.reshaped && r.isTrigger && !r.MovesItself())) {
        Detach(r);
        Insert(r);
    } else if (s.reshaped) {
        // Pairs keep collision algorithms made for the old shape.
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(r.body.getBroadphaseHandle(),
                                                                  &dispatcher);
    }
    if ((s.regrouped || s.reshaped) && r.onBody) {
        if (BodyRecord* b = FindBody(*r.object)) b->dirty = true;
    }
    // Awake objects get their bounds in the step itself.
    if (!r.inGrid && (refreshBounds || !r.body.isActive())) dynamics.Bound(r);
}

void PhysicsWorld::Impl::SyncAll(bool refreshBounds) {
    for (std::size_t i = 0; i < live.size(); ++i) Sync(*live[i], refreshBounds);
}

// --- Impl: step and triggers -----------------------------------------------------------------

void PhysicsWorld::Impl::Step(float dt) {
    // Leaves of colliders that went away since the last step.
    Deliver();
    SyncAll(false);
    PrepareBodies(dt);
    plainTouching.clear();
    if (bodies.empty()) {
        dynamics.performDiscreteCollisionDetection();
    } else {
        dynamics.stepSimulation(dt, 0, dt);
        WriteBackBodies();
    }
    CollectTouching();
    pairs.Update(touching, events);
    Deliver();
    DeliverStays();
}

void PhysicsWorld::Impl::CollectTouching() {
    touching.assign(plainTouching.begin(), plainTouching.end());
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (a->getUserIndex() != kRecordTag || b->getUserIndex() != kRecordTag) continue;
        bool overlap = false;
        for (int p = 0; p < m->getNumContacts() && !overlap; ++p)
            overlap = m->getContactPoint(p).getDistance() <= 0.0f;
        // Bullet keeps old points until the objects drift apart; a trigger wants this step's.
        m->clearManifold();
        if (!overlap) continue;
        auto* ra = static_cast<ColliderRecord*>(a->getUserPointer());
        auto* rb = static_cast<ColliderRecord*>(b->getUserPointer());
        if (ra->isTrigger && rb->MovesItself()) {
            touching.push_back({TriggerPairs::Key(*ra, *rb), ra, rb});
        } else if (rb->isTrigger && ra->MovesItself()) {
            touching.push_back({TriggerPairs::Key(*ra, *rb), rb, ra});
        }
    }
    CollectGridTouching();
    std::sort(touching.begin(), touching.end(),
              [](const Touch& x, const Touch& y) { return x.key < y.key; });
    touching.erase(std::unique(touching.begin(), touching.end(),
                               [](const Touch& x, const Touch& y) { return x.key == y.key; }),
                   touching.end());
}

void PhysicsWorld::Impl::CollectGridTouching() {
    gridAnswersNext.clear();
    if (grid.Size() == 0) {
        gridAnswers.clear();
        return;
    }
    struct Callback : btCollisionWorld::ContactResultCallback {
        bool overlap = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            overlap = overlap || cp.getDistance() <= 0.0f;
            return 0.0f;
        }
    };
    for (const auto& owned : live) {
        ColliderRecord& m = *owned;
        // Only what moves by itself sets off a resting trigger.
        if (m.inGrid || !m.MovesItself()) continue;
        btVector3 lo, hi;
        m.shape->getAabb(m.body.getWorldTransform(), lo, hi);
        gridHits.clear();
        grid.Query(ToGlm(lo), ToGlm(hi), gridHits);
        for (ColliderRecord* t : gridHits) {
            // The broadphase filter's own rules: groups and masks, never one object's own two.
            if (!(t->Group() & m.Mask()) || !(m.Group() & t->Mask()) || t->object == m.object)
                continue;
            const std::uint64_t key = TriggerPairs::Key(*t, m);
            const auto before =
                std::lower_bound(gridAnswers.begin(), gridAnswers.end(), key,
                                 [](const GridAnswer& a, std::uint64_t k) { return a.key < k; });
            bool overlap = false;
            if (before != gridAnswers.end() && before->key == key &&
                before->triggerPlacements == t->placements &&
                before->moverPlacements == m.placements) {
                overlap = before->overlap;
            } else {
                Callback callback;
                dynamics.contactPairTest(&t->body, &m.body, callback);
                overlap = callback.overlap;
            }
            gridAnswersNext.push_back({key, t->placements, m.placements, overlap});
            if (overlap) touching.push_back({key, t, &m});
        }
    }
    std::sort(gridAnswersNext.begin(), gridAnswersNext.end(),
              [](const GridAnswer& a, const GridAnswer& b) { return a.key < b.key; });
    gridAnswers.swap(gridAnswersNext);
}

void PhysicsWorld::Impl::Deliver() {
    if (delivering) return;  // a nested request is served by the running loop
    delivering = true;
    for (int round = 0; round < kMaxDeliveryRounds; ++round) {
        if (!dead.empty()) {
            pairs.DropDead(events);
            dead.clear();
        }
        if (events.empty()) break;
        batch.clear();
        batch.swap(events);
        // Callbacks may change anything; each event re-checks what it touches.
        for (const TriggerEvent& e : batch) {
            if (e.enter && !pairs.Announce(e.key)) continue;
            const auto callback = e.enter ? &Component::OnTriggerEnter : &Component::OnTriggerLeave;
            Notify(e.triggerObject, *e.other, e.otherObject, callback);
            Notify(e.otherObject, *e.trigger, e.triggerObject, callback);
        }
    }
    delivering = false;
}

void PhysicsWorld::Impl::DeliverStays() {
    // A pair entered in this step hears its first stay right after its enter.
    stays.clear();
    pairs.Staying(stays);
    for (const TriggerEvent& e : stays) {
        // A stay callback may end any pair (disable, deactivate, destroy); skip those.
        if (!pairs.IsStaying(e.key)) continue;
        Notify(e.triggerObject, *e.other, e.otherObject, &Component::OnTriggerStay);
        if (!pairs.IsStaying(e.key)) continue;
        Notify(e.otherObject, *e.trigger, e.triggerObject, &Component::OnTriggerStay);
    }
    Deliver();  // the leaves of colliders that stay callbacks took out of the world
}

void PhysicsWorld::Impl::Notify(ObjectId receiverId, Collider& other, ObjectId otherId,
                                void (Component::*callback)(Collider&)) {
    GameObject* o = world.Get(receiverId);
    if (!o || o->IsDestroyed() || !world.Get(otherId)) return;
    const auto& components = o->Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (o->IsDestroyed()) return;  // a destroyed object hears nothing more
        (components[i].get()->*callback)(other);
    }
}

// --- Impl: queries and the mover -------------------------------------------------------------

const PhysicsWorld::Impl::ProbeAnswer* PhysicsWorld::Impl::Probe::Find(
    const ColliderRecord& r) const {
    const auto it = std::lower_bound(
        answers.begin(), answers.end(), r.serial,
        [](const ProbeAnswer& a, std::uint32_t serial) { return a.serial < serial; });
    return it != answers.end() && it->serial == r.serial && it->placements == r.placements
               ? &*it
               : nullptr;
}

PhysicsWorld::Impl::Probe& PhysicsWorld::Impl::ProbeAt(glm::vec3 center, float radius) {
    Probe* oldest = &probes[0];
    for (Probe& p : probes) {
        if (p.center == center && p.radius == radius) {
            p.lastUse = ++probeUses;
            return p;
        }
        if (p.lastUse < oldest->lastUse) oldest = &p;
    }
    oldest->center = center;
    oldest->radius = radius;
    oldest->answers.clear();
    oldest->lastUse = ++probeUses;
    return *oldest;
}

void PhysicsWorld::Impl::Overlap(glm::vec3 center, float radius, std::vector<Collider*>& out) {
    radius = std::max(radius, 1e-4f);
    // Objects may have moved since the step (agents, tweens): query where they are now. A
    // walker surely out of reach is left for the step to sync, and its stale bounds are not
    // asked about.
    const std::uint64_t query = ++queries;
    for (std::size_t i = 0; i < live.size(); ++i) {
        ColliderRecord& r = *live[i];
        if (r.SurelyBeyond(center, radius))
            r.beyondQuery = query;
        else
            Sync(r, true);
    }
    Probe& kept = ProbeAt(center, radius);
    kept.next.clear();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform t;
    t.setIdentity();
    t.setOrigin(ToBt(center));
    probe.setWorldTransform(t);

    // Each collider the broadphase offers is asked about first: one answered before from here,
    // and not placed since, gets that answer and skips the narrowphase (which depends on the
    // two shapes and poses alone); the rest are tested and their answers kept.
    struct Callback : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe = nullptr;
        std::vector<ColliderRecord*>* hits = nullptr;
        Probe* kept = nullptr;
        std::uint64_t query = 0;
        mutable ColliderRecord* testing = nullptr;  // in the narrowphase now
        mutable bool testedHit = false;
        void Finish() const {
            if (testing) kept->next.push_back({testing->serial, testing->placements, testedHit});
            testing = nullptr;
        }
        // False: no narrowphase (not a collider, or answered already).
        bool Ask(ColliderRecord& r) const {
            Finish();
            if (r.beyondQuery == query) return false;
            if (const ProbeAnswer* known = kept->Find(r)) {
                kept->next.push_back(*known);
                if (known->hit) hits->push_back(&r);
                return false;
            }
            testing = &r;
            testedHit = false;
            return true;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o->getUserIndex() == kRecordTag &&
                   Ask(*static_cast<ColliderRecord*>(o->getUserPointer()));
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            if (cp.getDistance() > 0.0f) return 0.0f;
            const btCollisionObject* o = a->getCollisionObject() == probe ? b->getCollisionObject()
                                                                          : a->getCollisionObject();
            hits->push_back(static_cast<ColliderRecord*>(o->getUserPointer()));
            testedHit = true;
            return 0.0f;
        }
    } callback;
    callback.probe = &probe;
    auto& hits = overlapHits;  // kept between queries: a query every few frames allocates nothing
    hits.clear();
    callback.hits = &hits;
    callback.kept = &kept;
    callback.query = query;
    dynamics.contactTest(&probe, callback);
    gridHits.clear();
    grid.Query(center - glm::vec3(radius), center + glm::vec3(radius), gridHits);
    for (ColliderRecord* r : gridHits)
        if (callback.Ask(*r)) dynamics.contactPairTest(&probe, &r->body, callback);
    callback.Finish();
    std::sort(kept.next.begin(), kept.next.end(),
              [](const ProbeAnswer& x, const ProbeAnswer& y) { return x.serial < y.serial; });
    kept.answers.swap(kept.next);

    // Creation order, so a run does not depend on where the allocator put things.
    std::sort(hits.begin(), hits.end(), [](const ColliderRecord* x, const ColliderRecord* y) {
        return x->serial < y->serial;
    });
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    out.clear();
    for (ColliderRecord* r : hits) out.push_back(r->collider);
}

void PhysicsWorld::Impl::Move(CharacterMover& mover, glm::vec3 velocity) {
    auto* r = static_cast<ColliderRecord*>(mover.body_);
    const float dt = world.GetTime().Delta();
    if (!r || dt <= 0.0f) return;
    Sync(*r, true);
    GameObject& o = mover.Object();
    const glm::vec3 start = r->CenterWorld();

    if (mover.grounded_) mover.fallSpeed_ = 0.0f;
    mover.fallSpeed_ = std::max(mover.fallSpeed_ + gravity.y * dt, -kMaxFallSpeed);
    const glm::vec3 horizontal(velocity.x * dt, 0.0f, velocity.z * dt);
    const float fall = std::max(0.0f, -mover.fallSpeed_ * dt);

    CharacterSweep sweep(dynamics, *r);
    const CharacterSweep::Result moved =
        sweep.Move(start, horizontal, fall, std::max(0.0f, mover.stepOffset), mover.grounded_);

    const glm::vec3 delta = moved.center - start;
    o.SetPosition(o.Position() + delta);
    r->PlaceMover(moved.center);
    mover.grounded_ = moved.grounded;
    if (moved.grounded) mover.fallSpeed_ = 0.0f;
    mover.velocity_ = delta / dt;
}

}  // namespace cs
