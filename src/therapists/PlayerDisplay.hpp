#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "therapists/BookCarrier.hpp"
#include "therapists/BookStack.hpp"

namespace cs {

class Animator;
class CharacterMover;
class Image;
class TextLabel;
class SicknessObject;
class CouchDisplay;

/// The player therapist: one-finger steering relative to the camera's heading, the walk blend,
/// the hands on the carried stack, the stack itself, and the volumes it walks into (couches,
/// money pickups, cash desks).
class PlayerDisplay : public Component, public BookCarrier {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    // Fields in declaration order; authored unless the game writes them.
    float walkSpeed = 0.0f;  // metres per second, from the speed track on activation
    std::vector<GameObject*> pickedUpBooks;
    std::vector<GameObject*> bookPositions;
    int pickupLimit = 0;  // from the player-capacity track on activation
    float RootMotionAmount = 0.0f;
    float sensivity = 0.01f;
    Animator* anmtr = nullptr;
    glm::vec2 firstMousePosition{0.0f};  // the press point, screen pixels
    glm::vec2 lastMousePosition{0.0f};
    glm::vec2 deltaMousePosition{0.0f};  // unit steering direction on the screen, or zero
    CharacterMover* _characterController = nullptr;
    float decrease = 0.0f;  // per second
    float increase = 0.0f;  // per second
private:
    float state = 0.0f;         // walk blend target
    float currentState = 0.0f;  // walk blend value, written to "State"
public:
    bool isStopping = false;
    float talkingDuration = 0.0f;
    float delay = 0.0f;
    bool canSit = false;
    GameObject* bookOndHandPosition = nullptr;
    Image* bookPickupImage = nullptr;
    GameObject* BallonEntity = nullptr;
    TextLabel* dialogText = nullptr;
    bool RandomDialog = false;
    bool isHolding = false;
    GameObject* leftHandTarget = nullptr;
    GameObject* rightHandTarget = nullptr;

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

    // --- Carried book stack ------------------------------------------------------------------
    void AddBook(const SicknessObject* sickness) override;
    Routine ShakeBook(GameObject& book);
    bool UseBookAndReOrder(const SicknessObject* sickness);
    Routine ReadBook(GameObject& book);
    BookStack Stack();

    // --- Treatment -----------------------------------------------------------------------------
    Routine SitAndTalkWithPatient(CouchDisplay& couch);
    /// Stops and turns to face the first cash desk; Move or ResetInput resumes.
    void TalkAndTakeMoney();

    void OnActivate() override;
    void OnFrame() override;
    void OnIkPass() override;
    void OnTriggerEnter(Collider& other) override;

private:
    RoutineHandle shopRun_;  // the payment run started by entering a cash desk's volume
    void FingerDown();
    void FingerDrag();
    void FingerUp();
};

}  // namespace cs
