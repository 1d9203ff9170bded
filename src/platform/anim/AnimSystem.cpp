#include "platform/anim/AnimSystem.hpp"

#include <algorithm>

#include "platform/anim/Animator.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {

void AnimSystem::Register(Animator& animator) {
    // Joining mid-pass would shift the walk; such an animator waits for the next pass.
    if (iterating_) {
        pending_.push_back(&animator);
        return;
    }
    const auto at = std::upper_bound(
        animators_.begin(), animators_.end(), animator.CreationOrder(),
        [](std::uint64_t order, const Animator* a) { return order < a->CreationOrder(); });
    animators_.insert(at, &animator);
}

void AnimSystem::Unregister(Animator& animator) {
    std::erase(pending_, &animator);
    const auto it = std::find(animators_.begin(), animators_.end(), &animator);
    if (it == animators_.end()) return;
    if (iterating_)
        *it = nullptr;
    else
        animators_.erase(it);
}

std::size_t AnimSystem::Count() const {
    return static_cast<std::size_t>(std::count_if(animators_.begin(), animators_.end(),
                                                  [](const Animator* a) { return a; })) +
           pending_.size();
}

void AnimSystem::OnIkPass() {
    iterating_ = true;
    // Index loop: an IK callback may activate another animator, which registers.
    for (std::size_t i = 0; i < animators_.size(); ++i) {
        Animator* animator = animators_[i];
        if (!animator || !animator->IsActiveAndEnabled()) continue;
        GameObject& object = animator->Object();
        // One pass per object, driven by its first enabled animator.
        bool first = true;
        for (const auto& c : object.Components()) {
            if (c.get() == animator) break;
            if (c->Type().IsA(Animator::StaticType()) && c->Enabled()) first = false;
        }
        if (!first) continue;
        animator->ClearIkGoals();
        const auto& components = object.Components();
        // Most components have no IK step: the call would do nothing.
        for (std::size_t k = 0; k < components.size(); ++k)
            if (components[k]->Type().hasIkPass && components[k]->IsActiveAndEnabled())
                components[k]->OnIkPass();
    }
    iterating_ = false;
    std::erase(animators_, nullptr);
    std::vector<Animator*> joining;
    joining.swap(pending_);
    for (Animator* a : joining) Register(*a);
}

}  // namespace cs
