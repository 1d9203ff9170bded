#include "patients/PatientDisplay.hpp"
#include "data/ContentRules.hpp"

#include <algorithm>

#include "buildout/BookShelfDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/RoomManager.hpp"
#include "data/SicknessObject.hpp"
#include "patients/ModelDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/fx/Effects.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Random.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/TherapistAnimation.hpp"

namespace cs {

const ComponentType& PatientDisplay::StaticType() {
    using P = PatientDisplay;
    static const ComponentType type = DescribeComponent<P>(
        "PatientDisplay", {Field<&P::SicknessObject>("SicknessObject"),
                           Field<&P::useRandomsickness>("useRandomsickness"),
                           Field<&P::sicknessIndex>("sicknessIndex"),
                           Field<&P::sicknessName>("sicknessName"),
                           Field<&P::sicknessEmoji>("sicknessEmoji"),
                           Field<&P::isWaitingForCouch>("isWaitingForCouch"),
                           Field<&P::isWaitingInLine>("isWaitingInLine"),
                           Field<&P::TextBallonObject>("TextBallonObject"),
                           Field<&P::trianglePart>("trianglePart"),
                           Field<&P::agent>("agent"),
                           Field<&P::characterController>("characterController"),
                           Field<&P::anmtr>("anmtr"),
                           Field<&P::targetCouch>("targetCouch"),
                           Field<&P::isHealed>("isHealed"),
                           Field<&P::model>("model"),
                           Field<&P::isGaveMoney>("isGaveMoney"),
                           Field<&P::sickParticleSystem>("sickParticleSystem"),
                           Field<&P::moneyCount>("moneyCount"),
                           Field<&P::models>("models"),
                           Field<&P::useRandomDialog>("useRandomDialog"),
                           Field<&P::dialogIndex>("dialogIndex"),
                           Field<&P::decrease>("decrease"),
                           Field<&P::increase>("increase"),
                           Field<&P::state>("state"),
                           Field<&P::currentState>("currentState"),
                           Field<&P::callAgainDuration>("callAgainDuration"),
                           Field<&P::roomIndex>("roomIndex"),
                           Field<&P::isLaying>("isLaying")});
    return type;
}

void PatientDisplay::OnActivate() {
    Random& random = GetWorld().Service<Random>();
    LevelManager* lm = LevelManager::instance;

    if (!models.empty()) {
        model = models[random.RangeInclusive(0, static_cast<int>(models.size()) - 1)];
        model->SetActive(true);
        if (anmtr)
            if (const ModelDisplay* md = model->Get<ModelDisplay>()) anmtr->avatar = md->avatar;
    }

    // The complaint balloon's label takes any sickness's longest line without growing, so
    // lying down with a longer line than it ever held allocates nothing in play.
    if (sicknessName && lm) {
        std::size_t longest = 0;
        for (const cs::SicknessObject* s : lm->SicknessObjects)
            if (s)
                for (const std::string& line : s->sicknessDialogs)
                    longest = std::max(longest, line.size());
        if (sicknessName->text.capacity() < longest) sicknessName->text.reserve(longest);
    }
    if (useRandomsickness && lm && !lm->SicknessObjects.empty()) {
        sicknessIndex = random.RangeInclusive(0, static_cast<int>(lm->SicknessObjects.size()) - 1);
        const cs::SicknessObject* s = lm->SicknessObjects[sicknessIndex];
        if (sicknessName) sicknessName->text = s->sicknessName;
        if (sicknessEmoji) sicknessEmoji->sprite = s->sicknessEmoji;
        SicknessObject = s;
    }

    if (!lm) return;
    lm->patientList.push_back(&Object());
    FindNewCouch();
}

void PatientDisplay::OnDeactivate() {
    // Gone before its treatment (destroyed, say): its couch and its place in the registry go
    // back, so that neither stays held for nobody. A healed patient holds neither.
    LevelManager* lm = LevelManager::instance;
    if (lm) std::erase(lm->patientList, &Object());
    if (CouchDisplay* couch = targetCouch) {
        targetCouch = nullptr;
        couch->isEmpty = true;
        couch->waitingBook = false;
        if (couch->patient == this) couch->patient = nullptr;
        if (lm) lm->NewEmptyCouch();
    }
}

void PatientDisplay::GiveSickness(const cs::SicknessObject* s) {
    if (!s) return;
    if (sicknessName) sicknessName->text = s->sicknessName;
    if (sicknessEmoji) sicknessEmoji->sprite = s->sicknessEmoji;
    SicknessObject = s;
    if (sickParticleSystem) sickParticleSystem->SetSheetSprite(s->sicknessEmoji);
}

void PatientDisplay::FindNewCouch() {
    LevelManager* lm = LevelManager::instance;
    if (!lm) return;
    const glm::vec3 here = Object().Position();
    CouchDisplay* best = nullptr;
    float bestDistance = 0.0f;
    for (GameObject* couchObject : lm->CouchesList) {
        CouchDisplay* couch = couchObject ? couchObject->Get<CouchDisplay>() : nullptr;
        if (!couch || !couch->isEmpty) continue;
        const float d = glm::distance(here, couchObject->Position());
        if (!best || d < bestDistance) {  // strict: equal distances keep list order
            best = couch;
            bestDistance = d;
        }
    }

    if (!best) {
        if (lm->entrancePoint) Walk(*lm->entrancePoint);
        isWaitingForCouch = true;
        return;
    }

    isWaitingForCouch = false;
    targetCouch = best;
    best->isEmpty = false;
    if (best->seatEnterPosition) Walk(*best->seatEnterPosition);
    roomIndex = RoomManager::RoomIndexOf(best->Object());

    // One thread, and no call below comes back here: the list keeps its buffer across patients.
    static std::vector<BookShelfDisplay*> candidates;
    candidates.clear();
    for (BookShelfDisplay* shelf : lm->BookShelfDisplays)
        if (shelf && RoomManager::RoomIndexOf(shelf->Object()) == roomIndex)
            candidates.push_back(shelf);
    if (candidates.empty())
        for (BookShelfDisplay* shelf : lm->BookShelfDisplays)
            if (shelf) candidates.push_back(shelf);
    if (candidates.empty()) return;  // no shelf at all: keep the sickness drawn so far
    Random& random = GetWorld().Service<Random>();
    BookShelfDisplay* shelf =
        candidates[random.RangeInclusive(0, static_cast<int>(candidates.size()) - 1)];
    GiveSickness(shelf->sickType);
}

void PatientDisplay::Walk(GameObject& target) {
    WalkTo(target.Position());
}

void PatientDisplay::WalkTo(glm::vec3 destination) {
    if (agent) agent->SetEnabled(true);
    if (characterController) characterController->SetEnabled(true);
    state = 1.0f;
    if (!agent) return;
    if (!agent->IsOnMesh()) agent->Warp(Object().Position());
    agent->SetDestination(destination);
}

ShopDisplay* PatientDisplay::RoomShop() const {
    LevelManager* lm = LevelManager::instance;
    if (!lm) return nullptr;
    return roomIndex == 0 ? lm->shop : lm->Shop2;
}

void PatientDisplay::OnFrame() {
    CheckMovement();
    SmoothAnimaitonChange();
    if (GameObject* balloon = TextBallonObject.Get())
        if (GameObject* cam = GetWorld().MainCamera()) FaceCamera(*balloon, cam->Rotation());
}

void PatientDisplay::FaceCamera(GameObject& balloon, glm::quat turn) {
    // The local rotation SetRotation derives depends on these alone: a patient standing in line
    // or lying keeps its balloon's, frame after frame.
    const GameObject* parent = balloon.Parent();
    const glm::quat parentTurn = parent ? parent->Rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (faced_ && parent == facedParent_ && SameBits(parentTurn, facedParentTurn_) &&
        SameBits(turn, facedTurn_) && SameBits(balloon.LocalRotation(), facedLocal_))
        return;
    balloon.SetRotation(turn);
    faced_ = true;
    facedParent_ = parent;
    facedParentTurn_ = parentTurn;
    facedTurn_ = turn;
    facedLocal_ = balloon.LocalRotation();
}

void PatientDisplay::CheckMovement() {
    // Each reference is read once: a read finds the component again.
    NavAgent* navAgent = agent.Get();
    if (!navAgent || !navAgent->Enabled()) return;
    if (navAgent->HasPath()) {
        state = 1.0f;
        return;
    }
    state = 0.0f;
    if (!isWaitingInLine) return;
    ShopDisplay* desk = RoomShop();
    if (!desk) return;
    glm::vec3 target = desk->Object().Position();
    target.y = 0.0f;
    // A fresh look every frame; the one from the frame before aims at the same point, so end it
    // instead of letting a dozen identical tweens pile up.
    lookTween_.Kill();
    lookTween_ = GetWorld().Tweens().LookAt(Object(), target, 0.2f);
}

void PatientDisplay::SmoothAnimaitonChange() {
    // The therapists' walk blend, with 1 as the walking value; "State" is written every frame.
    currentState = TherapistAnimation::BlendStep(
        currentState, state, 1.0f, GetWorld().GetTime().deltaTime, increase, decrease);
    if (Animator* animator = anmtr.Get()) animator->SetFloat("State", currentState);
}

void PatientDisplay::OnTriggerEnter(Collider& other) {
    SitIfMyCouch(other);
    // Out through the gate the patient is never seen again and nothing names it (references
    // read null), so it goes: a clinic that keeps every visitor grows without end.
    if (other.Object().CompareTag("ExitGate") && isHealed) GetWorld().Destroy(Object());
}

void PatientDisplay::OnTriggerStay(Collider& other) {
    SitIfMyCouch(other);
}

void PatientDisplay::SitIfMyCouch(Collider& other) {
    if (!targetCouch || !other.Object().CompareTag("Couch")) return;
    GameObject* parent = other.Object().Parent();
    if (!parent || parent->Get<CouchDisplay>() != targetCouch) return;
    // Sit names this patient on the couch at once: one stay per couch, however often it is
    // entered or stood in.
    if (targetCouch->patient == this) return;
    StartRoutine(Sit());
}

namespace {
// A patient on a couch calls for an assistant every callAgainDuration: zero would call every
// frame.
void CheckPatient(const PatientDisplay& p, const RuleCheck& check) {
    check.Require(p.callAgainDuration > 0.0f, "callAgainDuration", "a duration above 0 seconds");
}
const RuleRegistration patientRules{&CheckPatient};
}  // namespace

}  // namespace cs
