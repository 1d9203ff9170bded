#include "kit/steering/Swerve.hpp"

#include "kit/steering/SideSlide.hpp"

#include <algorithm>

#include "platform/input/Input.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/GameSession.hpp"

namespace cs {

const ComponentType& Swerve::StaticType() {
    static const ComponentType type =
        DescribeComponent<Swerve>("Swerve", {Field<&Swerve::sensitivity>("sensitivity")});
    return type;
}

namespace {
const TypeRegistration registration{Swerve::StaticType()};
}  // namespace

void Swerve::OnFrame() {
    if (!SideSlide::Running()) return;
    const Input& input = GetWorld().Service<Input>();
    if (input.PointerDown()) firstMousePosition = input.PointerPosition();
    if (!input.PointerHeld()) return;
    lastMousePosition = input.PointerPosition();
    deltaMousePosition = lastMousePosition - firstMousePosition;
    movementVector = sensitivity * deltaMousePosition;
    SideSlide::Slide(Object(), movementVector.x);
    firstMousePosition = lastMousePosition;
}

}  // namespace cs
