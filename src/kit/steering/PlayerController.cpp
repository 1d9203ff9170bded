/*
 * Reads two input axes every frame and applies them as torque to the rigid body beside it.
 */
#include "kit/steering/PlayerController.hpp"

#include "platform/input/Input.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& PlayerController::StaticType() {
    static const ComponentType type = DescribeComponent<PlayerController>(
        "PlayerController", {Field<&PlayerController::Speed>("Speed")});
    return type;
}

void PlayerController::OnFrame() {
    const Input& input = GetWorld().Service<Input>();
    const float dt = GetWorld().GetTime().deltaTime;
    // Looked up each frame; without a body nothing happens. A full axis with Speed 100 and a 0.02
    // second frame gives a torque of 2.
    if (auto* body = Object().Get<RigidBody>())
        body->AddTorque(
            {input.Axis("Horizontal") * Speed * dt, 0.0f, input.Axis("Vertical") * Speed * dt});
}

}  // namespace cs
