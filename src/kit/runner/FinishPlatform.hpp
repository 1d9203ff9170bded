#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// The finish line: fills the level progress bar with how far along z the level's player has
/// come, and completes the level when the player's character walks into its trigger volume.
class FinishPlatform : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    void OnLateFrame() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace cs
