#pragma once
#include <vector>

#include "platform/scene/World.hpp"

namespace cs {

class Animator;

/// The IK stage of the frame: for each active object with an enabled Animator, in creation
/// order, clears that animator's goals and calls OnIkPass of the object's enabled components.
/// Animators register themselves while active (found as a world service).
class AnimSystem final : public WorldSystem {
public:
    void OnIkPass() override;

    void Register(Animator& animator);
    void Unregister(Animator& animator);
    std::size_t Count() const;

private:
    std::vector<Animator*> animators_;  // by creation order; null holes while iterating
    std::vector<Animator*> pending_;    // registered during a pass
    bool iterating_ = false;
};

}  // namespace cs
