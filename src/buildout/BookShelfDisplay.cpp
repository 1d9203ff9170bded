#include "buildout/BookShelfDisplay.hpp"

#include <algorithm>

#include <glm/geometric.hpp>

#include "clinic/LevelManager.hpp"
#include "data/ContentRules.hpp"
#include "data/SicknessObject.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Audio.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/BookCarrier.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs {

namespace {

constexpr float kPlayerReachMargin = 0.2f;  // metres beyond the capsule radius

BookCarrier* CarrierOn(GameObject& object) {
    for (const auto& c : object.Components())
        if (auto* carrier = dynamic_cast<BookCarrier*>(c.get())) return carrier;
    return nullptr;
}

}  // namespace

void BookShelfDisplay::OnActivate() {
    LevelManager* level = LevelManager::instance;
    if (level) {
        level->BookShelfDisplays.push_back(this);
        // Room for every assistant of the clinic at once, so a crowd at the shelf in play
        // allocates nothing.
        assistantsInside_.reserve(level->AssistantsList.size());
        assistantPickups_.reserve(level->AssistantsList.size());
    }
    Image* ring = level && level->player ? level->player->bookPickupImage : nullptr;
    if (sickType) {
        // Once redirected, progressUi is the player's ring, whose own sprite must stay.
        if (progressUi && progressUi != ring) progressUi->sprite = sickType->sicknessEmoji;
        if (backgroundUi) backgroundUi->sprite = sickType->sicknessEmoji;
        if (sicknessName) sicknessName->text = sickType->sicknessName;
    }
    if (ring) progressUi = ring;
    if (sickType && bookshelfSprite) bookshelfSprite->sprite = sickType->bookShelfSprite;
}

void BookShelfDisplay::OnTriggerEnter(Collider& other) {
    if (other.Tag() == "Assistant" && std::find(assistantsInside_.begin(), assistantsInside_.end(),
                                                other.Object().Id()) == assistantsInside_.end())
        assistantsInside_.push_back(other.Object().Id());
    if (!Enabled()) return;  // not bought yet
    GameObject& carrier = other.Object();
    if (other.Tag() == "Player") {
        isinside = true;
        if (progressUi) progressUi->Object().SetActive(true);
        StopPlayerPickup();  // one pickup per carrier at a time
        playerPickup_ = StartRoutine(TakeBook(carrier));
    } else if (other.Tag() == "Assistant") {
        StopAssistantPickup(carrier.Id());
        assistantPickups_.emplace_back(carrier.Id(), StartRoutine(TakeBookForAi(carrier)));
    }
}

void BookShelfDisplay::OnTriggerLeave(Collider& other) {
    // Runs while disabled too, so a visit that began before the purchase still ends cleanly.
    if (other.Tag() == "Player") {
        isinside = false;
        StopPlayerPickup();
    } else if (other.Tag() == "Assistant") {
        std::erase(assistantsInside_, other.Object().Id());
        StopAssistantPickup(other.Object().Id());
        if (BookCarrier* stack = CarrierOn(other.Object())) stack->PickupEnded(sickType);
    }
}

bool BookShelfDisplay::ServeAssistant(GameObject& assistant) {
    const ObjectId id = assistant.Id();
    if (!Enabled() || std::find(assistantsInside_.begin(), assistantsInside_.end(), id) ==
                          assistantsInside_.end())
        return false;
    for (const auto& [who, pickup] : assistantPickups_)
        if (who == id && IsRunning(pickup)) return true;  // already being served
    StopAssistantPickup(id);
    assistantPickups_.emplace_back(id, StartRoutine(TakeBookForAi(assistant)));
    return true;
}

void BookShelfDisplay::StopPlayerPickup() {
    if (!IsRunning(playerPickup_)) return;
    fillTween_.Kill();
    StopRoutine(playerPickup_);
    if (progressUi) progressUi->fillAmount = 0.0f;  // the interrupted interval gives nothing
}

void BookShelfDisplay::StopAssistantPickup(ObjectId assistant) {
    std::erase_if(assistantPickups_, [&](std::pair<ObjectId, RoutineHandle>& entry) {
        if (!IsRunning(entry.second)) return true;
        if (entry.first != assistant) return false;
        StopRoutine(entry.second);
        return true;
    });
}

bool BookShelfDisplay::PlayerInReach() const {
    const PhysicsWorld* physics = GetWorld().TryService<PhysicsWorld>();
    if (!physics || !collider) return false;
    physics->OverlapSphere(collider->Object().Position(), collider->radius + kPlayerReachMargin,
                           reach_);
    return std::any_of(reach_.begin(), reach_.end(),
                       [](const Collider* c) { return c && c->Tag() == "Player"; });
}

Routine BookShelfDisplay::TakeBook(GameObject& other) {
    World& world = GetWorld();
    const Ref<GameObject> carrier = &other;
    while (true) {
        const Ref<Image> ring = progressUi;
        if (!ring) co_return;
        ring->fillAmount = 0.0f;
        // The tween lives on the ring's object, so it never outlives the ring it fills.
        Image* fill = ring;
        fillTween_ = world.Tweens().Float(
            ring->Object(), [fill] { return fill->fillAmount; },
            [fill](float value) { fill->fillAmount = value; }, 1.0f, pickupDuration);
        co_await fillTween_;
        fillTween_ = {};
        if (!ring) co_return;
        ring->fillAmount = 0.0f;
        if (!isinside) co_return;
        if (!carrier) co_return;
        // A full stack refuses the book: no pickup, so no pickup sound.
        if (BookCarrier* stack = CarrierOn(*carrier); stack && stack->AddBook(sickType))
            world.Service<Audio>().Play(Sound::BookPickup);
        if (!PlayerInReach()) co_return;
    }
}

Routine BookShelfDisplay::TakeBookForAi(GameObject& other) {
    const Ref<GameObject> carrier = &other;
    while (true) {
        co_await WaitSeconds{pickupDuration};
        if (!carrier || !collider) co_return;
        // Centre to centre, strictly inside the radius: where the assistant's agent stops.
        const float distance = glm::distance(carrier->Position(), collider->Object().Position());
        BookCarrier* stack = CarrierOn(*carrier);
        if (!(distance < collider->radius)) {
            if (stack) stack->PickupEnded(sickType);
            co_return;
        }
        if (stack) stack->AddBook(sickType);
    }
}

const ComponentType& BookShelfDisplay::StaticType() {
    static const ComponentType type = DescribeComponent<BookShelfDisplay>(
        "BookShelfDisplay", {Field<&BookShelfDisplay::sickType>("sickType"),
                             Field<&BookShelfDisplay::collider>("collider"),
                             Field<&BookShelfDisplay::progressUi>("progressUi"),
                             Field<&BookShelfDisplay::backgroundUi>("backgroundUi"),
                             Field<&BookShelfDisplay::sicknessName>("sicknessName"),
                             Field<&BookShelfDisplay::pickupDuration>("pickupDuration"),
                             Field<&BookShelfDisplay::bookshelfSprite>("bookshelfSprite"),
                             Field<&BookShelfDisplay::isinside>("isinside")});
    return type;
}

namespace {
// A shelf hands out books of its sickness, one per pickupDuration: without either it would
// hand out nothing, or a book every frame.
void CheckShelf(const BookShelfDisplay& b, const RuleCheck& check) {
    check.Require(b.sickType != nullptr, "sickType",
                  "the sickness of its books (\"sickness:<Name>\")");
    check.Require(b.pickupDuration > 0.0f, "pickupDuration", "a duration above 0 seconds");
}
const RuleRegistration shelfRules{&CheckShelf};
}  // namespace

}  // namespace cs
