#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <btBulletCollisionCommon.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/routine/FramePool.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/Id.hpp"

namespace cs {

class Collider;
class GameObject;

/// Broadphase groups. Pairs form only where the filters say so: triggers meet bodies that move
/// by themselves, rigid bodies meet solids; resting colliders never pair with each other.
namespace group {
constexpr int kSolid = 1 << 6;     // non-trigger collider at rest
constexpr int kTrigger = 1 << 7;   // trigger volume
constexpr int kMover = 1 << 8;     // character mover capsule
constexpr int kBodyPart = 1 << 9;  // collider on an object with a rigid body
constexpr int kBody = 1 << 10;     // the rigid body itself (its compound shape)
}  // namespace group

/// Tags in btCollisionObject::getUserIndex, telling records from bodies.
constexpr int kRecordTag = 1;
constexpr int kBodyTag = 2;

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Mover };

/// A collider's shape after the object's scale: half extents for a box, radius and total
/// height for spheres and capsules.
struct ScaledShape {
    ShapeKind kind = ShapeKind::Box;
    glm::vec3 halfExtents{0.5f};
    float radius = 0.5f;
    float height = 1.0f;
    bool operator==(const ScaledShape&) const = default;
};

std::unique_ptr<btConvexShape> MakeShape(const ScaledShape& s);

/// The physics world's record of one active collider: its Bullet object and what it was last
/// synced from, so unchanged colliders cost a few compares per step.
class ColliderRecord {
public:
    ColliderRecord(Collider& collider, std::uint32_t serial);
    ColliderRecord(const ColliderRecord&) = delete;
    ColliderRecord& operator=(const ColliderRecord&) = delete;
    // A record per collider enabled: coins come and go all the time, so the memory is pooled.
    static void* operator new(std::size_t size) { return FramePool::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FramePool::Release(p, size); }

    /// Brings the Bullet object up to date with the collider and its object's world transform.
    /// Returns what changed.
    struct SyncResult {
        bool moved = false;
        bool reshaped = false;   // the shape was replaced: its pairs need a fresh algorithm
        bool regrouped = false;  // trigger flag flipped: the broadphase filter must change
    };
    SyncResult Sync() {
        // Most colliders rest, so this look comes first and alone, inline in the step's walk: the
        // stamp rules out a change in the pose chain at the cost of one compare.
        if (links_ != 0 && !deep_ && object->PoseStamp() == poseStamp_ && AuthoredAsBefore())
            return {};
        return Resync();
    }

    /// True when the collider surely lies more than `reach` from `point` wherever its object
    /// has gone since the last sync, without syncing it: a walker's capsule on an object of its
    /// own that only moved (not turned, rescaled, reshaped or re-parented). False when unsure.
    bool SurelyBeyond(glm::vec3 point, float reach) const;

    /// Moves the capsule of a mover to `centerWorld` (used by the mover's own sweeps).
    void PlaceMover(glm::vec3 centerWorld);
    glm::vec3 CenterWorld() const;

    void SetOnBody(bool onBody);
    /// Another collider of an object that carries a character mover moves with it.
    void SetOnMover(bool onMover);
    int Group() const;
    int Mask() const;
    /// Moves by itself (a mover, any collider beside one, or a part of a rigid body): it can
    /// set off triggers.
    bool MovesItself() const { return kind == ShapeKind::Mover || onMover || onBody; }

    Collider* collider;
    ObjectId objectId;
    const GameObject* object;
    std::uint32_t serial;
    ShapeKind kind;
    bool alive = true;
    bool onBody = false;
    bool onMover = false;
    bool isTrigger = false;
    std::size_t slot = 0;  // index in the world's live list
    // A resting trigger small enough lives in the trigger grid instead of Bullet's broadphase.
    bool inGrid = false;
    std::uint64_t gridCell = 0;
    std::size_t gridSlot = 0;  // index in its cell's list
    glm::vec3 gridLo{0.0f};    // its bounds when it was binned
    glm::vec3 gridHi{0.0f};
    btCollisionObject body;
    std::unique_ptr<btConvexShape> shape;
    ScaledShape scaled;
    // Counts the times the Bullet object was placed or given a shape: while it holds, a test
    // against it gives what it gave before.
    std::uint64_t placements = 0;
    // `placements` when the broadphase bounds were last worked out (0: not yet).
    std::uint64_t boundedAt = 0;
    // Bounds given to the broadphase wider than the collider, while they hold it (movers only).
    bool widened = false;
    btVector3 wideLo{0.0f, 0.0f, 0.0f};
    btVector3 wideHi{0.0f, 0.0f, 0.0f};
    // The overlap query that left it unsynced as out of its reach (0: none).
    std::uint64_t beyondQuery = 0;

private:
    struct Authored {
        glm::vec3 size{0.0f};
        float radius = 0.0f;
        float height = 0.0f;
        glm::vec3 center{0.0f};
        bool isTrigger = false;
        bool operator==(const Authored&) const = default;
    };
    struct Link {
        const GameObject* object = nullptr;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    static constexpr int kMaxLinks = 8;

    Authored ReadAuthored() const;
    /// What ReadAuthored would give equals what the last sync read.
    bool AuthoredAsBefore() const;
    /// Sync past its quick look.
    SyncResult Resync();
    void ApplyFlags();
    bool ChainChanged() const;
    void CaptureChain();

    Authored authored_;
    std::array<Link, kMaxLinks> chain_;
    int links_ = 0;  // 0: never captured; deeper trees than kMaxLinks recompute every step
    bool deep_ = false;
    std::uint64_t poseStamp_ = 0;  // the object's pose stamp at the last sync
    glm::vec3 worldScale_{1.0f};
};

// Inline: it runs for every resting collider every step.
inline bool ColliderRecord::AuthoredAsBefore() const {
    const Authored& a = authored_;
    if (collider->isTrigger != a.isTrigger) return false;
    switch (kind) {
        case ShapeKind::Box:
            return static_cast<const BoxCollider*>(collider)->size == a.size &&
                   collider->center == a.center;
        case ShapeKind::Sphere:
            return static_cast<const SphereCollider*>(collider)->radius == a.radius &&
                   collider->center == a.center;
        case ShapeKind::Capsule: {
            const auto* c = static_cast<const CapsuleCollider*>(collider);
            return c->radius == a.radius && c->height == a.height && c->center == a.center;
        }
        case ShapeKind::Mover: {
            const auto* m = static_cast<const CharacterMover*>(collider);
            return m->radius == a.radius && m->height == a.height && m->center == a.center;
        }
    }
    return false;
}

inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btVector3 ToBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
inline btQuaternion ToBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}

}  // namespace cs
