#include "kit/steering/Swipe.hpp"

#include "kit/steering/SideSlide.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& Swipe::StaticType() {
    static const ComponentType type =
        DescribeComponent<Swipe>("Swipe", {Field<&Swipe::sensitivity>("sensitivity")});
    return type;
}

namespace {
const TypeRegistration registration{Swipe::StaticType()};
}  // namespace

void Swipe::OnFrame() {
    if (!SideSlide::Running()) return;
    const Input& input = GetWorld().Service<Input>();
    if (input.PointerDown()) firstMousePosition = input.PointerPosition();
    if (!input.PointerHeld()) return;
    lastMousePosition = input.PointerPosition();
    deltaMousePosition = lastMousePosition - firstMousePosition;
    movementVector = sensitivity * deltaMousePosition;
    SideSlide::Slide(Object(), movementVector.x);
}

}  // namespace cs
