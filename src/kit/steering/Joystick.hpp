#pragma once
#include <glm/vec2.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class AnimatorDisplay;

/// Drag joystick: while the game runs, a press starts the forward animation at
/// `movementSpeed`, the drag from the press point turns the character (relative to the main
/// camera's heading), and the release stops it. The character moves by its animation.
class Joystick : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    float movementSpeed = 0.0f;  // forward value handed to the animation while pressed
    float sensitivity = 0.01f;
    Ref<AnimatorDisplay> _animatorDisplay;  // on this object, found on creation

    void OnCreate() override;
    void OnFrame() override;

private:
    glm::vec2 firstMousePosition{0.0f};  // screen pixels
    glm::vec2 lastMousePosition{0.0f};
    glm::vec2 deltaMousePosition{0.0f};
    glm::vec2 movementVector{0.0f};
};

}  // namespace cs
