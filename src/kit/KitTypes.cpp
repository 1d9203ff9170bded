#include "kit/KitTypes.hpp"

#include "kit/runner/AnimationSystem.hpp"
#include "kit/runner/AnimatorDisplay.hpp"
#include "kit/runner/EnemyDisplay.hpp"
#include "kit/runner/FinishPlatform.hpp"
#include "kit/runner/FinishSystem.hpp"
#include "kit/runner/ObstacleDisplay.hpp"
#include "kit/runner/RunnerLobby.hpp"
#include "kit/runner/RunnerRace.hpp"
#include "kit/runner/RunnerSetupManager.hpp"
#include "kit/runner/TriggerCleaner.hpp"
#include "kit/screens/AimLineManager.hpp"
#include "kit/screens/CameraDisplay.hpp"
#include "kit/screens/ConfettiManager.hpp"
#include "kit/screens/IoCanvasManager.hpp"
#include "kit/screens/Quit.hpp"
#include "kit/screens/Timer.hpp"
#include "kit/steering/Joystick.hpp"
#include "kit/steering/PlayerController.hpp"
#include "kit/steering/SplinePlayerController.hpp"
#include "kit/steering/Swerve.hpp"
#include "kit/steering/Swipe.hpp"
#include "platform/anim/StateHook.hpp"
#include "platform/scene/ComponentType.hpp"

namespace cs {

// Every type of this folder, one line each. A new component adds its line here (and nowhere
// else): types are registered by this explicit call, never by static initialisers, so a
// folder's library links like any other and a missing line shows up as an unknown type.
void RegisterKitTypes() {
    TypeRegistry::Register(RunnerLobby::StaticType());
    TypeRegistry::Register(EnemyDisplay::StaticType());
    TypeRegistry::Register(RunnerSetupManager::StaticType());
    TypeRegistry::Register(FinishSystem::StaticType());
    TypeRegistry::Register(RunnerRace::StaticType());
    TypeRegistry::Register(FinishPlatform::StaticType());
    TypeRegistry::Register(AnimatorDisplay::StaticType());
    TypeRegistry::Register(ObstacleDisplay::StaticType());
    TypeRegistry::Register(AnimationSystem::StaticType());
    TypeRegistry::Register(PlayerController::StaticType());
    TypeRegistry::Register(Swipe::StaticType());
    TypeRegistry::Register(SplinePlayerController::StaticType());
    TypeRegistry::Register(Joystick::StaticType());
    TypeRegistry::Register(Swerve::StaticType());
    TypeRegistry::Register(AimLineManager::StaticType());
    TypeRegistry::Register(Timer::StaticType());
    TypeRegistry::Register(IoCanvasManager::StaticType());
    TypeRegistry::Register(CameraDisplay::StaticType());
    TypeRegistry::Register(ConfettiManager::StaticType());
    TypeRegistry::Register(Quit::StaticType());
    // Controller files name their state hooks, so the hooks register here too.
    StateHookRegistry::Register(TriggerCleaner::StaticType());
}

}  // namespace cs
