#pragma once
#include <glm/vec3.hpp>

#include "platform/scene/Component.hpp"

namespace cs {

class PhysicsWorld;

/// Base of the box, sphere and capsule colliders. Solid or trigger; a trigger reports enter and
/// leave to the components of both objects when a moving body (character mover or rigid body)
/// overlaps it. Disabling the collider or deactivating its object ends its pairs with a leave.
class Collider : public Component {
public:
    static const ComponentType& StaticType();

    Collider() = default;
    /// A copy (Instantiate) has its own place in the physics world, never the original's.
    Collider(const Collider& other)
        : Component(other), isTrigger(other.isTrigger), center(other.center) {}

    bool isTrigger = false;
    glm::vec3 center{0.0f};  // local offset of the shape

    /// Tag of the collider's object (the tag the game compares).
    const std::string& Tag() const;
    /// Parent of the collider's object, or null.
    GameObject* ParentObject() const;

    void OnActivate() override;
    void OnDeactivate() override;

protected:
    friend class PhysicsWorld;
    void* body_ = nullptr;  // the physics world's record
};

class BoxCollider : public Collider {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    glm::vec3 size{1.0f};  // full extents, metres, before the object's scale
};

class SphereCollider : public Collider {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    float radius = 0.5f;
};

/// Upright capsule (along local y).
class CapsuleCollider : public Collider {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    float radius = 0.5f;
    float height = 2.0f;  // total, caps included
};

}  // namespace cs
