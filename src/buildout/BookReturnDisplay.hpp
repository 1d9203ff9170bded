#pragma once
#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/tween/TweenSystem.hpp"

namespace cs {

class Image;

/// A returns cart beside the shelves: the player standing in its trigger volume puts the top
/// book of the stack back, one per interval, the pickup ring filling as at a shelf. A shelf
/// hands its books to whoever passes, and a stack of books no waiting patient needs would
/// otherwise stay full for good.
class BookReturnDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    float returnDuration = 0.0f;  // seconds per book put back
    Ref<Image> progressUi;        // after activation: the player's pickup ring

    /// One ring-timed return, repeated while the player stays and carries books.
    Routine ReturnBooks(GameObject& player);
    bool IsInside() const { return isinside; }

    void OnActivate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

private:
    void Stop();

    bool isinside = false;
    RoutineHandle returning_;
    TweenRef fillTween_;
};

}  // namespace cs
