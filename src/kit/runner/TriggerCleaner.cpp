/*
 * Opens the action gate when its animator state is entered and closes it on exit, through the
 * AnimationSystem that binds itself to the hook in OnFirstFrame. An unbound hook does nothing.
 */
#include "kit/runner/TriggerCleaner.hpp"

#include "kit/runner/AnimationSystem.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Random.hpp"

namespace cs {

const StateHookType& TriggerCleaner::StaticType() {
    static const StateHookType type = DescribeStateHook<TriggerCleaner>("TriggerCleaner");
    return type;
}

void TriggerCleaner::OnStateEnter(Animator& animator) {
    if (!_AnimationSystem) return;
    _AnimationSystem->canDoAction = true;
    Animator* controller = _AnimationSystem->Controller();
    if (!controller) return;
    // Drawn on entry, so the variant of each action is already set when a key press fires its
    // trigger.
    Random& random = animator.GetWorld().Service<Random>();
    controller->SetFloat("AttackFloat", random.Value());
    controller->SetFloat("JumpFloat", random.Value());
    controller->SetFloat("SlideFloat", random.Value());
}

void TriggerCleaner::OnStateExit(Animator& /*animator*/) {
    if (_AnimationSystem) _AnimationSystem->canDoAction = false;
}

}  // namespace cs
