#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// Marks the character the player steers. Game state refers to the player through this type,
/// so a character with its own steering (a therapist, an arcade runner) can fill that place;
/// it adds no behaviour of its own.
class PlayerCharacter : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
};

}  // namespace cs
