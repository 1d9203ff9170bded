#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// Marks a money pickup. The therapist collects it; the pickup itself does nothing.
class MoneyDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
};

}  // namespace cs
