#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// Base of the box, sphere and capsule colliders (the physics folder fills this in).
class Collider : public Component {
public:
    static const ComponentType& StaticType();
    bool isTrigger = false;
};

}  // namespace cs
