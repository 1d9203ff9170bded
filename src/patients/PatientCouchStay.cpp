// The couch stay of a patient: lying down, asking for an assistant, getting up healed.
#include <algorithm>
#include <cstdint>
#include <string>

#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "data/SicknessObject.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/fx/Effects.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"
#include "platform/services/Random.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

namespace {
// How far beside the couch's entry point a patient gets up: two bodies' radii and a little air.
constexpr float kBesideEntry = 0.9f;
}  // namespace

int PatientDisplay::DrawFreshLine(int count) {
    // Two patients of one sickness showing one line side by side read as one balloon drawn
    // twice: the draw skips the lines the other lying patients of this sickness show, while
    // any is left. One draw either way, so the game's random sequence stays as it was.
    // The first 64 lines are told apart (a bit each, so a patient sitting down allocates
    // nothing); lines past them count as not shown.
    std::uint64_t shown = 0;
    int free = count;
    if (const LevelManager* lm = LevelManager::instance)
        for (const Ref<GameObject>& o : lm->patientList) {
            const PatientDisplay* other = o ? o->Get<PatientDisplay>() : nullptr;
            if (!other || other == this || !other->isLaying ||
                other->SicknessObject != SicknessObject || other->dialogIndex < 0 ||
                other->dialogIndex >= std::min(count, 64) || !other->TextBallonObject ||
                !other->TextBallonObject->ActiveSelf())
                continue;
            const std::uint64_t bit = std::uint64_t{1} << other->dialogIndex;
            if (!(shown & bit)) --free;
            shown |= bit;
        }
    Random& random = GetWorld().Service<Random>();
    if (free == 0) return random.RangeInclusive(0, count - 1);
    int pick = random.RangeInclusive(0, free - 1);
    for (int i = 0; i < count; ++i)
        if ((i >= 64 || !(shown & (std::uint64_t{1} << i))) && pick-- == 0) return i;
    return 0;  // not reached: `pick` is below the count of lines not shown
}

Routine PatientDisplay::Sit() {
    const Ref<CouchDisplay> couch = targetCouch;
    if (!couch) co_return;
    TweenSystem& tweens = GetWorld().Tweens();

    // Lie down, first stage.
    if (sickParticleSystem) sickParticleSystem->Object().SetActive(false);
    if (agent) agent->SetEnabled(false);
    if (characterController) characterController->SetEnabled(false);
    couch->waitingBook = true;
    couch->patient = this;
    if (anmtr) anmtr->SetBool("Sit", true);
    if (couch->seatPointFirst) {
        tweens.Move(Object(), couch->seatPointFirst->Position(), 0.6f);
        if (model) tweens.LocalRotate(*model, QuatFromEuler({0, -90, 0}), 0.6f);
        co_await tweens.Rotate(Object(), QuatFromEuler(couch->seatPointFirst->Euler()), 0.6f);
    }
    co_await WaitSeconds{0.1};

    // Second stage: lie back along the cushions. A slide, not a hop: the rig lowers the body
    // from sitting to lying over the same move, and a hop on top of it bobs the body up.
    if (anmtr) anmtr->SetBool("SitNext", true);
    isLaying = true;
    if (model) {
        tweens.LocalRotate(*model, QuatFromEuler({20, -180, 0}), 0.6f);
        co_await tweens.LocalMove(*model, {0.404f, -0.315672f, 0.31f}, 0.6f);
    }

    // The complaint, shown at once.
    if (TextBallonObject) TextBallonObject->SetActive(true);
    static const std::vector<std::string> kNoLines;
    const std::vector<std::string>& lines =
        SicknessObject ? SicknessObject->sicknessDialogs : kNoLines;
    const int count = static_cast<int>(lines.size());
    const std::string* line = nullptr;  // into the sickness's own list, which outlives this
    if (!useRandomDialog && dialogIndex >= 0 && dialogIndex <= count - 1) {
        line = &lines[dialogIndex];
    } else {
        // A negative index is as much past the list as one beyond its end.
        if (!useRandomDialog)
            Log::Info("!!! dialog yok !!!   / index:" + std::to_string(dialogIndex));
        if (count > 0) {
            dialogIndex = DrawFreshLine(count);
            line = &lines[dialogIndex];
        }
    }
    if (sicknessName) {
        if (line)
            sicknessName->text = *line;
        else
            sicknessName->text.clear();
    }
    co_await WaitSeconds{0.3};

    StartRoutine(CallAgain());
}

Routine PatientDisplay::CallAgain() {
    if (!targetCouch) co_return;
    LevelManager* lm = LevelManager::instance;
    if (lm && lm->NewPatientSit(*targetCouch, SicknessObject)) co_return;
    co_await WaitSeconds{callAgainDuration};
    StartRoutine(CallAgain());
}

Routine PatientDisplay::CallAgainLater() {
    co_await WaitSeconds{callAgainDuration};
    StartRoutine(CallAgain());
}

Routine PatientDisplay::GetUp() {
    // Only a patient that holds its couch can leave it; a stale treatment finds nothing to do.
    const Ref<CouchDisplay> couch = targetCouch;
    if (!couch) co_return;
    LevelManager* lm = LevelManager::instance;
    TweenSystem& tweens = GetWorld().Tweens();

    isLaying = false;
    moneyCount = couch->moneyCount;
    isHealed = true;
    if (TextBallonObject) TextBallonObject->SetActive(false);
    isWaitingInLine = true;
    state = 0.0f;
    if (anmtr) anmtr->SetBool("Sit", false);
    if (model) {
        tweens.LocalRotate(*model, glm::quat(1, 0, 0, 0), 0.3f);
        tweens.LocalMove(*model, glm::vec3(0.0f), 0.3f);
    }
    // The therapist stands up onto the couch's entry point: the patient lands a body's width
    // beside it, away from the therapist's stool, instead of inside the therapist.
    if (couch->seatEnterPosition) {
        const glm::vec3 enter = couch->seatEnterPosition->Position();
        glm::vec3 away = couch->Object().Right();
        if (couch->playerSeatPoint &&
            glm::dot(couch->playerSeatPoint->Position() - enter, away) > 0.0f)
            away = -away;
        tweens.Jump(Object(), enter + away * kBesideEntry, 0.05f, 1, 0.3f);
    }
    couch->isEmpty = true;
    targetCouch = nullptr;

    const Ref<ShopDisplay> desk = RoomShop();
    if (desk) desk->WaitingPatientsList.push_back(this);
    if (lm) {
        lm->NewEmptyCouch();
        std::erase(lm->patientList, &Object());
    }
    co_await WaitSeconds{2.0};

    if (desk) desk->NextPatientFromLine();
}

}  // namespace cs
