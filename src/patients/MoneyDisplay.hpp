#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// Marks a money pickup. The therapist collects it. A pickup of the starting money pays once
/// ever: once collected it is remembered in the store and not shown again.
class MoneyDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    /// Called by the therapist that collects it, before it goes.
    void Collected();

    void OnActivate() override;

private:
    // Its sibling index under the starting money, taken before any sibling goes; -1 for the
    // money a desk lays out.
    int startingIndex_ = -1;
};

}  // namespace cs
