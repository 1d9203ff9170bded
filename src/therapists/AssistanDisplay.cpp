#include "therapists/AssistanDisplay.hpp"

#include <algorithm>

#include "buildout/BookShelfDisplay.hpp"
#include "buildout/UpgradePointDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentRules.hpp"
#include "data/SicknessObject.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"

namespace cs {

const ComponentType& AssistanDisplay::StaticType() {
    using A = AssistanDisplay;
    static const ComponentType type = DescribeComponent<A>(
        "AssistanDisplay", {Field<&A::pickedUpBooks>("pickedUpBooks"),
                            Field<&A::bookPositions>("bookPositions"),
                            Field<&A::bookOndHandPosition>("bookOndHandPosition"),
                            Field<&A::pickupLimit>("pickupLimit"),
                            Field<&A::lastCouchDisplay>("lastCouchDisplay"),
                            Field<&A::lastSicknesObject>("lastSicknesObject"),
                            Field<&A::agent>("agent"),
                            Field<&A::isBusy>("isBusy"),
                            Field<&A::anmtr>("anmtr"),
                            Field<&A::_characterController>("_characterController"),
                            Field<&A::decrease>("decrease"),
                            Field<&A::increase>("increase"),
                            Field<&A::state>("state"),
                            Field<&A::currentState>("currentState"),
                            Field<&A::talkingDuration>("talkingDuration"),
                            Field<&A::delay>("delay"),
                            Field<&A::canSit>("canSit"),
                            Field<&A::isHolding>("isHolding"),
                            Field<&A::leftHandTarget>("leftHandTarget"),
                            Field<&A::rightHandTarget>("rightHandTarget")});
    return type;
}

void AssistanDisplay::OnActivate() {
    ReserveBookStack();
    LevelManager* lm = LevelManager::instance;
    if (!lm || !lm->UpgradePointDisplay) return;
    const int level = UpgradePointDisplay::StoredLevel(GetWorld().Service<PrefsStore>(),
                                                       keys::UpgradeAiStackCount);
    pickupLimit = lm->UpgradePointDisplay->AiStackAt(level, pickupLimit);
}

bool AssistanDisplay::AddBook(const SicknessObject* sickness) {
    if (!Stack().AddBook(sickness)) {
        // A stack full of other sicknesses can never take the errand's book.
        if (isBusy && canSit && sickness == lastSicknesObject && !Stack().Carries(sickness))
            GiveUp();
        return false;
    }
    // Leave for the couch as soon as a book of the patient's sickness makes the stack full enough.
    if (sickness == lastSicknesObject && static_cast<int>(pickedUpBooks.size()) >= pickupLimit &&
        lastCouchDisplay && lastCouchDisplay->seatEnterPosition)
        Walk(*lastCouchDisplay->seatEnterPosition);
    return true;
}

void AssistanDisplay::PickupEnded(const SicknessObject* sickness) {
    if (!isBusy || !canSit || sickness != lastSicknesObject) return;
    // Off to the couch with what it has; without a book of the sickness the errand is over.
    if (Stack().Carries(sickness)) {
        if (lastCouchDisplay && lastCouchDisplay->seatEnterPosition)
            Walk(*lastCouchDisplay->seatEnterPosition);
        return;
    }
    GiveUp();
}

bool AssistanDisplay::ErrandGone() const {
    if (!lastCouchDisplay || !lastCouchDisplay->Object().ActiveInHierarchy()) return true;
    const PatientDisplay* lying = lastCouchDisplay->LyingPatient();
    return !lying || lying->SicknessObject != lastSicknesObject;
}

void AssistanDisplay::GiveUp() {
    isBusy = false;
    if (agent && agent->Enabled()) agent->ResetPath();
    CouchDisplay* couch = lastCouchDisplay;
    PatientDisplay* lying = couch ? couch->LyingPatient() : nullptr;
    if (lying && !couch->isHaveTherapsyt && lying->SicknessObject == lastSicknesObject)
        lying->StartRoutine(lying->CallAgainLater());
}

void AssistanDisplay::OnTreatment(TreatmentStage stage, PatientDisplay* /*patient*/) {
    switch (stage) {
        case TreatmentStage::TakingSeat:
            if (agent) agent->SetEnabled(false);
            if (anmtr) anmtr->applyRootMotion = false;  // stays off for good
            break;
        case TreatmentStage::Standing:
            if (agent) agent->SetEnabled(true);
            break;
        case TreatmentStage::CooledDown:
            isBusy = false;
            break;
        case TreatmentStage::Talking:
        case TreatmentStage::StandingUp:
            break;  // assistants treat silently
    }
}

void AssistanDisplay::OnTriggerEnter(Collider& other) {
    ArriveAtCouch(other, false);
}

void AssistanDisplay::OnTriggerStay(Collider& other) {
    // Only a dispatched assistant that could sit: a free one standing in its last couch's
    // volume waits for the next dispatch.
    if (isBusy && canSit) ArriveAtCouch(other, true);
}

void AssistanDisplay::ArriveAtCouch(Collider& other, bool staying) {
    if (other.Tag() != "Couch") return;
    GameObject* parent = other.ParentObject();
    CouchDisplay* couch = parent ? parent->Get<CouchDisplay>() : nullptr;
    if (!couch || !couch->waitingBook || couch != lastCouchDisplay) return;
    if (couch->isHaveTherapsyt) {
        isBusy = false;  // someone else treats there: give up, keep the books
        return;
    }
    // The patient it was sent to was healed before it came (the couch is empty, or a newcomer
    // of another sickness lies there): nobody would ever clear the errand, so drop it here and
    // stay free for the next call. Mid-treatment (canSit false) the cool-down frees it.
    if (canSit && ErrandGone()) {
        isBusy = false;
        return;
    }
    // Passing its couch on the way to the shelf keeps the errand: the treatment's checks fail.
    if (staying && !CanTreat(*couch)) return;
    StartRoutine(SitAndTalkWithPatient(*couch));
}

void AssistanDisplay::GoTo(CouchDisplay& couch, const SicknessObject* sickness) {
    lastSicknesObject = sickness;
    lastCouchDisplay = &couch;
    if (Stack().Carries(sickness)) {
        Log::Info("have book going to seat");
        isBusy = true;  // before the walk, which gives the errand up if it cannot get there
        if (couch.seatEnterPosition) Walk(*couch.seatEnterPosition);
        return;
    }
    LevelManager* lm = LevelManager::instance;
    if (!lm) return;
    const glm::vec3 here = Object().Position();
    BookShelfDisplay* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (BookShelfDisplay* shelf : lm->BookShelfDisplays) {
        if (!shelf->Object().ActiveSelf() || shelf->sickType != sickness) continue;
        const float d = glm::distance(here, shelf->Object().Position());
        if (!nearest || d < nearestDistance) {  // ties keep registration order
            nearest = shelf;
            nearestDistance = d;
        }
    }
    if (!nearest) return;  // stays free where it stands
    isBusy = true;
    Walk(nearest->collider ? nearest->collider->Object() : nearest->Object());
    // Already standing at that shelf (its last pickup there ended out of reach): no enter
    // event will come, so the errand would wait there for good.
    if (isBusy) nearest->ServeAssistant(Object());
}

void AssistanDisplay::Walk(GameObject& target) {
    state = 1.0f;
    // A target with no walkable floor near it can never be reached.
    if (agent && agent->Enabled() && !agent->SetDestination(target.Position()) && isBusy &&
        agent->IsOnMesh())
        GiveUp();
}

std::optional<float> AssistanDisplay::Steer() {
    // An errand whose patient was healed by someone else, or left its couch, is over.
    if (isBusy && canSit && ErrandGone()) GiveUp();
    CheckMovement();
    return 1.0f;
}

void AssistanDisplay::CheckMovement() {
    if (!agent || !agent->Enabled()) return;
    state = agent->HasPath() ? 1.0f : 0.0f;
}

void AssistanDisplay::SmoothAnimaitonChange() {
    BlendWalk(1.0f);  // the player's blend, with 1 as the walking value
}

namespace {
void CheckTherapist(const AssistanDisplay& t, const RuleCheck& check) {
    CheckTherapistContent(t, check);
}
const RuleRegistration therapistRules{&CheckTherapist};
}  // namespace

}  // namespace cs
