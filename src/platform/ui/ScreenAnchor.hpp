#pragma once
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Id.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class GameObject;
class World;
struct CameraView;

/// Holds a screen-space UI object over a point of the 3D world, such as a hint that follows
/// its target: the layout puts the object's pivot where the main camera shows the target,
/// then shifts it by its anchored position (canvas units). Needs a RectTransform beside it.
class ScreenAnchor : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    Ref<GameObject> target;       // authored; change it at run time with SetTarget
    glm::vec3 worldOffset{0.0f};  // metres, added to the target's world position
    bool clampToScreen = true;    // keep a target that is off the screen at its edge
    float screenMargin = 0.0f;    // canvas units kept free at the edges when clamping

    void SetTarget(GameObject* object);
    /// Where the anchor sits in screen pixels (origin bottom-left), `unit` pixels per canvas
    /// unit; none without a live target or when the target is behind the camera.
    std::optional<glm::vec2> ScreenPoint(const CameraView& view, float unit) const;
};

}  // namespace cs
