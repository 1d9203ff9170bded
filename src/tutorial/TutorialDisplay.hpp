#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/anim/AnimationCurve.hpp"
#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Notification.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class Collider;

/// The guided arrow: an arrow at the player turned towards the current target, a marker bobbing
/// at the target, advanced by the player walking into its volume or by a buy zone's purchase.
/// Spawns the first patient on reaching target 3 and completes the tutorial at the last one.
class TutorialDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    // Authored.
    Ref<GameObject> playerArrow;
    std::vector<Ref<GameObject>> tutorialTargets;
    int indexOfNext = 0;            // the current target; restored from the store when saved there
    Ref<Collider> ColliderObject;   // the volume that is moved to each target
    Ref<GameObject> arrowOnGround;  // bobs in its parent's space (a child of the volume)
    AnimationCurve curve;           // marker height, metres, over game time, seconds

    /// Counts an unlock notification; the first three advance the arrow.
    void NextFromEvent();
    /// Advances to the next target, or completes the tutorial at the last one.
    void NextTarget();
    /// 0.5 s later the first patient at the first gate, with the first shelf's sickness.
    /// `unlessPresent`: not when a patient is already in the clinic (a restored tutorial).
    Routine SpawnFirstPatient(bool unlessPresent = false);

    int PurchasedCount() const { return purchasedCount; }

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;

private:
    void PlaceVolume();
    void ShowStep();

    int purchasedCount = 0;
    bool restored_ = false;  // progress came from the store: re-place the volume on activation
    std::uint64_t aimedStamp_ = 0;  // the arrow's pose stamp after its last turn
    glm::vec3 aimedAt_{0.0f};       // where that turn aimed
    Notification::Token subscription_ = 0;
};

}  // namespace cs
