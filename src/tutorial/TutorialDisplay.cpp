#include "tutorial/TutorialDisplay.hpp"

#include <algorithm>
#include <string>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "buildout/BookShelfDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentRules.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"
#include "therapists/PlayerDisplay.hpp"
#include "tutorial/TutorialManager.hpp"

namespace cs {

namespace {
// Targets 1 to 3 are bought, not walked to: the volume sleeps from leaving target 0 until 4.
constexpr int kFirstPatientTarget = 3;
constexpr int kWalkedAgainTarget = 4;
constexpr int kCountedPurchases = 3;
constexpr float kFirstPatientDelay = 0.5f;  // seconds
// Within this of the target (metres, across the floor) the player has reached it: a buy pad's
// half-diagonal, so the whole time the player stands on the pad paying in.
constexpr float kReachedRadius = 1.3f;

void Show(GameObject* o, bool shown) {
    if (o && o->ActiveSelf() != shown) o->SetActive(shown);
}
}  // namespace

const ComponentType& TutorialDisplay::StaticType() {
    using T = TutorialDisplay;
    static const ComponentType type = DescribeComponent<T>(
        "TutorialDisplay",
        {Field<&T::playerArrow>("playerArrow"), Field<&T::tutorialTargets>("tutorialTargets"),
         Field<&T::indexOfNext>("indexOfNext"), Field<&T::ColliderObject>("ColliderObject"),
         Field<&T::arrowOnGround>("arrowOnGround"), Field<&T::curve>("curve"),
         Field<&T::purchasedCount>("purchasedCount")});
    return type;
}

void TutorialDisplay::OnCreate() {
    const PrefsStore& prefs = GetWorld().Service<PrefsStore>();
    if (prefs.HasKey(keys::TutorialIndexOfNext)) {
        indexOfNext = prefs.GetInt(keys::TutorialIndexOfNext);
        purchasedCount = prefs.GetInt(keys::TutorialPurchasedCount);
        restored_ = true;
    }
    // A store written by another layout of the targets must not point past them.
    if (!tutorialTargets.empty())
        indexOfNext = std::clamp(indexOfNext, 0, static_cast<int>(tutorialTargets.size()) - 1);
}

void TutorialDisplay::OnActivate() {
    if (LevelManager* lm = LevelManager::instance)
        subscription_ = lm->_onNewItemUnlocked.Subscribe([this] { NextFromEvent(); });
    if (restored_) {
        restored_ = false;
        PlaceVolume();
        // Pickups are not saved: past target 0 the starting money was had, and is not had twice.
        if (LevelManager* lm = LevelManager::instance; lm && lm->startingMoney && indexOfNext > 0)
            lm->startingMoney->SetActive(false);
        // Patients are not saved: the first one is sent again so the steps after it can be done.
        if (indexOfNext >= kFirstPatientTarget) StartRoutine(SpawnFirstPatient(true));
    }
    ShowStep();
}

void TutorialDisplay::OnDeactivate() {
    if (LevelManager* lm = LevelManager::instance)
        lm->_onNewItemUnlocked.Unsubscribe(subscription_);
    subscription_ = 0;
}

void TutorialDisplay::OnFrame() {
    const LevelManager* lm = LevelManager::instance;
    const int n = static_cast<int>(tutorialTargets.size());
    const GameObject* target = indexOfNext >= 0 && indexOfNext < n
                                   ? tutorialTargets[static_cast<std::size_t>(indexOfNext)].Get()
                                   : nullptr;
    bool reached = false;
    const PlayerDisplay* player = lm && target ? lm->player.Get() : nullptr;
    if (player) {
        const glm::vec3 at = player->Object().Position();
        const glm::vec3 to = target->Position();
        reached = glm::length(glm::vec2(to.x - at.x, to.z - at.z)) < kReachedRadius;
        if (GameObject* arrow = playerArrow.Get()) {
            arrow->SetPosition(at);
            // While nothing in the arrow's pose chain moved (its stamp) and the aim is the
            // same, its last turn is what a new one would give.
            if (arrow->PoseStamp() != aimedStamp_ || !SameBits(to, aimedAt_)) {
                arrow->LookAt(to);
                aimedStamp_ = arrow->PoseStamp();
                aimedAt_ = to;
            }
        }
    }
    // Once there (paying in on a pad, say), the player is what the player watches: the arrow
    // has nothing left to point at and the marker would hang over the therapist's head.
    Show(playerArrow, !reached);
    Show(arrowOnGround, !reached);
    if (arrowOnGround) {
        const float t = static_cast<float>(GetWorld().GetTime().time);
        arrowOnGround->SetLocalPosition({0.0f, curve.Evaluate(t), 0.0f});
    }
}

void TutorialDisplay::OnTriggerEnter(Collider& other) {
    if (other.Object().CompareTag("Player")) NextTarget();
}

void TutorialDisplay::NextFromEvent() {
    ++purchasedCount;
    GetWorld().Service<PrefsStore>().SetInt(keys::TutorialPurchasedCount, purchasedCount);
    if (purchasedCount <= kCountedPurchases) NextTarget();
}

void TutorialDisplay::NextTarget() {
    const int last = static_cast<int>(tutorialTargets.size()) - 1;
    if (indexOfNext >= last) {
        if (TutorialManager::instance) TutorialManager::instance->ShowStep(-1);
        if (LevelManager::instance) LevelManager::instance->TutorialCompleted();
        Object().SetActive(false);
        return;
    }
    Log::Info(std::to_string(indexOfNext));
    if (indexOfNext == 0 && ColliderObject) ColliderObject->SetEnabled(false);
    ++indexOfNext;
    GetWorld().Service<PrefsStore>().SetInt(keys::TutorialIndexOfNext, indexOfNext);
    if (indexOfNext == kFirstPatientTarget) StartRoutine(SpawnFirstPatient());
    if (indexOfNext == kWalkedAgainTarget && ColliderObject) ColliderObject->SetEnabled(true);
    if (ColliderObject)
        if (const GameObject* target = tutorialTargets[static_cast<std::size_t>(indexOfNext)])
            ColliderObject->Object().SetPosition(target->Position());
    ShowStep();
}

// The volume as the steps up to `indexOfNext` would have left it.
void TutorialDisplay::PlaceVolume() {
    if (!ColliderObject || indexOfNext <= 0) return;
    ColliderObject->SetEnabled(indexOfNext >= kWalkedAgainTarget);
    if (const GameObject* target = tutorialTargets[static_cast<std::size_t>(indexOfNext)])
        ColliderObject->Object().SetPosition(target->Position());
}

void TutorialDisplay::ShowStep() {
    if (TutorialManager::instance) TutorialManager::instance->ShowStep(indexOfNext);
}

Routine TutorialDisplay::SpawnFirstPatient(bool unlessPresent) {
    co_await WaitSeconds{kFirstPatientDelay};
    LevelManager* lm = LevelManager::instance;
    if (!lm || !lm->patientTemplate || !lm->exitGate) co_return;
    if (unlessPresent && !lm->patientList.empty()) co_return;
    // Neither the couch cap nor the spawner's switch applies to this one.
    GameObject& o = GetWorld().Instantiate(*lm->patientTemplate.root, lm->exitGate->Position(),
                                           glm::quat(1, 0, 0, 0));
    PatientDisplay* patient = o.Get<PatientDisplay>();
    // Without a registered shelf the patient keeps the sickness it chose for itself.
    if (patient && !lm->BookShelfDisplays.empty() && lm->BookShelfDisplays.front())
        patient->GiveSickness(lm->BookShelfDisplays.front()->sickType);
}

namespace {
// The marker needs a curve to bob on, the arrow somewhere to point and a volume to walk into.
void CheckTutorial(const TutorialDisplay& t, const RuleCheck& check) {
    check.Require(!t.curve.Keys().empty(), "curve", "a curve with keys");
    if (check.InTemplate()) return;
    const auto& targets = t.tutorialTargets;
    check.Require(
        !targets.empty() && std::find(targets.begin(), targets.end(), nullptr) == targets.end(),
        "tutorialTargets", "a list of target objects, none of them null");
    check.Require(t.indexOfNext >= 0 && t.indexOfNext < static_cast<int>(targets.size()),
                  "indexOfNext", "the index of one of the targets");
    check.Require(t.ColliderObject && t.ColliderObject->isTrigger, "ColliderObject",
                  "a trigger volume");
}
const RuleRegistration rules{&CheckTutorial};
}  // namespace

}  // namespace cs
