/*
 * Reads the current game session in each late frame to set the progress bar, and again on trigger
 * contact to end the level. The contact path puts the character into idle, completes the level and
 * then destroys this object, in that order. Neither path does anything without a session.
 */
#include "kit/runner/FinishPlatform.hpp"

#include <algorithm>

#include "kit/runner/AnimatorDisplay.hpp"
#include "kit/steering/Joystick.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/GameSession.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

const ComponentType& FinishPlatform::StaticType() {
    static const ComponentType type = DescribeComponent<FinishPlatform>("FinishPlatform", {});
    return type;
}

void FinishPlatform::OnLateFrame() {
    GameSession* session = GameSession::current;
    if (!session) return;
    Image* bar = session->LevelProgressImage();
    const GameObject* player = session->LevelPlayer();
    const float finishZ = Object().Position().z;
    // The track runs from z = 0 towards a finish ahead of it; a fill holds 0..1.
    if (!bar || !player || finishZ <= 0.0f) return;
    // With the finish at z = 50, a player at 20 gives 0.4; one behind the start gives 0 and one
    // past the finish gives 1.
    bar->fillAmount = std::clamp(player->Position().z / finishZ, 0.0f, 1.0f);
}

void FinishPlatform::OnTriggerEnter(Collider& other) {
    if (!other.Object().CompareTag("Player")) return;
    GameSession* session = GameSession::current;
    if (!session) return;
    if (GameObject* player = session->Player())
        if (auto* joystick = player->Get<Joystick>(); joystick && joystick->_animatorDisplay)
            joystick->_animatorDisplay->ForwardMovement(0.0f);
    session->LevelComplete();
    GetWorld().Destroy(Object());
}

}  // namespace cs
