#pragma once
#include "platform/anim/StateHook.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class AnimationSystem;

/// Hook on the states actions may start from: entering one opens the gate of its
/// AnimationSystem and picks fresh attack, jump and slide variants; leaving it closes the gate.
/// Without an AnimationSystem bound it does nothing.
class TriggerCleaner : public StateHook {
public:
    static const StateHookType& StaticType();
    const StateHookType& Type() const override { return StaticType(); }

    // The game's own name for it, kept as written; bound by that system before its first frame.
    Ref<AnimationSystem> _AnimationSystem;  // NOLINT(bugprone-reserved-identifier)

    void OnStateEnter(Animator& animator) override;
    void OnStateExit(Animator& animator) override;
};

}  // namespace cs
