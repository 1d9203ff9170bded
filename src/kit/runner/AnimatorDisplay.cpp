/*
 * Turns calls such as StartJump into a trigger plus a float on the Animator found at creation.
 * Each public call first clears the flags, then drives the controller and, where it has a flag of
 * its own, sets it. The flags are kept even when the object has no Animator, so they follow the
 * last call in either case. The named actions go through Fire; ForwardMovement sets its parameters
 * itself because its float is "yDir", not the trigger's name with a suffix.
 */
#include "kit/runner/AnimatorDisplay.hpp"

#include "platform/anim/Animator.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"

namespace cs {

const ComponentType& AnimatorDisplay::StaticType() {
    static const ComponentType type = DescribeComponent<AnimatorDisplay>(
        "AnimatorDisplay",
        {Field<&AnimatorDisplay::isIdle>("isIdle"), Field<&AnimatorDisplay::isWalk>("isWalk"),
         Field<&AnimatorDisplay::isRun>("isRun"), Field<&AnimatorDisplay::isJump>("isJump"),
         Field<&AnimatorDisplay::isAttack>("isAttack"), Field<&AnimatorDisplay::isSlide>("isSlide"),
         Field<&AnimatorDisplay::isDodge>("isDodge"), Field<&AnimatorDisplay::isBlock>("isBlock"),
         Field<&AnimatorDisplay::isFly>("isFly")});
    return type;
}

void AnimatorDisplay::OnCreate() {
    animator_ = Object().Get<Animator>();
}

void AnimatorDisplay::AllStateBoolFalse() {
    isIdle = isWalk = isRun = isJump = isAttack = isSlide = isDodge = isBlock = isFly = false;
}

// Both parameter names come from `name`: "Jump" with 2 fires the trigger "Jump" and sets
// "JumpFloat" to 2. Without an Animator nothing is sent.
void AnimatorDisplay::Fire(std::string_view name, float blendValue) {
    if (!animator_) return;
    animator_->SetTrigger(name);
    animator_->SetFloat(std::string(name) + "Float", blendValue);
}

void AnimatorDisplay::ForwardMovement(float speed) {
    AllStateBoolFalse();
    if (animator_) {
        // Fired at zero too: the controller tells idle from motion by "yDir".
        animator_->SetTrigger("Run");
        animator_->SetFloat("yDir", speed);
    }
    // The comparisons are exact: 0 is idle, and 1.99 is still a walk.
    if (speed == 0.0f)
        isIdle = true;
    else if (speed < 2.0f)
        isWalk = true;
    else if (speed == 2.0f)
        isRun = true;
}

void AnimatorDisplay::StartJump(float i) {
    AllStateBoolFalse();
    isJump = true;
    Fire("Jump", i);
}

void AnimatorDisplay::StartAttack(float i) {
    AllStateBoolFalse();
    isAttack = true;
    Fire("Attack", i);
}

void AnimatorDisplay::StartSlide(float i) {
    AllStateBoolFalse();
    isSlide = true;
    Fire("Slide", i);
}

void AnimatorDisplay::StartDodge(float i) {
    AllStateBoolFalse();
    isDodge = true;
    Log::Info(std::to_string(i));
    Fire("Dodge", i);
}

void AnimatorDisplay::StartBlock(float i) {
    AllStateBoolFalse();
    isBlock = true;
    Fire("Block", i);
}

void AnimatorDisplay::StartFly(float i) {
    AllStateBoolFalse();
    isFly = true;
    Fire("Fly", i);
}

void AnimatorDisplay::StartState(std::string_view name, float blendValue) {
    AllStateBoolFalse();
    Fire(name, blendValue);
}

}  // namespace cs
