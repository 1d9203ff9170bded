/*
 * Converts a pointer drag into a bounded sideways move, keeping the press point between frames.
 */
#include "kit/steering/SideSlide.hpp"

#include <algorithm>

#include "platform/input/Input.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/services/GameSession.hpp"

namespace cs {

void SideSlide::Frame(GameObject& o, const Input& input, float sensitivity, bool followFinger) {
    if (!GameSession::current || !GameSession::current->IsGameRunning()) return;
    if (input.PointerDown()) firstMousePosition = input.PointerDownPosition();
    if (!input.PointerHeld()) return;
    lastMousePosition = input.PointerPosition();
    deltaMousePosition = lastMousePosition - firstMousePosition;
    movementVector = sensitivity * deltaMousePosition;
    glm::vec3 p = o.Position();
    p.x = std::clamp(p.x + movementVector.x, -kCorridor, kCorridor);
    o.SetPosition(p);
    // With sensitivity 0.01, a finger moved 100 pixels and then held shifts the object by 1 once
    // when this runs, but by 1 every frame when it doesn't.
    if (followFinger) firstMousePosition = lastMousePosition;
}

}  // namespace cs
