#pragma once
#include <vector>

#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class ParticleEffect;

/// Plays, stops or switches a group of confetti effects, in list order.
class ConfettiManager : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    static ConfettiManager* instance;

    std::vector<Ref<ParticleEffect>> confettiParticlesList;

    /// An empty list logs that there is no confetti and does nothing.
    void Play();
    void Stop();
    /// Each effect's object on when it is not active in the scene (parents counted), off when
    /// it is; an empty list does nothing.
    void Toggle();

    void OnCreate() override;
    ~ConfettiManager() override;
};

}  // namespace cs
