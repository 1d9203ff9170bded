#include "therapists/AssistanDisplay.hpp"

#include <algorithm>

#include "buildout/BookShelfDisplay.hpp"
#include "buildout/UpgradePointDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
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
    LevelManager* lm = LevelManager::instance;
    if (!lm || !lm->UpgradePointDisplay) return;
    const int level = UpgradePointDisplay::StoredLevel(GetWorld().Service<PrefsStore>(),
                                                       keys::UpgradeAiStackCount);
    pickupLimit = lm->UpgradePointDisplay->AiStackAt(level, pickupLimit);
}

void AssistanDisplay::AddBook(const SicknessObject* sickness) {
    if (!Stack().AddBook(sickness)) return;
    // Leave for the couch as soon as a book of the patient's sickness makes the stack full enough.
    if (sickness == lastSicknesObject && static_cast<int>(pickedUpBooks.size()) >= pickupLimit &&
        lastCouchDisplay && lastCouchDisplay->seatEnterPosition)
        Walk(*lastCouchDisplay->seatEnterPosition);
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
    const PatientDisplay* lying = couch->LyingPatient();
    if (canSit && (!lying || lying->SicknessObject != lastSicknesObject)) {
        isBusy = false;
        return;
    }
    StartRoutine(SitAndTalkWithPatient(*couch));
}

void AssistanDisplay::GoTo(CouchDisplay& couch, const SicknessObject* sickness) {
    lastSicknesObject = sickness;
    lastCouchDisplay = &couch;
    if (Stack().Carries(sickness)) {
        Log::Info("have book going to seat");
        if (couch.seatEnterPosition) Walk(*couch.seatEnterPosition);
        isBusy = true;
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
    Walk(nearest->collider ? nearest->collider->Object() : nearest->Object());
    isBusy = true;
}

void AssistanDisplay::Walk(GameObject& target) {
    state = 1.0f;
    if (agent) agent->SetDestination(target.Position());
}

std::optional<float> AssistanDisplay::Steer() {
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
const TypeRegistration registration{AssistanDisplay::StaticType()};
}  // namespace

}  // namespace cs
