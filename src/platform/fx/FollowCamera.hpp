#pragma once
#include <glm/vec3.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Id.hpp"

namespace cs {

/// The main camera's parent: follows `target` at `moveSpeed` (a smoothed approach). Each late
/// frame it closes the fraction min(1, moveSpeed × dt) of the gap to target + offset.
class FollowCamera : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    GameObject* target = nullptr;
    float moveSpeed = 6.0f;  // per second
    glm::vec3 offset{0.0f};  // world space, added to the target's position

    void SetTarget(GameObject* t) { target = t; }
    void SetMoveSpeed(float s) { moveSpeed = s; }
    void OnLateFrame() override;

private:
    // The target is checked by id every frame, so a destroyed one is dropped, never read.
    GameObject* seen_ = nullptr;
    ObjectId seenId_;
};

}  // namespace cs
