/*
 * Holds what the player and assistant therapists share: the walk blend, the hand pass, the carried
 * books and the treatment of a patient. Each frame of a running game calls the subclass's Steer,
 * and the value it returns feeds the blend sent to the animator. Book calls go through a BookStack
 * laid over this component's fields. SitAndTalkWithPatient runs a treatment as a routine and calls
 * OnTreatment at each stage, where subclasses add their own steps; canSit stays false from taking
 * the seat until the cool-down ends, which keeps a second treatment from starting.
 */
#include "therapists/Therapist.hpp"

#include <algorithm>
#include <string>

#include "clinic/CouchDisplay.hpp"
#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "data/ContentRules.hpp"
#include "data/SicknessObject.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "therapists/TherapistAnimation.hpp"

namespace cs {

namespace {
constexpr float kSeatJumpHeight = 0.05f;
constexpr float kSeatJumpDuration = 0.8f;
constexpr float kSeatTurnDuration = 0.9f;
}  // namespace

// --- Frame step, walk blend, hands -----------------------------------------------------------

namespace {
// Counts the root and everything below it: a root with two children, one of which has a child of
// its own, gives 4.
std::size_t TreeSize(const GameObject& root) {
    std::size_t n = 1;
    for (const GameObject* child : root.Children()) n += TreeSize(*child);
    return n;
}
}  // namespace

void Therapist::ReserveBookStack() {
    // The books' size is known once the clinic's sicknesses are (the level manager comes first
    // in the clinic, so at creation; else this waits for the activation).
    const LevelManager* level = LevelManager::instance;
    // The flag is set only once a level manager exists, so a call that came too early can be
    // repeated, and a call after a successful one does nothing.
    if (stackReserved_ || !level) return;
    stackReserved_ = true;
    std::size_t bookObjects = 0;  // the largest book of any sickness
    for (const SicknessObject* sickness : level->SicknessObjects)
        if (sickness && sickness->bookTemplate.root)
            bookObjects = std::max(bookObjects, TreeSize(*sickness->bookTemplate.root));
    pickedUpBooks.reserve(bookPositions.size());
    // Reserves for the worst case, every slot holding the largest book: 6 slots and a largest book
    // of 4 objects make 24.
    GetWorld().ReserveObjects(bookPositions.size() * bookObjects);
}

void Therapist::OnCreate() {
    ReserveBookStack();
}

void Therapist::OnFrame() {
    if (!GameManager::instance || !GameManager::instance->isGameRunning) return;
    // An empty result from Steer skips the blend for this frame, leaving currentState and the
    // animator as they are; the player returns one while stopped.
    if (const std::optional<float> walkValue = Steer()) BlendWalk(*walkValue);
}

// The result goes back into currentState, so each frame's step starts where the last one ended,
// with state as the other input.
void Therapist::BlendWalk(float walkValue) {
    currentState = TherapistAnimation::BlendStep(
        currentState, state, walkValue, GetWorld().GetTime().deltaTime, increase, decrease);
    if (anmtr) anmtr->SetFloat("State", currentState);
}

void Therapist::OnIkPass() {
    if (anmtr) TherapistAnimation::HandPass(*anmtr, isHolding, leftHandTarget, rightHandTarget);
}

// --- Carried book stack ----------------------------------------------------------------------

BookStack Therapist::Stack() {
    // The lists and isHolding are passed by reference but pickupLimit is copied, so a view kept
    // for long sees books come and go but not a changed limit.
    return BookStack(*this, pickedUpBooks, bookPositions, pickupLimit, bookOndHandPosition,
                     isHolding);
}

bool Therapist::AddBook(const SicknessObject* sickness) {
    return Stack().AddBook(sickness) != nullptr;
}

Routine Therapist::ShakeBook(GameObject& book) {
    return BookStack::ShakeBook(book);
}

bool Therapist::UseBookAndReOrder(const SicknessObject* sickness) {
    return Stack().UseBookAndReOrder(sickness);
}

Routine Therapist::ReadBook(GameObject& book) {
    return BookStack::ReadBook(book, bookOndHandPosition);
}

// --- Treatment -------------------------------------------------------------------------------

bool Therapist::CanTreat(const CouchDisplay& couch) {
    // Has no side effects, since the player asks this on every step spent in a couch's volume.
    // SitAndTalkWithPatient does not test waitingBook or isHaveTherapsyt itself, so whoever starts
    // it has to check them first.
    if (!canSit || !couch.waitingBook || couch.isHaveTherapsyt || couch.isEmpty) return false;
    const PatientDisplay* patient = couch.LyingPatient();
    return patient && Stack().Carries(patient->SicknessObject);
}

Routine Therapist::SitAndTalkWithPatient(CouchDisplay& couchNow) {
    World& world = GetWorld();
    GameObject& self = Object();
    TweenSystem& tweens = world.Tweens();
    BookStack stack = Stack();
    // The couch and the patient are read again after each wait: either may be gone by then.
    const Ref<CouchDisplay> couch = &couchNow;

    // Checks.
    if (!canSit) co_return;
    // Between two patients a couch still names the one that left; only treat who lies here now.
    const Ref<PatientDisplay> patient = couch->LyingPatient();
    if (!patient) co_return;
    if (!stack.HasLiveBook() || couch->isEmpty) co_return;
    // This check comes last because it also spends the book. No wait lies between the canSit test
    // and clearing the flag, so a second run started meanwhile stops at that test without using up
    // another book.
    if (!stack.UseBookAndReOrder(patient->SicknessObject)) co_return;

    // Taking the seat.
    canSit = false;
    // The book being read has already left the list, so it stays visible in the hand while the
    // rest are hidden.
    stack.SetBooksActive(false);
    isHolding = false;
    if (anmtr) anmtr->SetBool("SitPlayer", true);
    if (_characterController) _characterController->SetEnabled(false);
    couch->isHaveTherapsyt = true;
    state = 0.0f;
    OnTreatment(TreatmentStage::TakingSeat, patient);
    if (couch->playerSeatPoint) {
        // The turn is not awaited: it lasts 0.9 s against the jump's 0.8 s, so talking begins
        // during its last tenth of a second. Without a seat point the therapist talks where it
        // stands.
        tweens.Rotate(self, couch->playerSeatPoint->Rotation(), kSeatTurnDuration);
        co_await tweens.Jump(self, couch->playerSeatPoint->Position(), kSeatJumpHeight, 1,
                             kSeatJumpDuration);
    }

    // Talking.
    OnTreatment(TreatmentStage::Talking, patient);
    LevelManager* lm = LevelManager::instance;
    if (lm && lm->healParticle && couch && couch->particlePosition)
        // The effect's own settings decide when it goes.
        world.Instantiate(*lm->healParticle.root, couch->particlePosition->Position(),
                          couch->particlePosition->Rotation());
    co_await WaitSeconds{talkingDuration};

    // Standing up.
    stack.SetBooksActive(true);
    // The book just used may have been the last one, so the hands take up the holding pose again
    // only if a live book remains.
    if (stack.HasLiveBook()) isHolding = true;
    OnTreatment(TreatmentStage::StandingUp, nullptr);
    currentState = 0.0f;
    if (anmtr) anmtr->SetBool("SitPlayer", false);
    if (couch && couch->seatEnterPosition)
        co_await tweens.Jump(self, couch->seatEnterPosition->Position(), kSeatJumpHeight, 1,
                             kSeatJumpDuration);
    if (_characterController) _characterController->SetEnabled(true);
    OnTreatment(TreatmentStage::Standing, nullptr);
    // The patient is sent off before the couch is released to other therapists. Each is tested
    // separately, as one may have gone while the other is still there.
    if (patient) StartRoutine(patient->GetUp());
    if (couch) couch->isHaveTherapsyt = false;

    // Cool-down.
    co_await WaitSeconds{delay};
    canSit = true;
    OnTreatment(TreatmentStage::CooledDown, nullptr);
}

// Zero passes each of these rules. A NaN fails them, because it does not compare as at least 0.
void CheckTherapistContent(const Therapist& t, const RuleCheck& check) {
    check.Require(t.talkingDuration >= 0.0f, "talkingDuration", "a duration of at least 0 seconds");
    check.Require(t.delay >= 0.0f, "delay", "a duration of at least 0 seconds");
    check.Require(t.decrease >= 0.0f, "decrease", "a rate of at least 0 per second");
    check.Require(t.increase >= 0.0f, "increase", "a rate of at least 0 per second");
}

}  // namespace cs
