/*
 * Moves a path follower sideways with the finger by editing its motion offset, leaving progress
 * along the path to the follower. The press point is moved up to the finger after every held
 * frame, so each frame adds just the newest movement to the offset already there.
 */
#include "kit/steering/SplinePlayerController.hpp"

#include <algorithm>

#include "platform/anim/Animator.hpp"
#include "platform/fx/PathFollower.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

namespace {
constexpr float kMaxSideways = 5.0f;  // metres either side of the path
}  // namespace

const ComponentType& SplinePlayerController::StaticType() {
    static const ComponentType type = DescribeComponent<SplinePlayerController>(
        "SplinePlayerController", {Field<&SplinePlayerController::anmtr>("anmtr"),
                                   Field<&SplinePlayerController::movementSpeed>("movementSpeed"),
                                   Field<&SplinePlayerController::sensivity>("sensivity")});
    return type;
}

void SplinePlayerController::OnFrame() {
    const Input& input = GetWorld().Service<Input>();
    if (input.PointerDown()) firstMousePosition = input.PointerDownPosition();
    if (input.PointerHeld()) {
        lastMousePosition = input.PointerPosition();
        deltaMousePosition = lastMousePosition - firstMousePosition;
        movementVector = sensivity * deltaMousePosition;
        if (auto* follower = Object().Get<PathFollower>()) {
            // The sum is clamped, not the movement: at offset 4.8, a 100 pixel move at 0.01 would
            // reach 5.8 and stops at 5. Moving back responds at once, since the excess is not
            // stored.
            const float sideways = std::clamp(movementVector.x + follower->MotionOffset().x,
                                              -kMaxSideways, kMaxSideways);
            follower->SetMotionOffset({sideways, 0.0f});
        }
        // Without this the whole drag would be added again every frame.
        firstMousePosition = lastMousePosition;
    }
    if (input.PointerUp()) lastMousePosition = input.PointerPosition();
}

}  // namespace cs
