/*
 * Runs one treatment as a routine, from the checks to the end of the cool-down, and changes the
 * therapist through the references and pointers in its TreatmentSeat. `canSit` is the lock: it is
 * cleared before the first wait and set again as the last step, so a second call in between leaves
 * at once. What is switched off for the seat (books, mover, agent) is switched on again when
 * standing up. Optional pointers that are null skip their part, which is how one routine serves
 * both the player and the assistants.
 */
#include "therapists/Treatment.hpp"

#include <string>

#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "data/SicknessObject.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Random.hpp"

namespace cs {

namespace {

constexpr float kSeatJumpHeight = 0.05f;
constexpr float kSeatJumpDuration = 0.8f;
// Longer than the jump, and only the jump is awaited, so the talking part starts while the turn is
// still finishing.
constexpr float kSeatTurnDuration = 0.9f;

// The line the player types: by the patient's index, or at random. An index the list does not
// hold falls back to a random line, and an empty list to an empty line.
std::string TreatmentLine(const SicknessObject* sickness, int index, bool random, Random& rng) {
    // Leaving here keeps `count` at 1 or more, so the draw's upper bound of count - 1 is never
    // negative.
    if (!sickness || sickness->treatmentDialogs.empty()) return {};
    const auto& lines = sickness->treatmentDialogs;
    const int count = static_cast<int>(lines.size());
    // With three lines, index 2 is kept, while 3 or -1 is replaced by a draw from 0 to 2.
    if (random || index < 0 || index >= count) index = rng.RangeInclusive(0, count - 1);
    return lines[index];
}

}  // namespace

// `seat` is taken by value so that the routine holds its own copy across the waits, while the
// references inside still write the component's fields. `couch` is a plain reference and has to
// outlive the routine.
Routine SitAndTalkWithPatient(TreatmentSeat seat, CouchDisplay& couch) {
    World& world = seat.owner.GetWorld();
    GameObject& self = seat.owner.Object();
    TweenSystem& tweens = world.Tweens();

    // Checks.
    if (!seat.canSit) co_return;
    // Between two patients a couch still names the one that left; only treat who lies here now.
    PatientDisplay* patient = couch.LyingPatient();
    if (!patient) co_return;
    if (!seat.stack.HasLiveBook() || couch.isEmpty) co_return;
    // Last of the checks because it also uses the book: nothing after it can refuse the treatment.
    if (!seat.stack.UseBookAndReOrder(patient->SicknessObject)) co_return;
    const ObjectId patientId = patient->Object().Id();

    // Taking the seat.
    seat.canSit = false;
    seat.stack.SetBooksActive(false);
    // HandPass lets go of both hands while this is false.
    seat.isHolding = false;
    if (seat.anmtr) seat.anmtr->SetBool("SitPlayer", true);
    if (seat.mover) seat.mover->SetEnabled(false);
    if (seat.agent) seat.agent->SetEnabled(false);
    if (seat.agent && seat.anmtr) seat.anmtr->applyRootMotion = false;
    couch.isHaveTherapsyt = true;
    seat.state = 0.0f;
    if (seat.isStopping) *seat.isStopping = true;
    if (couch.playerSeatPoint) {
        tweens.Rotate(self, couch.playerSeatPoint->Rotation(), kSeatTurnDuration);
        co_await tweens.Jump(self, couch.playerSeatPoint->Position(), kSeatJumpHeight, 1,
                             kSeatJumpDuration);
    }

    // Talking.
    LevelManager* lm = LevelManager::instance;
    if (seat.balloon) {
        if (world.Get(patientId) && patient->TextBallonObject)
            patient->TextBallonObject->SetActive(false);
        seat.balloon->SetActive(true);
        if (GameObject* cam = world.MainCamera()) seat.balloon->SetRotation(cam->Rotation());
        if (lm && seat.dialogText) {
            const std::string line = TreatmentLine(patient->SicknessObject, patient->dialogIndex,
                                                   seat.randomDialog, world.Service<Random>());
            // Typing runs as a routine of its own, so the wait below lasts `talkingDuration`
            // whether or not the line is finished.
            seat.owner.StartRoutine(lm->TypeWriterEffect(*seat.dialogText, line));
        }
    }
    if (lm && lm->healParticle && couch.particlePosition) {
        GameObject& fx =
            world.Instantiate(*lm->healParticle.root, couch.particlePosition->Position(),
                              couch.particlePosition->Rotation());
        (void)fx;  // the effect's own settings decide when it goes
    }
    co_await WaitSeconds{seat.talkingDuration};

    // Standing up.
    seat.stack.SetBooksActive(true);
    // If the treatment used the last book, this stays false and the hands stay free.
    if (seat.stack.HasLiveBook()) seat.isHolding = true;
    if (seat.balloon) seat.balloon->SetActive(false);
    seat.currentState = 0.0f;
    if (seat.anmtr) seat.anmtr->SetBool("SitPlayer", false);
    if (couch.seatEnterPosition)
        co_await tweens.Jump(self, couch.seatEnterPosition->Position(), kSeatJumpHeight, 1,
                             kSeatJumpDuration);
    if (seat.mover) seat.mover->SetEnabled(true);
    if (seat.isStopping) *seat.isStopping = false;
    if (seat.agent) seat.agent->SetEnabled(true);
    // The patient may have gone during the waits, so it is looked up by id before it is asked to
    // get up.
    if (world.Get(patientId)) seat.owner.StartRoutine(patient->GetUp());
    // Cleared before the cool-down: the couch does not wait for this therapist's `delay`.
    couch.isHaveTherapsyt = false;

    // Cool-down.
    co_await WaitSeconds{seat.delay};
    if (seat.isBusy) *seat.isBusy = false;
    seat.canSit = true;
}

}  // namespace cs
