#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/Component.hpp"

namespace cs {

class AnimatorController;
class StateHook;

enum class AvatarIKGoal { LeftHand, RightHand };

/// An animation controller on a character: named float, bool and trigger parameters driving a
/// state machine loaded from content, an avatar slot, a root-motion switch and hand IK goals
/// (set by this object's components in their OnIkPass, which the IK stage calls).
/// An unknown parameter name logs one warning per name and is otherwise ignored.
class Animator : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    std::string controller;    // content path of the controller asset, e.g. "anim/therapist.json"
    std::string avatar;        // the avatar (body rig) the pose is drawn with
    bool applyRootMotion = false;

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// Name of the current state of the base layer ("" without a controller).
    const std::string& CurrentState() const;
    /// Seconds spent in the current state.
    float StateTime() const;

    void SetIKPosition(AvatarIKGoal goal, glm::vec3 position);
    void SetIKRotation(AvatarIKGoal goal, glm::quat rotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    glm::vec3 IKPosition(AvatarIKGoal goal) const;
    glm::quat IKRotation(AvatarIKGoal goal) const;
    float IKPositionWeight(AvatarIKGoal goal) const;
    float IKRotationWeight(AvatarIKGoal goal) const;

    /// Uses `controller` directly (tests, or content loaded by hand).
    void SetController(std::shared_ptr<const AnimatorController> controller);

    void OnActivate() override;
    void OnFrame() override;

private:
    // Plain copyable run-time state (templates are cloned with the copy constructor): the
    // loaded controller, parameter values, current state and time, IK goals, names warned about.
    std::shared_ptr<const AnimatorController> asset_;
};

}  // namespace cs
