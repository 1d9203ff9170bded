#include "platform/physics/CharacterSweep.hpp"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/physics/ColliderRecord.hpp"
#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {

namespace {

constexpr float kSkin = 0.01f;          // gap kept to surfaces, so the next sweep starts clear
constexpr float kGroundNormalY = 0.7f;  // about 45 degrees: anything steeper is a wall
constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 4;
constexpr float kIgnoredPenetration = 1e-4f;
constexpr int kBlocking = group::kSolid | group::kBody;

btTransform At(glm::vec3 p) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(ToBt(p));
    return t;
}

}  // namespace

CharacterSweep::CharacterSweep(btCollisionWorld& world, ColliderRecord& mover)
    : world_(world), mover_(mover) {}

bool CharacterSweep::IsOwn(const btCollisionObject& o) const {
    const GameObject* owner = nullptr;
    if (o.getUserIndex() == kRecordTag)
        owner = static_cast<const ColliderRecord*>(o.getUserPointer())->object;
    else if (o.getUserIndex() == kBodyTag)
        owner = static_cast<const BodyRecord*>(o.getUserPointer())->object;
    return owner && (owner == mover_.object || owner->IsDescendantOf(*mover_.object));
}

CharacterSweep::Hit CharacterSweep::Sweep(glm::vec3 from, glm::vec3 to) const {
    struct Callback : btCollisionWorld::ConvexResultCallback {
        const CharacterSweep* sweep = nullptr;
        btVector3 motion{0, 0, 0};
        btVector3 normal{0, 0, 0};
        btVector3 point{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return (proxy->m_collisionFilterGroup & kBlocking) &&
                   !sweep->IsOwn(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
            const btVector3 n = inWorld ? r.m_hitNormalLocal
                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                              r.m_hitNormalLocal;
            // A surface the capsule moves along or away from does not stop it.
            if (n.dot(motion) >= 0.0f) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            normal = n;
            point = r.m_hitPointLocal;  // world space for convex casts
            return r.m_hitFraction;
        }
    };
    Hit hit;
    if (glm::length(to - from) < 1e-6f) return hit;
    Callback callback;
    callback.sweep = this;
    callback.motion = ToBt(to - from);
    world_.convexSweepTest(mover_.shape.get(), At(from), At(to), callback);
    if (!callback.hasHit()) return hit;
    hit.hit = true;
    hit.fraction = callback.m_closestHitFraction;
    const glm::vec3 n = ToGlm(callback.normal);
    hit.normal = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
    hit.point = ToGlm(callback.point);
    return hit;
}

float CharacterSweep::Advance(glm::vec3& center, glm::vec3 motion) const {
    const float length = glm::length(motion);
    if (length < 1e-6f) return 0.0f;
    const Hit h = Sweep(center, center + motion);
    const float travel = h.hit ? std::max(0.0f, h.fraction * length - kSkin) : length;
    center += motion / length * travel;
    return travel;
}

glm::vec3 CharacterSweep::Recover(glm::vec3 center) {
    struct Callback : btCollisionWorld::ContactResultCallback {
        const CharacterSweep* sweep = nullptr;
        const btCollisionObject* self = nullptr;
        float deepest = -kIgnoredPenetration;
        btVector3 push{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return (proxy->m_collisionFilterGroup & kBlocking) &&
                   !sweep->IsOwn(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            const float d = cp.getDistance();
            if (d >= deepest) return 0.0f;
            deepest = d;
            // The normal points from B to A: out of the obstacle when the capsule is A.
            const float side = a->getCollisionObject() == self ? 1.0f : -1.0f;
            push = cp.m_normalWorldOnB * (side * (kSkin - d));
            return 0.0f;
        }
    };
    glm::vec3 p = center;
    for (int i = 0; i < kRecoverIterations; ++i) {
        mover_.PlaceMover(p);
        Callback callback;
        callback.sweep = this;
        callback.self = &mover_.body;
        world_.contactTest(&mover_.body, callback);
        if (callback.deepest >= -kIgnoredPenetration) break;
        p += ToGlm(callback.push);
    }
    return p;
}

CharacterSweep::Result CharacterSweep::Move(glm::vec3 center, glm::vec3 horizontal, float fall,
                                            float stepOffset, bool wasGrounded) {
    const glm::vec3 start = Recover(center);
    const glm::vec3 flat(horizontal.x, 0.0f, horizontal.z);
    const bool walking = glm::length(flat) > 1e-6f && stepOffset > 0.0f;
    Attempt a = Try(start, flat, fall, stepOffset, wasGrounded, walking);
    // Lifted onto an edge higher than a step: walk at floor level instead, against its face.
    if (a.tooHigh) a = Try(start, flat, fall, stepOffset, wasGrounded, false);
    return a.result;
}

CharacterSweep::Attempt CharacterSweep::Try(glm::vec3 center, glm::vec3 flat, float fall,
                                            float stepOffset, bool wasGrounded, bool stepUp) const {
    glm::vec3 p = center;
    const float bottom = center.y - mover_.scaled.height * 0.5f;

    // Step up first, so a ledge lower than the step passes under the capsule.
    const float up = stepUp ? Advance(p, {0.0f, stepOffset, 0.0f}) : 0.0f;

    // Slide along whatever blocks the way, keeping only the part of the motion along it.
    const float flatLength = glm::length(flat);
    const glm::vec3 wish = flatLength > 0.0f ? flat / flatLength : glm::vec3(0.0f);
    glm::vec3 remaining = flat;
    for (int i = 0; i < kSlideIterations; ++i) {
        const float length = glm::length(remaining);
        if (length < 1e-6f) break;
        const Hit h = Sweep(p, p + remaining);
        if (!h.hit) {
            p += remaining;
            break;
        }
        const glm::vec3 travel = remaining / length * std::max(0.0f, h.fraction * length - kSkin);
        p += travel;
        glm::vec3 rest = remaining - travel;
        glm::vec3 n(h.normal.x, 0.0f, h.normal.z);
        const float nLength = glm::length(n);
        if (nLength < 1e-4f) break;
        n /= nLength;
        rest -= n * glm::dot(rest, n);
        if (glm::dot(rest, wish) <= 0.0f) break;  // a corner: stop rather than turn back
        remaining = rest;
    }

    // Down again: undo the step, fall, and (from the ground) follow it down a step's height.
    Attempt a;
    const float reach = up + fall;
    const float down = reach + (wasGrounded ? stepOffset : 0.0f);
    if (down > 0.0f) {
        const Hit h = Sweep(p, p - glm::vec3(0.0f, down, 0.0f));
        const float travel = h.fraction * down - kSkin;
        // A walkable surface, or an edge no higher than a step above where the feet were.
        const float rise = h.point.y - bottom;
        if (h.hit && (h.normal.y > kGroundNormalY || rise <= stepOffset)) {
            p.y -= std::max(0.0f, travel);
            a.result.grounded = true;
        } else if (h.hit) {
            a.tooHigh = stepUp;
            p.y -= std::clamp(travel, 0.0f, reach);
        } else {
            p.y -= reach;
        }
    }
    a.result.center = p;
    return a;
}

}  // namespace cs
