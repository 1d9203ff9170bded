#pragma once
#include <glm/vec3.hpp>

#include "platform/physics/Collider.hpp"

namespace cs {

/// The capsule character mover. SimpleMove takes a velocity in world units per second; the mover
/// applies the frame time, gravity, and slides along solid colliders. It counts as a moving body
/// for triggers (its capsule is the collider the other side sees). When nothing calls SimpleMove
/// it follows its object (moved by an agent or a tween). Disabled, it neither collides nor
/// reports triggers.
class CharacterMover : public Collider {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    float radius = 0.35f;
    float height = 1.8f;
    glm::vec3 center{0.0f, 0.9f, 0.0f};
    float stepOffset = 0.3f;

    /// Moves this frame by velocity × frame time (horizontal part), plus gravity.
    void SimpleMove(glm::vec3 velocity);
    bool IsGrounded() const { return grounded_; }
    glm::vec3 Velocity() const { return velocity_; }

    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class PhysicsWorld;
    glm::vec3 velocity_{0.0f};
    float fallSpeed_ = 0.0f;
    bool grounded_ = false;
};

/// A dynamic rigid body (for the kit): mass, and torque in continuous-force mode.
class RigidBody : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    RigidBody() = default;
    /// A copy (Instantiate) gets a body of its own when it activates.
    RigidBody(const RigidBody& other)
        : Component(other),
          mass(other.mass),
          useGravity(other.useGravity),
          isKinematic(other.isKinematic),
          angularDrag(other.angularDrag) {}

    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    float angularDrag = 0.05f;

    /// Newton-metres, applied over the next fixed step (continuous force mode).
    void AddTorque(glm::vec3 torque);
    glm::vec3 AngularVelocity() const;

    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class PhysicsWorld;
    void* body_ = nullptr;
};

}  // namespace cs
