#pragma once
#include <glm/vec2.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class Animator;

/// Shifts the path follower on its object sideways by the finger's movement × `sensivity`,
/// within -5..5, and keeps its vertical offset at 0 while pressed. Runs whether or not the game
/// is running.
class SplinePlayerController : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    Ref<Animator> anmtr;         // authored; not driven here
    float movementSpeed = 0.0f;  // authored; the path follower sets the pace
    float sensivity = 0.01f;     // offset metres per pixel

    void OnFrame() override;

private:
    glm::vec2 firstMousePosition{0.0f};
    glm::vec2 lastMousePosition{0.0f};
    glm::vec2 deltaMousePosition{0.0f};
    glm::vec2 movementVector{0.0f};
};

}  // namespace cs
