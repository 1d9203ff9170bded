#include "platform/physics/ColliderRecord.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {

namespace {

ShapeKind KindOf(const Collider& c) {
    const ComponentType& t = c.Type();
    if (t.IsA(CharacterMover::StaticType())) return ShapeKind::Mover;
    if (t.IsA(SphereCollider::StaticType())) return ShapeKind::Sphere;
    if (t.IsA(CapsuleCollider::StaticType())) return ShapeKind::Capsule;
    return ShapeKind::Box;
}

// Smallest extent Bullet handles gracefully; a zero-size collider still gets a shape.
constexpr float kMinExtent = 1e-3f;

}  // namespace

std::unique_ptr<btConvexShape> MakeShape(const ScaledShape& s) {
    switch (s.kind) {
        case ShapeKind::Box:
            return std::make_unique<btBoxShape>(
                ToBt(glm::max(s.halfExtents, glm::vec3(kMinExtent))));
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(std::max(s.radius, kMinExtent));
        case ShapeKind::Capsule:
        case ShapeKind::Mover: {
            const float r = std::max(s.radius, kMinExtent);
            return std::make_unique<btCapsuleShape>(r, std::max(0.0f, s.height - 2.0f * r));
        }
    }
    return nullptr;
}

ColliderRecord::ColliderRecord(Collider& c, std::uint32_t serialNumber)
    : collider(&c),
      objectId(c.Object().Id()),
      object(&c.Object()),
      serial(serialNumber),
      kind(KindOf(c)) {
    body.setUserPointer(this);
    body.setUserIndex(kRecordTag);
    authored_ = ReadAuthored();
    isTrigger = authored_.isTrigger;
    ApplyFlags();
    Sync();
}

ColliderRecord::Authored ColliderRecord::ReadAuthored() const {
    Authored a;
    a.isTrigger = collider->isTrigger;
    a.center = collider->center;
    switch (kind) {
        case ShapeKind::Box:
            a.size = static_cast<const BoxCollider*>(collider)->size;
            break;
        case ShapeKind::Sphere:
            a.radius = static_cast<const SphereCollider*>(collider)->radius;
            break;
        case ShapeKind::Capsule: {
            const auto* c = static_cast<const CapsuleCollider*>(collider);
            a.radius = c->radius;
            a.height = c->height;
            break;
        }
        case ShapeKind::Mover: {
            const auto* m = static_cast<const CharacterMover*>(collider);
            a.radius = m->radius;
            a.height = m->height;
            a.center = m->center;
            break;
        }
    }
    return a;
}

bool ColliderRecord::ChainChanged() const {
    const GameObject* o = object;
    for (int i = 0; i < links_; ++i) {
        const Link& l = chain_[i];
        if (o != l.object || o->LocalPosition() != l.position || o->LocalRotation() != l.rotation ||
            o->LocalScale() != l.scale)
            return true;
        o = o->Parent();
    }
    return o != nullptr;  // re-parented under a new ancestor
}

void ColliderRecord::CaptureChain() {
    links_ = 0;
    deep_ = false;
    for (const GameObject* o = object; o; o = o->Parent()) {
        if (links_ == kMaxLinks) {
            deep_ = true;
            break;
        }
        chain_[links_++] = {o, o->LocalPosition(), o->LocalRotation(), o->LocalScale()};
    }
}

