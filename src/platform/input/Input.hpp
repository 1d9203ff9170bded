#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

#include "platform/scene/World.hpp"

namespace cs {

enum class Key : std::uint8_t {
    Space,
    Escape,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Return,
    Backspace,
    F1,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    Count
};

std::optional<Key> KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

class Input;

/// Where events come from: the live window or a replayed script. Pumped at each frame's start.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void Pump(Input& input, World& world) = 0;
};

/// The primary pointer (mouse or first touch), keys and the two smoothed axes, latched once per
/// frame so every component sees the same edges. Screen pixels, origin bottom-left, y up.
class Input final : public WorldSystem {
public:
    explicit Input(World& world) : world_(world) {}

    // --- Read by components -------------------------------------------------------------------
    bool PointerDown() const { return pointerDown_; }  // went down this frame
    bool PointerHeld() const { return pointerHeld_; }  // down now (also in the frame it went down)
    bool PointerUp() const { return pointerUp_; }      // went up this frame
    glm::vec2 PointerPosition() const { return pointerPosition_; }
    /// Where the pointer went down, in the frame it went down (PointerDown). A finger that
    /// moves on before the frame is latched (a slow frame) is already elsewhere by then.
    glm::vec2 PointerDownPosition() const { return pointerDownPosition_; }
    bool KeyDown(Key key) const { return keyDown_[static_cast<std::size_t>(key)]; }
    bool KeyHeld(Key key) const { return keyHeld_[static_cast<std::size_t>(key)]; }
    /// "Horizontal" (left/right arrows, A/D) or "Vertical" (up/down arrows, W/S), in [-1, 1],
    /// moving towards the pressed direction at 3 units per second; 0 for other names.
    float Axis(std::string_view name) const;
    glm::vec2 ScreenSize() const { return screen_; }

    // --- Fed by sources -----------------------------------------------------------------------
    void SetSource(InputSource* source) { source_ = source; }
    void SetScreenSize(glm::vec2 size) { screen_ = size; }
    /// A window's size: the screen is that from now on, and a script recorded on another
    /// screen is replayed onto it.
    void SetDisplaySize(glm::vec2 size) {
        screen_ = size;
        display_ = true;
    }
    bool HasDisplay() const { return display_; }
    void FeedPointerDown(glm::vec2 position);
    void FeedPointerMove(glm::vec2 position);
    void FeedPointerUp();
    void FeedKeyDown(Key key);
    void FeedKeyUp(Key key);

    void OnFrameBegin() override;

private:
    World& world_;
    InputSource* source_ = nullptr;
    glm::vec2 screen_{540.0f, 960.0f};
    bool display_ = false;

    // Raw state accumulated between frames.
    bool rawHeld_ = false;
    bool rawWentDown_ = false;
    bool rawWentUp_ = false;
    glm::vec2 rawPosition_{0.0f};
    glm::vec2 rawDownPosition_{0.0f};
    glm::vec2 rawUpPosition_{0.0f};
    // A press that came after this frame's lift, reported in the next frame.
    bool carriedDown_ = false;
    bool carriedUp_ = false;  // and lifted again: a tap, next frame
    glm::vec2 carriedDownPosition_{0.0f};
    std::array<bool, static_cast<std::size_t>(Key::Count)> rawKeyHeld_{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> rawKeyPressed_{};

    // Latched for this frame.
    bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false;
    glm::vec2 pointerPosition_{0.0f};
    glm::vec2 pointerDownPosition_{0.0f};
    std::array<bool, static_cast<std::size_t>(Key::Count)> keyDown_{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> keyHeld_{};
    float horizontal_ = 0.0f, vertical_ = 0.0f;
};

}  // namespace cs
