#pragma once
#include <glm/vec2.hpp>

namespace cs {

class GameObject;
class Input;

/// What the two sideways controllers share: the finger's positions, the running gate and the
/// lane they slide in.
struct SideSlide {
    static constexpr float kCorridor = 2.5f;  // half width of the lane, metres

    glm::vec2 firstMousePosition{0.0f};  // screen pixels
    glm::vec2 lastMousePosition{0.0f};
    glm::vec2 deltaMousePosition{0.0f};
    glm::vec2 movementVector{0.0f};

    /// One frame while the game runs: on a press, remember where; while pressed, move `o`
    /// along world x by `sensitivity` × (finger x − the press point x), kept within the lane.
    /// With `followFinger` the press point moves on with the finger, so each frame moves by the
    /// finger's motion since the last one; without it, a finger held aside keeps drifting.
    void Frame(GameObject& o, const Input& input, float sensitivity, bool followFinger);
};

}  // namespace cs
