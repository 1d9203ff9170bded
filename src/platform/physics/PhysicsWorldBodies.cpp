/*
 * Keeps a Bullet rigid body in step with each registered RigidBody and its object. A record starts
 * without a Bullet body and marked dirty; the next PrepareBodies builds it, then feeds in moved
 * poses, gravity, damping and summed torque ahead of the simulation. WriteBackBodies belongs after
 * the simulation and copies dynamic poses out to the objects. Both share the record's last pose,
 * so a difference at the next preparation means other code moved the object.
 */
#include <algorithm>
#include <cmath>

#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {

namespace {

// Spin cap, rad/s, the usual engine default: a ball driven by torque every frame levels off
// instead of spinning up without end.
constexpr float kMaxAngularSpeed = 7.0f;
// Bullet takes a mass of zero as immovable, so a dynamic body must stay above it.
constexpr float kMinMass = 1e-4f;

// Bullet damps by (1 - d)^dt; drag in the usual sense scales by 1 / (1 + dt * drag) a step.
float AngularDamping(float drag, float dt) {
    // Solving (1 - d)^dt = 1 / (1 + dt * drag) for d: drag 1 at dt 0.02 gives 1 - 1.02^-50, about
    // 0.63. A zero dt would divide by zero.
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    return std::clamp(1.0f - std::pow(1.0f + dt * drag, -1.0f / dt), 0.0f, 1.0f);
}

// Scale is left out because a btTransform cannot carry it; the shapes and offsets are scaled
// instead.
btTransform Pose(const GameObject& o) {
    btTransform t;
    t.setOrigin(ToBt(o.Position()));
    t.setRotation(ToBt(o.Rotation()));
    return t;
}

}  // namespace

void PhysicsWorld::Impl::AddBody(RigidBody& rb) {
    if (rb.body_) return;
    auto b = std::make_unique<BodyRecord>();
    b->rigidBody = &rb;
    b->objectId = rb.Object().Id();
    b->object = &rb.Object();
    rb.body_ = b.get();
    bodies.push_back(std::move(b));
    SetOnBody(rb.Object(), true);
}

void PhysicsWorld::Impl::RemoveBody(RigidBody& rb) {
    auto* b = static_cast<BodyRecord*>(rb.body_);
    if (!b) return;
    rb.body_ = nullptr;
    // The world holds a raw pointer to the body, so it must let go before the erase below frees
    // the record that owns it.
    if (b->inWorld) dynamics.removeRigidBody(b->body.get());
    GameObject& o = *b->object;
    std::erase_if(bodies, [&](const std::unique_ptr<BodyRecord>& x) { return x.get() == b; });
    // Another RigidBody on the same object may still have a record, in which case the colliders
    // stay flagged.
    SetOnBody(o, FindBody(o) != nullptr);
}

BodyRecord* PhysicsWorld::Impl::FindBody(const GameObject& o) const {
    for (const auto& b : bodies)
        if (b->object == &o) return b.get();
    return nullptr;
}

void PhysicsWorld::Impl::SetOnBody(const GameObject& o, bool onBody) {
    for (Collider* c : o.GetAll<Collider>()) {
        auto* r = static_cast<ColliderRecord*>(c->body_);
        if (!r || r->onBody == onBody) continue;
        // Filters are fixed when an object enters the broadphase.
        Detach(*r);
        r->SetOnBody(onBody);
        Insert(*r);
    }
}

