#include "kit/runner/AnimationSystem.hpp"

#include "kit/runner/TriggerCleaner.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

namespace {
constexpr float kTrackEndZ = 50.0f;
}  // namespace

const ComponentType& AnimationSystem::StaticType() {
    static const ComponentType type = DescribeComponent<AnimationSystem>(
        "AnimationSystem", {Field<&AnimationSystem::canDoAction>("canDoAction")});
    return type;
}

void AnimationSystem::OnFirstFrame() {
    _animator = Object().Get<Animator>();
    // The controller asset is shared and cannot name a scene object, so its hooks are bound to
    // this gate here, ahead of the animator's first frame (which tells them of the first state).
    if (_animator)
        for (TriggerCleaner* hook : _animator->GetHooks<TriggerCleaner>())
            hook->_AnimationSystem = this;
}

void AnimationSystem::OnFrame() {
    if (!canDoAction) return;
    const Input& input = GetWorld().Service<Input>();
    if (_animator) {
        if (input.KeyDown(Key::Space)) _animator->SetTrigger("Attack");
        if (input.KeyDown(Key::UpArrow)) _animator->SetTrigger("Jump");
        if (input.KeyDown(Key::DownArrow)) _animator->SetTrigger("Slide");
    }
    if (Object().Position().z > kTrackEndZ) Object().SetPosition(glm::vec3(0.0f));
}

}  // namespace cs
