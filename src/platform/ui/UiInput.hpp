#pragma once
#include <cstddef>

#include "platform/scene/Id.hpp"
#include "platform/scene/World.hpp"

namespace cs {

class Button;
class Input;

/// Presses UI buttons with the primary pointer: a button is clicked on pointer-up when it is
/// also the one the pointer went down on, so a drag that leaves the button cancels the press.
/// Works from any input source, so scripted input presses buttons headless.
class UiInput final : public WorldSystem {
public:
    UiInput(World& world, Input& input) : world_(world), input_(input) {}
    void OnFrameBegin() override;
    /// The press now held (or the last one) went down on a button: the UI has the pointer, so
    /// what steers by the pointer leaves that press alone. Read from the frame step on.
    bool PressStartedOnUi() const { return pressOnUi_; }

private:
    Button* Pressed() const;

    World& world_;
    Input& input_;
    // Weak: the pressed button's object may be destroyed before the pointer comes up.
    ObjectId pressedObject_;
    std::size_t pressedIndex_ = 0;
    bool pressOnUi_ = false;
};

}  // namespace cs
