#pragma once
#include <optional>
#include <vector>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"
#include "therapists/BookCarrier.hpp"
#include "therapists/BookStack.hpp"

namespace cs {

class Animator;
class CharacterMover;
class CouchDisplay;
class PatientDisplay;
class SicknessObject;
class RuleCheck;

/// What the player therapist and the assistants share: the carried stack, the walk blend, the
/// hand pass and the treatment. Each component lists these fields in its own field table, in its
/// own order; what differs between the two is said in the two hooks at the bottom.
class Therapist : public Component, public BookCarrier {
public:
    std::vector<Ref<GameObject>> pickedUpBooks;
    std::vector<Ref<GameObject>> bookPositions;
    Ref<GameObject> bookOndHandPosition;
    int pickupLimit = 0;
    Ref<Animator> anmtr;
    Ref<CharacterMover> _characterController;
    float decrease = 0.0f;         // per second
    float increase = 0.0f;         // per second
    float talkingDuration = 0.0f;  // seconds on the seat
    float delay = 0.0f;            // seconds of cool-down after a treatment
    bool canSit = false;
    bool isHolding = false;
    Ref<GameObject> leftHandTarget;
    Ref<GameObject> rightHandTarget;

    // --- Carried book stack ------------------------------------------------------------------
    bool AddBook(const SicknessObject* sickness) override;
    Routine ShakeBook(GameObject& book);
    bool UseBookAndReOrder(const SicknessObject* sickness);
    Routine ReadBook(GameObject& book);
    BookStack Stack();

    // --- Treatment -----------------------------------------------------------------------------
    /// Treats the patient lying on `couch` now, if a book of its sickness is carried.
    Routine SitAndTalkWithPatient(CouchDisplay& couch);
    /// A treatment could start at `couch` now: free to sit, a patient lies there waiting, nobody
    /// treats it, and a book of its sickness is carried.
    bool CanTreat(const CouchDisplay& couch);

    void OnCreate() override;
    void OnFrame() override;
    void OnIkPass() override;

protected:
    float state = 0.0f;         // walk blend target
    float currentState = 0.0f;  // walk blend value, written to "State"
    bool stackReserved_ = false;

    /// One step of the walk blend towards `state`, rising to `walkValue`.
    void BlendWalk(float walkValue);
    /// Once, at creation (the scene's load) or else at the first activation: room for a book in
    /// every slot of the stack (its list and the books' objects), so carrying more books than
    /// ever before takes nothing from the heap mid-play.
    void ReserveBookStack();

    enum class TreatmentStage {
        TakingSeat,  // before the jump onto the seat
        Talking,     // seated; `patient` is null if it has gone meanwhile
        StandingUp,  // the talk is over
        Standing,    // back on the floor, moving again
        CooledDown,  // free to treat again
    };

    // --- The two hooks -----------------------------------------------------------------------
    /// The frame step's own moving (the player's finger, the assistant's agent), run while the
    /// game runs. Returns the walk blend's walking value, or nothing to leave the blend alone.
    virtual std::optional<float> Steer() = 0;
    /// This therapist's own part of a treatment at each stage.
    virtual void OnTreatment(TreatmentStage stage, PatientDisplay* patient) = 0;
};

/// The content rules both therapists share: durations and blend rates that run backwards would
/// never end a treatment or a walk blend.
void CheckTherapistContent(const Therapist& t, const RuleCheck& check);

}  // namespace cs
