#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// Keeps a screen-space UI subtree inside the platform's safe area: the layout shrinks this
/// object's parent rect by the SafeArea service's insets before its anchors apply, so a HUD
/// anchored to the screen's edges clears a notch or a system bar.
class SafeAreaRect : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
};

}  // namespace cs