void PhysicsWorld::Impl::RebuildBody(BodyRecord& b) {
    const RigidBody& rb = *b.rigidBody;
    btVector3 linear(0, 0, 0);
    btVector3 angular(0, 0, 0);
    // Velocities outlive the rebuild, so changing mass or colliders does not stop a moving body.
    if (b.body) {
        linear = b.body->getLinearVelocity();
        angular = b.body->getAngularVelocity();
        if (b.inWorld) dynamics.removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    // The compound is made of the object's solid colliders, as they are scaled now.
    b.body.reset();
    b.parts.clear();
    b.compound = std::make_unique<btCompoundShape>();
    const glm::vec3 scale = glm::abs(b.object->LossyScale());
    std::vector<glm::vec3> offsets;
    for (Collider* c : b.object->GetAll<Collider>()) {
        const auto* r = static_cast<const ColliderRecord*>(c->body_);
        if (!r || r->isTrigger || r->kind == ShapeKind::Mover) continue;
        b.parts.push_back(MakeShape(r->scaled));
        offsets.push_back(c->center * scale);
        btTransform local;
        local.setIdentity();
        local.setOrigin(ToBt(offsets.back()));
        b.compound->addChildShape(local, b.parts.back().get());
    }

    const float mass = rb.isKinematic ? 0.0f : std::max(rb.mass, kMinMass);
    btVector3 inertia(0, 0, 0);
    // Without solid colliders there is no shape to measure, yet zero inertia would keep torque
    // from turning the body.
    if (mass > 0.0f && b.parts.empty()) {
        inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a half-metre ball's
    } else if (mass > 0.0f) {
        // Each part's own inertia about its centre, moved to the body's origin.
        const float share = mass / static_cast<float>(b.parts.size());
        // The mass is split evenly, whatever the parts' sizes. A share of 3 at offset (0, 2, 0)
        // adds (12, 0, 12) to that part's own inertia.
        for (std::size_t i = 0; i < b.parts.size(); ++i) {
            btVector3 part(0, 0, 0);
            b.parts[i]->calculateLocalInertia(share, part);
            const glm::vec3 d = offsets[i];
            inertia += part + share * btVector3(d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z,
                                                d.x * d.x + d.y * d.y);
        }
    }

    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound.get(), inertia);
    info.m_startWorldTransform = Pose(*b.object);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(kBodyTag);
    // Records are held by unique_ptr, so this address survives growth of the bodies vector.
    b.body->setUserPointer(&b);
    // Must precede addRigidBody, which otherwise gives the body the world's gravity.
    b.body->setFlags(BT_DISABLE_WORLD_GRAVITY);  // gravity is set per body, each step
    if (rb.isKinematic) {
        b.body->setCollisionFlags(b.body->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        b.body->setLinearVelocity(linear);
        b.body->setAngularVelocity(angular);
    }
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    dynamics.addRigidBody(b.body.get(), group::kBody, group::kSolid | group::kBody);
    b.inWorld = true;
    b.builtMass = rb.mass;
    b.builtKinematic = rb.isKinematic;
    b.lastPosition = b.object->Position();
    b.lastRotation = b.object->Rotation();
    b.dirty = false;
}

void PhysicsWorld::Impl::PrepareBodies(float dt) {
    for (const auto& owned : bodies) {
        BodyRecord& b = *owned;
        const RigidBody& rb = *b.rigidBody;
        // Mass and isKinematic are compared with the built values, so writing those fields is
        // enough to trigger a rebuild.
        if (b.dirty || rb.mass != b.builtMass || rb.isKinematic != b.builtKinematic) RebuildBody(b);
        btRigidBody& body = *b.body;
        const glm::vec3 position = b.object->Position();
        const glm::quat rotation = b.object->Rotation();
        if (rb.isKinematic || position != b.lastPosition || rotation != b.lastRotation) {
            // Kinematic bodies follow their object; a dynamic one moved by game code teleports.
            const btTransform t = Pose(*b.object);
            body.setWorldTransform(t);
            // Bullet derives a kinematic body's velocity from the gap between these two
            // transforms, so only a dynamic body has both moved.
            if (!rb.isKinematic) body.setInterpolationWorldTransform(t);
            b.lastPosition = position;
            b.lastRotation = rotation;
        }
        body.setGravity(rb.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
        body.setDamping(0.0f, AngularDamping(rb.angularDrag, dt));
        if (b.torque != glm::vec3(0.0f)) {
            body.applyTorque(ToBt(b.torque));
            // Torque acts for one step; callers add it again to keep a body turning.
            b.torque = glm::vec3(0.0f);
        }
    }
}

void PhysicsWorld::Impl::WriteBackBodies() {
    for (const auto& owned : bodies) {
        BodyRecord& b = *owned;
        // A kinematic body's object leads, and a record not yet built has no pose to copy.
        if (!b.inWorld || b.rigidBody->isKinematic) continue;
        btRigidBody& body = *b.body;
        const btVector3 w = body.getAngularVelocity();
        // Scaling keeps the spin axis: a speed of 14 is halved to 7. The pose from this step
        // stands; the cap shows in the next one.
        if (w.length() > kMaxAngularSpeed)
            body.setAngularVelocity(w * (kMaxAngularSpeed / w.length()));
        const btTransform& t = body.getWorldTransform();
        b.object->SetPosition(ToGlm(t.getOrigin()));
        b.object->SetRotation(ToGlm(t.getRotation()));
        // Read back: the object's own arithmetic decides what "unchanged" means next step.
        b.lastPosition = b.object->Position();
        b.lastRotation = b.object->Rotation();
    }
}

}  // namespace cs
