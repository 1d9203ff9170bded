/*
 * Takes books back from a player one at a time while the player stays inside the trigger. Entering
 * starts the ReturnBooks coroutine and leaving stops it, with isinside and returning_ shared
 * between them. Each pass lasts returnDuration, shown by a filling ring if there is an image, and
 * ends with the top book being put back.
 */
#include "buildout/BookReturnDisplay.hpp"

#include "clinic/LevelManager.hpp"
#include "data/ContentRules.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Audio.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/BookStack.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs {

void BookReturnDisplay::OnActivate() {
    const LevelManager* level = LevelManager::instance;
    // The level's image takes precedence; without one, progressUi keeps the value it already had.
    if (level && level->player && level->player->bookPickupImage)
        progressUi = level->player->bookPickupImage;
}

void BookReturnDisplay::OnTriggerEnter(Collider& other) {
    if (other.Tag() != "Player" || !other.Object().Get<PlayerDisplay>()) return;
    isinside = true;
    // Ends an earlier run first, since a repeated entry would otherwise leave two loops returning
    // books side by side.
    Stop();
    returning_ = StartRoutine(ReturnBooks(other.Object()));
}

void BookReturnDisplay::OnTriggerLeave(Collider& other) {
    if (other.Tag() != "Player") return;
    isinside = false;
    Stop();
}

void BookReturnDisplay::Stop() {
    if (!IsRunning(returning_)) return;
    // The tween drives fillAmount by itself, so it has to end too or it would write over the reset
    // below.
    fillTween_.Kill();
    StopRoutine(returning_);
    if (progressUi) progressUi->fillAmount = 0.0f;  // an interrupted interval returns nothing
}

Routine BookReturnDisplay::ReturnBooks(GameObject& player) {
    World& world = GetWorld();
    // The id is kept instead of a pointer because the player may be gone after a wait; carried()
    // looks it up afresh and then gives null.
    const ObjectId playerId = player.Id();
    // Nothing carried, nothing to show: the ring only fills while a book can go back.
    auto carried = [&world, playerId]() -> PlayerDisplay* {
        GameObject* o = world.Get(playerId);
        PlayerDisplay* p = o ? o->Get<PlayerDisplay>() : nullptr;
        return p && !p->pickedUpBooks.empty() ? p : nullptr;
    };
    while (isinside) {
        if (!carried()) {
            // Waiting here lets the frame go on, and a book picked up while already inside is
            // noticed within about a tenth of a second.
            co_await WaitSeconds{0.1f};
            continue;
        }
        Image* ring = progressUi;
        if (ring) {
            ring->Object().SetActive(true);
            ring->fillAmount = 0.0f;
            fillTween_ = world.Tweens().Float(
                ring->Object(), [ring] { return ring->fillAmount; },
                [ring](float value) { ring->fillAmount = value; }, 1.0f, returnDuration);
            // Resumes once the ring is full, so the tween itself times the interval. With
            // returnDuration at 0.5, three books go back after roughly 0.5, 1.0 and 1.5 seconds.
            co_await fillTween_;
            fillTween_ = {};
            ring->fillAmount = 0.0f;
        } else {
            co_await WaitSeconds{returnDuration};
        }
        if (!isinside) co_return;
        // Checked again because the stack may have emptied during the wait. The sound plays only
        // when PutBackTopBook reports success.
        if (PlayerDisplay* p = carried(); p && p->Stack().PutBackTopBook())
            world.Service<Audio>().Play(Sound::BookPickup);
    }
}

const ComponentType& BookReturnDisplay::StaticType() {
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const ComponentType type = DescribeComponent<BookReturnDisplay>(
        "BookReturnDisplay", {Field<&BookReturnDisplay::returnDuration>("returnDuration"),
                              Field<&BookReturnDisplay::progressUi>("progressUi"),
                              Field<&BookReturnDisplay::isinside>("isinside")});
    return type;
}

namespace {
// Without a duration the cart would empty a stack in one frame, or never.
void CheckReturn(const BookReturnDisplay& b, const RuleCheck& check) {
    check.Require(b.returnDuration > 0.0f, "returnDuration", "a duration above 0 seconds");
}
const RuleRegistration returnRules{&CheckReturn};
}  // namespace

}  // namespace cs
