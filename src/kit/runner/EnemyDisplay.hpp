#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// Marks an enemy; no behaviour.
class EnemyDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
};

}  // namespace cs
