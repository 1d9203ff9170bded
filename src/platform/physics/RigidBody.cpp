/*
 * Ties a rigid body component to the physics world. Activation and deactivation add it to and
 * remove it from the world's implementation, and do nothing if the world has no physics service.
 * Torque and angular velocity go through the untyped body_ pointer, read as a BodyRecord, and both
 * accept a null one.
 */
#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& RigidBody::StaticType() {
    static const ComponentType type = DescribeComponent<RigidBody>(
        "RigidBody", {Field<&RigidBody::mass>("mass"), Field<&RigidBody::useGravity>("useGravity"),
                      Field<&RigidBody::isKinematic>("isKinematic"),
                      Field<&RigidBody::angularDrag>("angularDrag")});
    return type;
}

void RigidBody::AddTorque(glm::vec3 torque) {
    // Torque is only summed in the record, so several calls add up.
    if (body_) static_cast<BodyRecord*>(body_)->torque += torque;
}

glm::vec3 RigidBody::AngularVelocity() const {
    const auto* b = static_cast<const BodyRecord*>(body_);
    return b && b->body ? ToGlm(b->body->getAngularVelocity()) : glm::vec3(0.0f);
}

void RigidBody::OnActivate() {
    if (PhysicsWorld* physics = GetWorld().TryService<PhysicsWorld>())
        physics->impl_->AddBody(*this);
}

void RigidBody::OnDeactivate() {
    if (PhysicsWorld* physics = GetWorld().TryService<PhysicsWorld>())
        physics->impl_->RemoveBody(*this);
}

}  // namespace cs
