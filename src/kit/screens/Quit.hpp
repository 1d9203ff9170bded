#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// Quits the application when the back key (Escape) goes down.
class Quit : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    void OnFrame() override;
};

}  // namespace cs
