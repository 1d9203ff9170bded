/*
 * Passes each frame to the shared slide with the press point fixed, so distance from it sets the
 * drift per frame.
 */
#include "kit/steering/Swipe.hpp"

#include "platform/input/Input.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& Swipe::StaticType() {
    static const ComponentType type =
        DescribeComponent<Swipe>("Swipe", {Field<&Swipe::sensitivity>("sensitivity")});
    return type;
}

void Swipe::OnFrame() {
    slide.Frame(Object(), GetWorld().Service<Input>(), sensitivity, false);
}

}  // namespace cs
