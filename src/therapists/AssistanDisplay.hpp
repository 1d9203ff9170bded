#pragma once
#include <vector>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "therapists/BookCarrier.hpp"
#include "therapists/BookStack.hpp"

namespace cs {

class SicknessObject;
class CouchDisplay;
class NavAgent;
class Animator;
class CharacterMover;

/// An assistant therapist: hired at the upgrade station, it answers patients' calls, fetches
/// books at the nearest shelf of the sickness and treats the patient on its own.
class AssistanDisplay : public Component, public BookCarrier {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    std::vector<GameObject*> pickedUpBooks;
    std::vector<GameObject*> bookPositions;
    GameObject* bookOndHandPosition = nullptr;
    int pickupLimit = 0;
    CouchDisplay* lastCouchDisplay = nullptr;
    const SicknessObject* lastSicknesObject = nullptr;
    NavAgent* agent = nullptr;
    bool isBusy = false;
    Animator* anmtr = nullptr;
    CharacterMover* _characterController = nullptr;
    float decrease = 0.0f;
    float increase = 0.0f;
    float state = 0.0f;
    float currentState = 0.0f;
    float talkingDuration = 0.0f;
    float delay = 0.0f;
    bool canSit = true;
    bool isHolding = false;
    GameObject* leftHandTarget = nullptr;
    GameObject* rightHandTarget = nullptr;

    void GoTo(CouchDisplay& couch, const SicknessObject* sickness);
    void Walk(GameObject& target);
    void CheckMovement();
    void SmoothAnimaitonChange();
    // Carried book stack, shared with the player; AddBook adds the walk to the couch.
    void AddBook(const SicknessObject* sickness) override;
    Routine ShakeBook(GameObject& book);
    bool UseBookAndReOrder(const SicknessObject* sickness);
    Routine ReadBook(GameObject& book);
    BookStack Stack();

    Routine SitAndTalkWithPatient(CouchDisplay& couch);

    void OnActivate() override;
    void OnFrame() override;
    void OnIkPass() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace cs
