#include "platform/physics/PlainOverlap.hpp"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

namespace cs {

namespace {

// Closer to touching than this, either way, is left to Bullet: its own answer there carries
// its iterations' tolerance, and the two must never disagree.
constexpr btScalar kSure = 0.005f;
// Two coordinates this close count as one: the capsule runs along that axis.
constexpr btScalar kAligned = 1e-5f;

struct Capsule {
    btVector3 top, bottom;  // the ends of its core segment
    btScalar radius;
};

bool CapsuleOf(const btCollisionObject& o, Capsule& out) {
    const btCollisionShape* shape = o.getCollisionShape();
    if (!shape || shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return false;
    const auto* c = static_cast<const btCapsuleShape*>(shape);
    btVector3 half(0, 0, 0);
    half[c->getUpAxis()] = c->getHalfHeight();
    const btTransform& t = o.getWorldTransform();
    out = {t(half), t(-half), c->getRadius()};
    return true;
}

// Distance between intervals [lo0, hi0] and [lo1, hi1]; 0 where they overlap.
btScalar Gap(btScalar lo0, btScalar hi0, btScalar lo1, btScalar hi1) {
    return std::max(btScalar(0), std::max(lo0 - hi1, lo1 - hi0));
}

// The axis (0-2) the segment p-q runs along, the other two coordinates equal; -1 if none.
int AxisOf(const btVector3& p, const btVector3& q) {
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(p[i] - q[i]) <= kAligned) continue;
        if (axis >= 0) return -1;
        axis = i;
    }
    return axis < 0 ? 1 : axis;  // a point: any axis will do
}

PlainAnswer Judge(btScalar distance, btScalar reach) {
    if (distance > reach + kSure) return PlainAnswer::Apart;
    if (distance < reach - kSure) return PlainAnswer::Overlapping;
    return PlainAnswer::Unsure;
}

PlainAnswer CapsuleBox(const Capsule& c, const btCollisionObject& box) {
    // Bullet's box is its core rounded by its margin, edges and corners alike.
    const auto* shape = static_cast<const btBoxShape*>(box.getCollisionShape());
    const btVector3 half = shape->getHalfExtentsWithoutMargin();
    const btTransform& t = box.getWorldTransform();
    const btVector3 p = t.invXform(c.top), q = t.invXform(c.bottom);
    const int axis = AxisOf(p, q);
    if (axis < 0) return PlainAnswer::Unsure;
    // Along its axis the segment spans an interval; across, it is one point.
    btScalar sum = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar d = i == axis
                               ? Gap(std::min(p[i], q[i]), std::max(p[i], q[i]), -half[i], half[i])
                               : std::max(btScalar(0), std::abs(p[i]) - half[i]);
        sum += d * d;
    }
    return Judge(std::sqrt(sum), c.radius + shape->getMargin());
}

PlainAnswer CapsuleCapsule(const Capsule& a, const Capsule& b) {
    const int axis = AxisOf(a.top, a.bottom);
    if (axis < 0 || AxisOf(b.top, b.bottom) != axis) return PlainAnswer::Unsure;
    const int across = axis == 1 ? 0 : 1;
    const int other = 3 - axis - across;
    const btScalar dx = a.top[across] - b.top[across], dz = a.top[other] - b.top[other];
    const btScalar along =
        Gap(std::min(a.top[axis], a.bottom[axis]), std::max(a.top[axis], a.bottom[axis]),
            std::min(b.top[axis], b.bottom[axis]), std::max(b.top[axis], b.bottom[axis]));
    return Judge(std::sqrt(dx * dx + dz * dz + along * along), a.radius + b.radius);
}

}  // namespace

PlainAnswer PlainOverlap(const btCollisionObject& a, const btCollisionObject& b) {
    Capsule ca, cb;
    const bool capsuleA = CapsuleOf(a, ca), capsuleB = CapsuleOf(b, cb);
    if (capsuleA && capsuleB) return CapsuleCapsule(ca, cb);
    const btCollisionShape* sa = a.getCollisionShape();
    const btCollisionShape* sb = b.getCollisionShape();
    if (capsuleA && sb && sb->getShapeType() == BOX_SHAPE_PROXYTYPE) return CapsuleBox(ca, b);
    if (capsuleB && sa && sa->getShapeType() == BOX_SHAPE_PROXYTYPE) return CapsuleBox(cb, a);
    return PlainAnswer::Unsure;
}

}  // namespace cs
