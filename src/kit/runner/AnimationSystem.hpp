#pragma once
#include "platform/anim/Animator.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class Animator;

/// A keyboard action gate for a demo character: while `canDoAction`, Space fires "Attack", the
/// up arrow "Jump" and the down arrow "Slide"; past z = 50 the character is put back at the
/// origin. The TriggerCleaner hooks of its controller open and close the gate.
class AnimationSystem : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    bool canDoAction = false;

    Animator* Controller() const { return _animator; }

    void OnFirstFrame() override;
    void OnFrame() override;

private:
    Ref<Animator> _animator;  // on this object, found before the first frame
};

}  // namespace cs
