#pragma once
#include "kit/steering/SideSlide.hpp"
#include "platform/scene/Component.hpp"

namespace cs {

/// Sideways steering that drifts: while the game runs and the finger is held off its press
/// point, the object moves along x by (finger x − press x) × `sensitivity` every frame, kept
/// within -2.5..2.5.
class Swipe : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    float sensitivity = 0.01f;  // world units per pixel per frame

    void OnFrame() override;

private:
    SideSlide slide;
};

}  // namespace cs
