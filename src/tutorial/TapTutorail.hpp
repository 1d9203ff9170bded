#pragma once
#include <glm/vec2.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

/// The hand hint: a pressed hand that follows the finger's drag within `offset` of its anchor
/// while the screen is touched, a resting hand otherwise.
class TapTutorail : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    Ref<GameObject> clickHandImage;  // UI image shown while pressed
    Ref<GameObject> basicHandImage;  // UI image shown while not pressed
    Ref<GameObject> origin;          // home of the hands: its anchored position
    bool alwaysFollow = false;       // keep the last drag's offset after release
    bool resetMouse = false;         // back to `origin` on release (without alwaysFollow)
    float offset = 0.0f;             // canvas units: the farthest the hands go; drag gain

    void OnFrame() override;

private:
    void SetHands(glm::vec2 anchored);

    glm::vec2 firstMousePos{0.0f};  // screen pixels where the press began
    glm::vec2 lastMousePos{0.0f};   // latest pointer position while pressed
};

}  // namespace cs
