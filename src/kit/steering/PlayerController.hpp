#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// Spins the rigid body on its object from the keyboard axes: torque ("Horizontal", 0,
/// "Vertical") × `Speed` × frame time, never about the vertical axis.
class PlayerController : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    float Speed = 0.0f;  // torque scale

    void OnFrame() override;
};

}  // namespace cs
