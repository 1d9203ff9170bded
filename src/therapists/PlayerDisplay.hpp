#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/Ref.hpp"
#include "therapists/Therapist.hpp"

namespace cs {

class Image;
class TextLabel;

/// The player therapist: one-finger steering relative to the camera's heading, the volumes it
/// walks into (couches, money pickups, cash desks), and the balloon it talks in while treating.
class PlayerDisplay : public Therapist {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    // Own fields; the shared ones are Therapist's. The field table keeps the authored order.
    float walkSpeed = 0.0f;         // metres per second, from the speed track on activation
    float RootMotionAmount = 0.0f;  // the walk blend's walking value
    float sensivity = 0.01f;
    glm::vec2 firstMousePosition{0.0f};  // the press point, screen pixels
    glm::vec2 lastMousePosition{0.0f};
    glm::vec2 deltaMousePosition{0.0f};  // unit steering direction on the screen, or zero
    bool isStopping = false;
    Ref<Image> bookPickupImage;
    Ref<GameObject> BallonEntity;
    Ref<TextLabel> dialogText;
    bool RandomDialog = false;

    // --- Steering and walk blend -------------------------------------------------------------
    void SmoothAnimaitonChange();
    /// Freezes the therapist in the idle pose until Move or ResetInput.
    void Stop();
    /// Resumes steering relative to the press point stored before the stop.
    void Move();
    /// Resumes steering from a fresh press point at the pointer's current position.
    void ResetInput();
    float WalkTarget() const { return state; }
    float WalkBlend() const { return currentState; }

    /// Stops and turns to face the first cash desk; Move or ResetInput resumes.
    void TalkAndTakeMoney();

    void OnActivate() override;
    void OnTriggerEnter(Collider& other) override;
    /// Standing in a couch's volume treats its patient as soon as that becomes possible.
    void OnTriggerStay(Collider& other) override;

protected:
    std::optional<float> Steer() override;
    void OnTreatment(TreatmentStage stage, PatientDisplay* patient) override;

private:
    RoutineHandle shopRun_;  // the payment run started by entering a cash desk's volume
    // Steering needs a press this therapist saw; a press made while it was stopped for a
    // treatment never reached FingerDown, so the old press point must not steer.
    bool pressed_ = false;
    void ResetSteering();
    /// A step from `from` to `to` stays on the walkable floor or comes back towards it.
    bool KeepsToTheFloor(glm::vec3 from, glm::vec3 to) const;
    void FingerDown();
    void FingerDrag();
    void FingerUp();
};

}  // namespace cs
