#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// Takes the pointer where its rect lies and nothing is on top: a press there belongs to the UI
/// (it never steers) and clicks nothing. A modal panel's cover and card carry one.
class PointerBlocker : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
};

}  // namespace cs
