/*
 * Builds the component's type description once, on first use, listing no fields.
 */
#include "platform/scene/PlayerCharacter.hpp"

namespace cs {

const ComponentType& PlayerCharacter::StaticType() {
    static const ComponentType type = DescribeComponent<PlayerCharacter>("PlayerCharacter", {});
    return type;
}

}  // namespace cs
