/*
 * Works out the walk blend and writes the hand pose to the Animator. Neither function keeps state:
 * BlendStep returns the new value for the caller to store and pass back next time, and HandPass
 * sets its weights anew on each call. The blend depends on being called repeatedly, since one call
 * covers only part of the gap.
 */
#include "therapists/TherapistAnimation.hpp"

#include "platform/anim/Animator.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {

// With current 0, target and walkValue 1, dt 0.02 and increase 5, the first step adds 1 × 0.02 × 5
// and gives 0.1, the second gives 0.19.
float TherapistAnimation::BlendStep(float current, float target, float walkValue, float dt,
                                    float increase, float decrease) {
    // Exact comparisons on purpose: the snaps land on walkValue and 0 exactly, which ends the
    // approach for good.
    if (target > current && current != walkValue) {
        const float gap = target - current;
        current += gap * dt * increase;
        if (gap < 0.01f) current = walkValue;
    } else if (current != 0.0f && target < current) {
        const float gap = current - target;
        current -= gap * dt * decrease;
        if (gap < 0.01f) current = 0.0f;
    }
    return current;
}

void TherapistAnimation::HandPass(Animator& animator, bool isHolding,
                                  const GameObject* leftHandTarget,
                                  const GameObject* rightHandTarget) {
    // One missing target frees both hands, so neither pointer is null below.
    if (!isHolding || !leftHandTarget || !rightHandTarget) {
        for (AvatarIKGoal goal : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand}) {
            animator.SetIKPositionWeight(goal, 0.0f);
            animator.SetIKRotationWeight(goal, 0.0f);
        }
        return;
    }
    animator.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
    animator.SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
    animator.SetIKPosition(AvatarIKGoal::LeftHand, leftHandTarget->Position());
    animator.SetIKPosition(AvatarIKGoal::RightHand, rightHandTarget->Position());
    animator.SetIKRotationWeight(AvatarIKGoal::LeftHand, 1.0f);
    animator.SetIKRotationWeight(AvatarIKGoal::RightHand, 1.0f);
    animator.SetIKRotation(AvatarIKGoal::LeftHand, leftHandTarget->Rotation());
    animator.SetIKRotation(AvatarIKGoal::RightHand, rightHandTarget->Rotation());
}

}  // namespace cs
