#pragma once
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/scene/World.hpp"

namespace cs {

class Collider;

/// Collision on Bullet: colliders, triggers and movers, stepped at each fixed step. Reachable
/// from components as GetWorld().Service<PhysicsWorld>().
class PhysicsWorld final : public WorldSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    /// Every enabled collider (triggers included) overlapping the sphere; world units.
    std::vector<Collider*> OverlapSphere(glm::vec3 center, float radius) const;
    /// The same into `out` (cleared first), reusing its storage: for queries made every frame.
    void OverlapSphere(glm::vec3 center, float radius, std::vector<Collider*>& out) const;
    glm::vec3 Gravity() const { return gravity_; }

    void OnFixedStep(float dt) override;
    void OnObjectDestroyed(GameObject& object) override;

private:
    friend class Collider;
    friend class CharacterMover;
    friend class RigidBody;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    World& world_;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
};

}  // namespace cs
