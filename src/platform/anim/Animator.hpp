#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/anim/StateHook.hpp"
#include "platform/routine/FramePool.hpp"
#include "platform/scene/Component.hpp"

namespace cs {

class AnimatorController;
class AnimSystem;

enum class AvatarIKGoal { LeftHand, RightHand };

/// An animation controller on a character: named float, bool and trigger parameters driving a
/// state machine loaded from content, an avatar slot, a root-motion switch and hand IK goals
/// (set by this object's components in their OnIkPass, which the IK stage calls).
/// An unknown parameter name logs one warning per name and is otherwise ignored.
class Animator : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    Animator() = default;
    /// Copies parameters and state too; the copy gets fresh hook instances, told of its state.
    /// The controller path goes into a buffer a freed component gave back (SpareText).
    Animator(const Animator& other);
    ~Animator() override;

    std::string controller;  // content path of the controller asset, e.g. "anim/therapist.json"
    std::string avatar;      // the avatar (body rig) the pose is drawn with
    /// Moves the object by its state's forward root motion each frame (through its
    /// CharacterMover when it has an enabled one, else directly).
    bool applyRootMotion = false;

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    /// Also reads a trigger: true while it is set and not yet consumed.
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// Name of the current state of the base layer ("" without a controller).
    const std::string& CurrentState() const;
    /// Seconds spent in the current state.
    float StateTime() const;
    /// World velocity the current state's root motion gives, metres per second.
    glm::vec3 RootVelocity() const;

    /// Goals are cleared at the start of each IK pass: set them in OnIkPass.
    void SetIKPosition(AvatarIKGoal goal, glm::vec3 position);
    void SetIKRotation(AvatarIKGoal goal, glm::quat rotation);
    /// Weights are clamped to [0, 1].
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    glm::vec3 IKPosition(AvatarIKGoal goal) const;
    glm::quat IKRotation(AvatarIKGoal goal) const;
    float IKPositionWeight(AvatarIKGoal goal) const;
    float IKRotationWeight(AvatarIKGoal goal) const;

    /// Uses `controller` directly (tests, or content loaded by hand). Parameters take their
    /// defaults and the default state is entered (its hooks are told on the next frame).
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& Controller() const { return asset_; }

    /// Hook instances of this animator, of type T, over all states.
    template <class T>
    std::vector<T*> GetHooks() const {
        std::vector<T*> out;
        for (const HookSlot& h : hooks_)
            if (&h.hook->Type() == &T::StaticType()) out.push_back(static_cast<T*>(h.hook.get()));
        return out;
    }

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnFrame() override;

private:
    friend class AnimSystem;

    struct IkGoal {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float positionWeight = 0.0f;
        float rotationWeight = 0.0f;
    };
    struct HookSlot {
        int state = 0;
        std::unique_ptr<StateHook> hook;
    };

    void Bind(std::shared_ptr<const AnimatorController> asset);
    void BuildHooks();
    /// Index of `name` if it is a parameter whose type is in `typeMask` (bits of
    /// AnimParameterType); warns once per name otherwise.
    int Lookup(std::string_view name, unsigned typeMask, const char* kind) const;
    void StepStateMachine();
    void ApplyRootMotion();
    bool ConditionsHold(int transition) const;
    void Fire(int transition);
    void TellHooks(int state, bool enter);
    void ClearIkGoals() { ik_ = {}; }
    IkGoal& Goal(AvatarIKGoal goal) { return ik_[goal == AvatarIKGoal::LeftHand ? 0 : 1]; }
    const IkGoal& Goal(AvatarIKGoal goal) const {
        return ik_[goal == AvatarIKGoal::LeftHand ? 0 : 1];
    }

    static FieldInfo ParameterNamesField();
    static FieldInfo CurrentStateField();

    std::shared_ptr<const AnimatorController> asset_;
    // Run-time state, also in the field table so the state dump shows it. The parameter names
    // and the current state's name are the controller's own, read in place, so a character
    // made from a template copies no text; the two members below hold only what content wrote
    // into those fields while no controller is bound (and are what the fields show then).
    std::vector<std::string> unboundNames_;
    std::string unboundState_;
    std::vector<float, FrameAllocator<float>> parameterValues_;  // bools and triggers as 0 or 1
    float stateTime_ = 0.0f;

    int stateIndex_ = -1;
    bool enterPending_ = false;  // the current state's hooks have not been told yet
    std::vector<HookSlot, FrameAllocator<HookSlot>> hooks_;
    std::array<IkGoal, 2> ik_{};
    mutable std::vector<std::string> warned_;
    // The parameter Lookup found last, in the controller it was found in: characters write the
    // same one every frame, and it is checked by name before it is taken.
    mutable const AnimatorController* foundIn_ = nullptr;
    mutable int found_ = -1;
    AnimSystem* system_ = nullptr;  // registered with for the IK pass while active
    bool created_ = false;
};

}  // namespace cs