ColliderRecord::SyncResult ColliderRecord::Resync() {
    SyncResult result;
    const Authored a = ReadAuthored();
    const bool fresh = links_ == 0;
    const bool authoredChanged = fresh || !(a == authored_);
    // A new stamp may still come with the same values (a pose set to itself), which the chain
    // tells apart.
    const std::uint64_t stamp = object->PoseStamp();
    const bool moved = fresh || deep_ || (stamp != poseStamp_ && ChainChanged());
    poseStamp_ = stamp;
    if (!authoredChanged && !moved) return result;

    if (moved) CaptureChain();
    authored_ = a;
    if (kind == ShapeKind::Mover) collider->center = a.center;  // readers of the base see it

    // World matrix exactly as the object computes it, from the captured links.
    glm::mat4 world(1.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    glm::vec3 scale(1.0f);
    glm::vec3 origin(0.0f);
    if (deep_) {
        world = object->LocalToWorld();
        rotation = object->Rotation();
        scale = object->LossyScale();
        origin = glm::vec3(world * glm::vec4(a.center, 1.0f));
    } else if (links_ == 1) {
        // An object of its own (every walker): the product below with its multiplications by
        // 0 and 1 left out, which are exact, so the figures are the same.
        const Link& l = chain_[0];
        const glm::mat3 turn = glm::mat3_cast(l.rotation);
        const glm::vec3 x = turn[0] * l.scale.x;
        const glm::vec3 y = turn[1] * l.scale.y;
        const glm::vec3 z = turn[2] * l.scale.z;
        rotation = l.rotation;
        scale = l.scale;
        // Summed in the pairs glm's matrix-vector product sums in.
        origin = (x * a.center.x + y * a.center.y) + (z * a.center.z + l.position);
    } else {
        for (int i = links_ - 1; i >= 0; --i) {
            const Link& l = chain_[i];
            world = world * glm::translate(glm::mat4(1.0f), l.position) *
                    glm::mat4_cast(l.rotation) * glm::scale(glm::mat4(1.0f), l.scale);
            rotation = rotation * l.rotation;
            scale = scale * l.scale;
        }
        origin = glm::vec3(world * glm::vec4(a.center, 1.0f));
    }

    const glm::vec3 s = glm::abs(scale);
    ScaledShape next;
    next.kind = kind;
    switch (kind) {
        case ShapeKind::Box:
            next.halfExtents = glm::abs(a.size) * 0.5f * s;
            break;
        case ShapeKind::Sphere:
            next.radius = std::abs(a.radius) * std::max({s.x, s.y, s.z});
            break;
        case ShapeKind::Capsule:
        case ShapeKind::Mover:
            next.radius = std::abs(a.radius) * std::max(s.x, s.z);
            next.height = std::abs(a.height) * s.y;
            break;
    }
    if (!shape || !(next == scaled)) {
        result.reshaped = shape != nullptr;
        scaled = next;
        shape = MakeShape(scaled);
        body.setCollisionShape(shape.get());
    }
    if (a.isTrigger != isTrigger) {
        isTrigger = a.isTrigger;
        ApplyFlags();
        result.regrouped = true;
    }

    btTransform t;
    t.setOrigin(ToBt(origin));
    // A mover's capsule stays upright whatever its object's rotation.
    t.setRotation(kind == ShapeKind::Mover ? btQuaternion::getIdentity() : ToBt(rotation));
    body.setWorldTransform(t);
    ++placements;
    result.moved = true;
    return result;
}

bool ColliderRecord::SurelyBeyond(glm::vec3 point, float reach) const {
    if (kind != ShapeKind::Mover || links_ != 1 || deep_ || object->Parent() != nullptr)
        return false;
    const Link& l = chain_[0];
    if (object->LocalScale() != l.scale || !AuthoredAsBefore()) return false;
    // The capsule is the one last synced (it stays upright however the object turns), offset
    // from the object's origin by at most its scaled centre; the slack covers Bullet's contact
    // threshold and rounding many times over.
    constexpr float kSlack = 0.1f;
    const glm::vec3 s = glm::abs(l.scale);
    const float offset = glm::length(authored_.center) * std::max({s.x, s.y, s.z});
    const float extent = 0.5f * scaled.height + scaled.radius;
    const glm::vec3 d = object->LocalPosition() - point;
    const float beyond = reach + offset + extent + kSlack;
    return glm::dot(d, d) > beyond * beyond;
}

void ColliderRecord::PlaceMover(glm::vec3 centerWorld) {
    btTransform t = body.getWorldTransform();
    t.setOrigin(ToBt(centerWorld));
    body.setWorldTransform(t);
    ++placements;
}

glm::vec3 ColliderRecord::CenterWorld() const {
    return ToGlm(body.getWorldTransform().getOrigin());
}

void ColliderRecord::SetOnBody(bool value) {
    onBody = value;
    ApplyFlags();
}

void ColliderRecord::SetOnMover(bool value) {
    onMover = value;
    ApplyFlags();
}

void ColliderRecord::ApplyFlags() {
    int flags = MovesItself() ? btCollisionObject::CF_KINEMATIC_OBJECT
                              : btCollisionObject::CF_STATIC_OBJECT;
    // Only rigid bodies get contact response, and only from resting solids.
    if (isTrigger || MovesItself()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);
    // Resting colliders sleep so the broadphase skips their bounds until they move; a pair is
    // tested while one side is awake, and movers always are.
    body.forceActivationState(MovesItself() ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
}

int ColliderRecord::Group() const {
    int g = isTrigger ? group::kTrigger : 0;
    if (kind == ShapeKind::Mover || onMover)
        g |= group::kMover;
    else if (onBody)
        g |= group::kBodyPart;
    else if (!isTrigger)
        g |= group::kSolid;
    return g;
}

int ColliderRecord::Mask() const {
    int m = 0;
    if (isTrigger) m |= group::kMover | group::kBodyPart;
    if (MovesItself()) m |= group::kTrigger;
    if (!isTrigger && !MovesItself()) m |= group::kBody;
    return m;
}

}  // namespace cs
