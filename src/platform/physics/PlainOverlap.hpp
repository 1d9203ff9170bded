#pragma once
#include <cstdint>

class btCollisionObject;

namespace cs {

/// Whether two colliders' shapes overlap, where their shapes and poses make it plain without
/// Bullet's general narrowphase: an upright capsule (a walker) against a box lined up with the
/// capsule's axis, or against another capsule parallel to it. Within a few millimetres of
/// touching, or for any other shapes, the answer is `Unsure` and Bullet decides; elsewhere the
/// answer is the one Bullet's contact test gives, at a fraction of its cost (its penetration
/// solver alone runs thousands of instructions for a walker standing in a trigger).
enum class PlainAnswer : std::uint8_t { Apart, Overlapping, Unsure };

PlainAnswer PlainOverlap(const btCollisionObject& a, const btCollisionObject& b);

}  // namespace cs
