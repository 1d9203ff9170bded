#pragma once
#include <cstddef>

#include <glm/vec2.hpp>

#include "platform/scene/Id.hpp"
#include "platform/scene/World.hpp"

namespace cs {

class Button;
class Input;
class Slider;

/// Presses UI buttons and drags sliders with the primary pointer: a button is clicked on
/// pointer-up when it is also the one the pointer went down on, so a drag that leaves the
/// button cancels the press; a slider follows the pointer from its press to its release.
/// Works from any input source, so scripted input presses buttons headless.
class UiInput final : public WorldSystem {
public:
    UiInput(World& world, Input& input) : world_(world), input_(input) {}
    void OnFrameBegin() override;
    /// The press now held (or the last one) went down on a button or a slider: the UI has the
    /// pointer, so what steers by the pointer leaves that press alone. Read from the frame step
    /// on.
    bool PressStartedOnUi() const { return pressOnUi_; }

private:
    // Weak: the pressed control's object may be destroyed before the pointer comes up.
    struct Held {
        ObjectId object;
        std::size_t index = 0;
    };
    template <class T>
    T* Find(const Held& held) const;
    void DragSlider(bool released);

    World& world_;
    Input& input_;
    Held button_;
    Held slider_;
    glm::vec2 sliderMin_{0.0f}, sliderMax_{0.0f};  // the dragged slider's rect at its press
    bool pressOnUi_ = false;
};

}  // namespace cs
