/*
 * Describes the collider component types by their fields and ties a collider's active life to its
 * record in the physics world. Activation adds the record and deactivation takes it out, both
 * through the physics service of the object's world; where that service is absent, neither does
 * anything.
 */
#include "platform/physics/Collider.hpp"

#include "platform/physics/PhysicsWorldImpl.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& Collider::StaticType() {
    // Built on the first call and kept, so callers share one description. `center` is left out
    // though the base declares it: each shape below lists it itself.
    static const ComponentType type =
        DescribeComponent<Collider>("Collider", {Field<&Collider::isTrigger>("isTrigger")});
    return type;
}

const std::string& Collider::Tag() const {
    return Object().Tag();
}

GameObject* Collider::ParentObject() const {
    return Object().Parent();
}

// Add ignores a collider that already has a record, so a repeated call makes no second one.
void Collider::OnActivate() {
    if (PhysicsWorld* physics = GetWorld().TryService<PhysicsWorld>()) physics->impl_->Add(*this);
}

// Remove takes the collider out of collision at once but only queues its record; the leaves of its
// pairs go out in a later delivery, not within this call.
void Collider::OnDeactivate() {
    if (PhysicsWorld* physics = GetWorld().TryService<PhysicsWorld>())
        physics->impl_->Remove(*this);
}

const ComponentType& BoxCollider::StaticType() {
    static const ComponentType type = DescribeComponent<BoxCollider>(
        "BoxCollider", {Field<&BoxCollider::center>("center"), Field<&BoxCollider::size>("size")},
        {}, &Collider::StaticType());
    return type;
}

const ComponentType& SphereCollider::StaticType() {
    static const ComponentType type = DescribeComponent<SphereCollider>(
        "SphereCollider",
        {Field<&SphereCollider::center>("center"), Field<&SphereCollider::radius>("radius")}, {},
        &Collider::StaticType());
    return type;
}

const ComponentType& CapsuleCollider::StaticType() {
    // Height counts the caps: at unit scale the defaults leave a straight part of 2 - 2 * 0.5 = 1,
    // and a height under twice the radius yields a sphere.
    static const ComponentType type = DescribeComponent<CapsuleCollider>(
        "CapsuleCollider",
        {Field<&CapsuleCollider::center>("center"), Field<&CapsuleCollider::radius>("radius"),
         Field<&CapsuleCollider::height>("height")},
        {}, &Collider::StaticType());
    return type;
}

}  // namespace cs
