#pragma once

namespace cs {

class Animator;
class GameObject;

/// The walk blend and the hand pose that the player and the assistant therapists share.
class TherapistAnimation {
public:
    /// One step of the walk blend: `current` moves towards `target` by the fraction
    /// dt × rate of the gap, snapping to `walkValue` (rising) or 0 (falling) once the gap
    /// before the step is below 0.01. Rates per second, dt in seconds.
    static float BlendStep(float current, float target, float walkValue, float dt, float increase,
                           float decrease);

    /// The IK pass: both hands on their targets while holding the stack, free otherwise.
    static void HandPass(Animator& animator, bool isHolding, const GameObject* leftHandTarget,
                         const GameObject* rightHandTarget);
};

}  // namespace cs
