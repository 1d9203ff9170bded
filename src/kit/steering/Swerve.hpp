#pragma once
#include "kit/steering/SideSlide.hpp"
#include "platform/scene/Component.hpp"

namespace cs {

/// Sideways steering that follows the finger: while the game runs, each frame of a press moves
/// the object along x by the finger's movement since the last frame × `sensitivity`, kept
/// within -2.5..2.5.
class Swerve : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    float sensitivity = 0.01f;  // world units per pixel

    void OnFrame() override;

private:
    SideSlide slide;
};

}  // namespace cs
