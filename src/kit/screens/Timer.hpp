#pragma once
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class TextLabel;

/// Shows the whole seconds the game has been running, counting only while it runs.
class Timer : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    Ref<TextLabel> timerText;
    float time = 0.0f;  // seconds counted so far

    void OnFirstFrame() override;
    void OnFrame() override;
};

}  // namespace cs
