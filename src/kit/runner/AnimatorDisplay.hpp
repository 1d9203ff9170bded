#pragma once
#include <string>
#include <string_view>

#include "platform/scene/Component.hpp"

namespace cs {

class Animator;

/// Puts an arcade character into locomotion or one of six actions by named parameters of its
/// animation controller, and remembers which it chose in the flags (at most one is true).
class AnimatorDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    bool isIdle = false;
    bool isWalk = false;
    bool isRun = false;
    bool isJump = false;
    bool isAttack = false;
    bool isSlide = false;
    bool isDodge = false;
    bool isBlock = false;
    bool isFly = false;

    /// Fires "Run" and sets "yDir" to `speed` (units of the controller's blend; 0 is idle,
    /// below 2 a walk, exactly 2 a run).
    void ForwardMovement(float speed);
    /// Each fires its trigger and sets "<Name>Float" to `i`, the variant inside the action.
    void StartJump(float i);
    void StartAttack(float i);
    void StartSlide(float i);
    void StartDodge(float i);
    void StartBlock(float i);
    void StartFly(float i);
    /// Fires the trigger `name` and sets the float `name` + "Float"; sets no flag.
    void StartState(std::string_view name, float blendValue);

    Animator* Controller() const { return animator_; }

    void OnCreate() override;

private:
    void AllStateBoolFalse();
    void Fire(std::string_view name, float blendValue);

    Animator* animator_ = nullptr;  // on this object, found on creation
};

}  // namespace cs
