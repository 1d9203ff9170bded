/*
 * Passes each frame to the shared slide with finger following on, so a finger held still leaves
 * the object in place.
 */
#include "kit/steering/Swerve.hpp"

#include "platform/input/Input.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& Swerve::StaticType() {
    static const ComponentType type =
        DescribeComponent<Swerve>("Swerve", {Field<&Swerve::sensitivity>("sensitivity")});
    return type;
}

void Swerve::OnFrame() {
    slide.Frame(Object(), GetWorld().Service<Input>(), sensitivity, true);
}

}  // namespace cs
