#pragma once
#include <utility>
#include <vector>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Id.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/tween/TweenSystem.hpp"

namespace cs {

class CapsuleCollider;
class Image;
class TextLabel;
class SicknessObject;

/// A bookshelf: hands one book of its sickness per pickup interval to a therapist standing in
/// its capsule volume. The player's pickup ring shows the interval filling; assistants just wait.
/// Unbought shelves stand with the component disabled and ignore everyone.
class BookShelfDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    const SicknessObject* sickType = nullptr;
    Ref<CapsuleCollider> collider;  // its radius and object position bound the reach
    Ref<Image> progressUi;          // after activation: the player's pickup ring
    Ref<Image> backgroundUi;
    Ref<TextLabel> sicknessName;
    float pickupDuration = 0.0f;  // seconds per book
    Ref<Image> bookshelfSprite;

    /// One ring-timed pickup for the player, repeated while the player stays at the shelf.
    Routine TakeBook(GameObject& other);
    /// One timed pickup for an assistant, repeated while it stands within the capsule radius.
    Routine TakeBookForAi(GameObject& other);
    bool IsInside() const { return isinside; }
    /// Starts the timed pickup for an assistant already standing in the volume, as its enter
    /// did: one sent here while inside it gets no enter event. False when it is not inside.
    bool ServeAssistant(GameObject& assistant);

    void OnActivate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

private:
    bool PlayerInReach() const;

    mutable std::vector<Collider*> reach_;  // PlayerInReach's overlap, kept between pickups
    void StopPlayerPickup();
    void StopAssistantPickup(ObjectId assistant);

    bool isinside = false;
    RoutineHandle playerPickup_;
    TweenRef fillTween_;
    std::vector<std::pair<ObjectId, RoutineHandle>> assistantPickups_;
    std::vector<ObjectId> assistantsInside_;
};

}  // namespace cs
