#include "therapists/AssistanDisplay.hpp"

#include <algorithm>

#include "buildout/BookShelfDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "data/SicknessObject.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"

namespace cs {

const ComponentType& AssistanDisplay::StaticType() {
    using A = AssistanDisplay;
    static const ComponentType type = DescribeComponent<A>(
        "AssistanDisplay",
        {Field<&A::pickedUpBooks>("pickedUpBooks"), Field<&A::bookPositions>("bookPositions"),
         Field<&A::bookOndHandPosition>("bookOndHandPosition"),
         Field<&A::pickupLimit>("pickupLimit"), Field<&A::lastCouchDisplay>("lastCouchDisplay"),
         Field<&A::lastSicknesObject>("lastSicknesObject"), Field<&A::agent>("agent"),
         Field<&A::isBusy>("isBusy"), Field<&A::anmtr>("anmtr"),
         Field<&A::_characterController>("_characterController"),
         Field<&A::decrease>("decrease"), Field<&A::increase>("increase"),
         Field<&A::state>("state"), Field<&A::currentState>("currentState"),
         Field<&A::talkingDuration>("talkingDuration"), Field<&A::delay>("delay"),
         Field<&A::canSit>("canSit"), Field<&A::isHolding>("isHolding"),
         Field<&A::leftHandTarget>("leftHandTarget"),
         Field<&A::rightHandTarget>("rightHandTarget")});
    return type;
}

bool AssistanDisplay::CarriesBookOf(const SicknessObject* sickness) const {
    if (!sickness) return false;
    return std::any_of(pickedUpBooks.begin(), pickedUpBooks.end(), [&](const GameObject* b) {
        return b && b->Name() == sickness->Name();
    });
}

void AssistanDisplay::GoTo(CouchDisplay& couch, const SicknessObject* sickness) {
    lastSicknesObject = sickness;
    lastCouchDisplay = &couch;
    if (CarriesBookOf(sickness)) {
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

void AssistanDisplay::OnFrame() {
    if (!GameManager::instance || !GameManager::instance->isGameRunning) return;
    CheckMovement();
    SmoothAnimaitonChange();
}

void AssistanDisplay::CheckMovement() {
    if (!agent || !agent->Enabled()) return;
    state = agent->HasPath() ? 1.0f : 0.0f;
}

void AssistanDisplay::SmoothAnimaitonChange() {
    // Same blend as the player's, with 1 as the walking value.
    constexpr float kWalking = 1.0f;
    const float dt = GetWorld().GetTime().deltaTime;
    const float t = state, c = currentState;
    if (t > c && c != kWalking) {
        currentState = t - c < 0.01f ? kWalking : c + (t - c) * dt * increase;
    } else if (c != 0.0f && t < c) {
        currentState = c - t < 0.01f ? 0.0f : c - (c - t) * dt * decrease;
    }
    if (anmtr) anmtr->SetFloat("State", currentState);
}

namespace {
const TypeRegistration registration{AssistanDisplay::StaticType()};
}  // namespace

}  // namespace cs
