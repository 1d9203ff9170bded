#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/routine/FramePool.hpp"
#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/tween/TweenSystem.hpp"

namespace cs {

class SicknessObject;
class TextLabel;
class Image;
class NavAgent;
class CharacterMover;
class Animator;
class CouchDisplay;
class ParticleEffect;
class ShopDisplay;

/// A patient from its arrival at a gate to its exit: sickness, couch reservation, walking, the
/// couch stay (lying down, asking for an assistant, getting up) and the way to the cash desk.
class PatientDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    const cs::SicknessObject* SicknessObject = nullptr;
    bool useRandomsickness = false;
    int sicknessIndex = 0;
    Ref<TextLabel> sicknessName;
    Ref<Image> sicknessEmoji;
    bool isWaitingForCouch = false;
    bool isWaitingInLine = false;
    Ref<GameObject> TextBallonObject;
    Ref<GameObject> trianglePart;
    Ref<NavAgent> agent;
    Ref<CharacterMover> characterController;
    Ref<Animator> anmtr;
    Ref<CouchDisplay> targetCouch;
    bool isHealed = false;
    Ref<GameObject> model;
    bool isGaveMoney = false;
    Ref<ParticleEffect> sickParticleSystem;
    int moneyCount = 0;
    std::vector<Ref<GameObject>, FrameAllocator<Ref<GameObject>>> models;  // copied per patient
    bool useRandomDialog = true;
    int dialogIndex = 0;
    float decrease = 0.0f;
    float increase = 0.0f;
    float state = 0.0f;
    float currentState = 0.0f;
    float callAgainDuration = 1.0f;
    int roomIndex = 0;
    bool isLaying = false;

    void GiveSickness(const cs::SicknessObject* sickness);
    void FindNewCouch();
    void Walk(GameObject& target);
    /// Walks to a point (the cash desk queues patients past its last slot with this).
    void WalkTo(glm::vec3 destination);
    void CheckMovement();
    void SmoothAnimaitonChange();

    Routine Sit();
    Routine CallAgain();
    /// The call chain again after `callAgainDuration`, for an assistant that gave up its errand.
    Routine CallAgainLater();
    /// Started by the treating therapist on its own component.
    Routine GetUp();

    /// The cash desk of this patient's room.
    ShopDisplay* RoomShop() const;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;
    /// A couch reserved while standing in its volume is sat on without walking out and in.
    void OnTriggerStay(Collider& other) override;

private:
    void SitIfMyCouch(Collider& other);
    /// A random index into `count` complaint lines, one that no other lying patient of this
    /// sickness shows while there is one.
    int DrawFreshLine(int count);

    /// Turns the balloon to the camera's rotation `turn`.
    void FaceCamera(GameObject& balloon, glm::quat turn);

    TweenRef lookTween_;
    // What the balloon was last turned from: while its parent, the camera and its own local
    // rotation hold, turning it again would set it to what it holds.
    const GameObject* facedParent_ = nullptr;
    glm::quat facedParentTurn_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat facedTurn_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat facedLocal_{1.0f, 0.0f, 0.0f, 0.0f};
    bool faced_ = false;
};

}  // namespace cs
