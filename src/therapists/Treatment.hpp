#pragma once
#include "platform/routine/Routine.hpp"
#include "therapists/BookStack.hpp"

namespace cs {

class Component;
class GameObject;
class Animator;
class CharacterMover;
class NavAgent;
class TextLabel;
class CouchDisplay;
class SicknessObject;

/// What the treatment needs from the therapist that runs it. Each therapist component builds
/// one over its own fields; the references stay valid because the routine belongs to that
/// component and ends with it.
struct TreatmentSeat {
    Component& owner;
    bool& canSit;
    bool& isHolding;
    float& state;
    float& currentState;
    const float& talkingDuration;
    const float& delay;
    BookStack stack;  // the therapist's carried books
    Animator* anmtr = nullptr;
    CharacterMover* mover = nullptr;

    // The player only: steering to stop, a balloon to talk in.
    bool* isStopping = nullptr;
    GameObject* balloon = nullptr;
    TextLabel* dialogText = nullptr;
    bool randomDialog = false;

    // Assistants only: the agent to park, the busy flag to clear after the cool-down.
    NavAgent* agent = nullptr;
    bool* isBusy = nullptr;
};

/// One treatment: checks, the jump onto the seat, reading and talking, the jump back, the
/// patient's GetUp, and the cool-down. It only ever treats the patient lying on `couch` now.
Routine SitAndTalkWithPatient(TreatmentSeat seat, CouchDisplay& couch);

}  // namespace cs
