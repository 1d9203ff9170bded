#pragma once
#include <btBulletCollisionCommon.h>
#include <glm/vec3.hpp>

namespace cs {

class ColliderRecord;
class GameObject;

/// Kinematic capsule motion against solid colliders and rigid bodies: push out of overlaps,
/// step up, slide along what blocks the way, then settle down onto the ground or fall.
/// Triggers, other movers and the mover's own object (and its children) are passed through.
class CharacterSweep {
public:
    CharacterSweep(btCollisionWorld& world, ColliderRecord& mover);

    struct Result {
        glm::vec3 center{0.0f};
        bool grounded = false;
    };
    /// `center`: capsule centre, world units. `horizontal`: this frame's displacement (y
    /// ignored). `fall`: how far gravity pulls this frame. Steps up ledges of `stepOffset`;
    /// `wasGrounded` lets it follow the ground down as far.
    Result Move(glm::vec3 center, glm::vec3 horizontal, float fall, float stepOffset,
                bool wasGrounded);

private:
    struct Hit {
        bool hit = false;
        float fraction = 1.0f;
        glm::vec3 normal{0.0f};
        glm::vec3 point{0.0f};
    };
    struct Attempt {
        Result result;
        bool tooHigh = false;  // the step up landed on something higher than a step
    };
    Attempt Try(glm::vec3 center, glm::vec3 flat, float fall, float stepOffset, bool wasGrounded,
                bool stepUp) const;
    Hit Sweep(glm::vec3 from, glm::vec3 to) const;
    /// Moves by `motion` up to the first obstacle, keeping a skin's gap; returns the distance.
    float Advance(glm::vec3& center, glm::vec3 motion) const;
    glm::vec3 Recover(glm::vec3 center);
    bool IsOwn(const btCollisionObject& o) const;

    btCollisionWorld& world_;
    ColliderRecord& mover_;
};

}  // namespace cs
