#include "platform/physics/Collider.hpp"

namespace cs {

const ComponentType& Collider::StaticType() {
    static const ComponentType type =
        DescribeComponent<Collider>("Collider", {Field<&Collider::isTrigger>("isTrigger")});
    return type;
}

}  // namespace cs
