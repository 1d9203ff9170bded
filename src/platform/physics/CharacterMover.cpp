#include "platform/physics/CharacterMover.hpp"

#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& CharacterMover::StaticType() {
    // The mover has its own centre (a capsule standing on the object's origin by default); the
    // run-time state is listed too, so a state dump shows it.
    static const ComponentType type = DescribeComponent<CharacterMover>(
        "CharacterMover",
        {Field<&CharacterMover::radius>("radius"), Field<&CharacterMover::height>("height"),
         Field<&CharacterMover::center>("center"), Field<&CharacterMover::stepOffset>("stepOffset"),
         Field<&CharacterMover::velocity_>("velocity"),
         Field<&CharacterMover::fallSpeed_>("fallSpeed"),
         Field<&CharacterMover::grounded_>("isGrounded")},
        {}, &Collider::StaticType());
    return type;
}

void CharacterMover::SimpleMove(glm::vec3 velocity) {
    if (!body_) return;  // disabled or inactive: it does not move
    if (PhysicsWorld* physics = GetWorld().TryService<PhysicsWorld>())
        physics->impl_->Move(*this, velocity);
}

void CharacterMover::OnActivate() {
    velocity_ = glm::vec3(0.0f);
    fallSpeed_ = 0.0f;
    Collider::OnActivate();
}

void CharacterMover::OnDeactivate() {
    velocity_ = glm::vec3(0.0f);
    Collider::OnDeactivate();
}

}  // namespace cs
