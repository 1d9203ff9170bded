/*
 * Turns a pointer drag into a facing direction and a forward animation value. A press stores the
 * origin and starts the animation, each held frame aims the object along the drag from that
 * origin, and the release sets the forward value back to 0. The position is never written here.
 */
#include "kit/steering/Joystick.hpp"

#include <glm/geometric.hpp>

#include "kit/runner/AnimatorDisplay.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/GameSession.hpp"

namespace cs {

const ComponentType& Joystick::StaticType() {
    static const ComponentType type = DescribeComponent<Joystick>(
        "Joystick", {Field<&Joystick::movementSpeed>("movementSpeed"),
                     Field<&Joystick::sensitivity>("sensitivity"),
                     Field<&Joystick::_animatorDisplay>("_animatorDisplay"),
                     Field<&Joystick::firstMousePosition>("firstMousePosition"),
                     Field<&Joystick::lastMousePosition>("lastMousePosition"),
                     Field<&Joystick::deltaMousePosition>("deltaMousePosition"),
                     Field<&Joystick::movementVector>("movementVector")});
    return type;
}

void Joystick::OnCreate() {
    _animatorDisplay = Object().Get<AnimatorDisplay>();
}

void Joystick::OnFrame() {
    if (!GameSession::current || !GameSession::current->IsGameRunning()) return;
    const Input& input = GetWorld().Service<Input>();
    if (input.PointerDown()) {
        firstMousePosition = input.PointerDownPosition();
        if (_animatorDisplay) _animatorDisplay->ForwardMovement(movementSpeed);
    }
    if (input.PointerHeld()) {
        lastMousePosition = input.PointerPosition();
        // The origin stays at the press point for the whole drag, so holding the finger still
        // keeps the same heading.
        deltaMousePosition = lastMousePosition - firstMousePosition;
        movementVector = sensitivity * deltaMousePosition;
        // Normalizing a zero vector would divide by zero and spoil the facing with NaN.
        if (movementVector != glm::vec2(0.0f)) movementVector = glm::normalize(movementVector);

        const GameObject* camera = GetWorld().MainCamera();
        // Without a main camera the drag is read along the world axes.
        const float yaw = camera ? camera->Euler().y : 0.0f;
        const float dt = GetWorld().GetTime().deltaTime;
        // Dragging up means away from the camera: screen y becomes z, then the camera's yaw turns
        // it. The step serves only as a direction for LookAt, so its length does not affect speed.
        const glm::vec3 step =
            QuatFromEuler({0.0f, yaw, 0.0f}) * glm::vec3(movementVector.x * sensitivity * dt, 0.0f,
                                                         movementVector.y * sensitivity * dt);
        // With the finger on the press point there is no direction: keep the facing.
        if (step != glm::vec3(0.0f)) Object().LookAt(Object().Position() + step);
    }
    // Handled after the press, so a tap that goes down and up within one frame ends with the
    // animation stopped.
    if (input.PointerUp() && _animatorDisplay) _animatorDisplay->ForwardMovement(0.0f);
}

}  // namespace cs
